/* Text-mode line breaks of the platform's files: a line feed is stored as carriage return and
 * line feed, and read back as a line feed. Binary mode keeps every byte. */
#ifndef VK_PLATFORM_TEXT_MODE_INTERNAL_H
#define VK_PLATFORM_TEXT_MODE_INTERNAL_H

#include <string>
#include <string_view>

namespace vk::platform {

// The bytes text-mode output stores for text: every "\n" becomes "\r\n".
std::string ToTextModeBytes(std::string_view text);

// Text-mode input of one line whose terminating line feed was already taken off: drops the
// carriage return that stood before it. Lines that ended at the end of the file stay as read.
void DropTextModeCarriageReturn(std::string& line, bool endedWithLineFeed);

}  // namespace vk::platform

#endif
