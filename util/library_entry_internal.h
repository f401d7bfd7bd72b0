/* The library's entry routine, run when the library is loaded into a process and unloaded. */
#ifndef VK_UTIL_LIBRARY_ENTRY_INTERNAL_H
#define VK_UTIL_LIBRARY_ENTRY_INTERNAL_H

namespace vk::util {

enum class LibraryEntryReason { ProcessAttach, ProcessDetach, ThreadAttach, ThreadDetach };

// The library initialises nothing here and asks for no per-thread notifications (the loader of
// this platform sends none), so every reason succeeds: always true.
bool LibraryEntry(void* module, LibraryEntryReason reason, void* reserved);

}  // namespace vk::util

#endif
