// The entry routine, called by the loader through the constructor and destructor sections.
#include "util/library_entry_internal.h"

namespace vk::util {

bool LibraryEntry(void*, LibraryEntryReason, void*) {
    return true;
}

}  // namespace vk::util

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
    vk::util::LibraryEntry(nullptr, vk::util::LibraryEntryReason::ProcessAttach, nullptr);
}

__attribute__((destructor)) void OnLibraryUnload() {
    vk::util::LibraryEntry(nullptr, vk::util::LibraryEntryReason::ProcessDetach, nullptr);
}

}  // namespace
