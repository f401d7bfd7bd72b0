// Carriage-return handling of text-mode files.
#include "platform/text_mode_internal.h"

namespace vk::platform {

// Plain string edits: output gains a carriage return before each line feed, and input loses it
// again.
std::string ToTextModeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    return bytes;
}

void DropTextModeCarriageReturn(std::string& line, bool endedWithLineFeed) {
    // Removes one at most: "a\r\r" becomes "a\r".
    if (endedWithLineFeed && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

}  // namespace vk::platform
