// The entry routine succeeds for every reason the loader may give.
#include "util/library_entry_internal.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryEntry, EveryReasonSucceeds) {
    using vk::util::LibraryEntryReason;
    for (const LibraryEntryReason reason :
         {LibraryEntryReason::ProcessAttach, LibraryEntryReason::ThreadAttach,
          LibraryEntryReason::ThreadDetach, LibraryEntryReason::ProcessDetach}) {
        EXPECT_TRUE(vk::util::LibraryEntry(nullptr, reason, nullptr));
    }
}

}  // namespace
