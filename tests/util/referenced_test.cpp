// Intrusive reference counting: deletion on the last UnRef, copies with their own count.
#include "util/referenced.h"

#include <gtest/gtest.h>

namespace {

// Reports its destruction through an int owned by the test, because a deleted object can no longer
// be asked. The int must outlive every object that points to it.
class Counted : public vKReferenced {
public:
    explicit Counted(int* deletions) : m_deletions(deletions) {}
    Counted(const Counted& other) = default;
    Counted& operator=(const Counted& other) = default;

protected:
    ~Counted() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST(Referenced, TheLastUnRefDeletesTheObject) {
    int deletions = 0;
    Counted* object = new Counted(&deletions);
    // A new object starts at 0, not at 1, so its creator has to call Ref to hold it.
    EXPECT_EQ(object->ReferenceCount(), 0);
    object->Ref();
    object->Ref();
    EXPECT_EQ(object->ReferenceCount(), 2);
    object->UnRef();
    EXPECT_EQ(object->ReferenceCount(), 1);
    EXPECT_EQ(deletions, 0);
    object->UnRef();
    EXPECT_EQ(deletions, 1);  // the sanitizer run also shows that nothing leaked
}

TEST(Referenced, UnRefBelowOneOnlyCounts) {
    int deletions = 0;
    Counted* object = new Counted(&deletions);
    // The count goes from 0 to -1 and then -2 without a deletion. Three Ref calls bring it to 1,
    // and only the step from 1 to 0 deletes.
    object->UnRef();
    object->UnRef();
    EXPECT_EQ(object->ReferenceCount(), -2);
    EXPECT_EQ(deletions, 0);
    object->Ref();
    object->Ref();
    object->Ref();
    EXPECT_EQ(object->ReferenceCount(), 1);
    object->UnRef();
    EXPECT_EQ(deletions, 1);
}

TEST(Referenced, CopiesKeepTheirOwnCounts) {
    int deletions = 0;
    Counted* original = new Counted(&deletions);
    original->Ref();
    original->Ref();
    // The copy shares the deletions pointer but not the count of 2, so both destructions add to
    // the same int.
    Counted* copy = new Counted(*original);
    EXPECT_EQ(copy->ReferenceCount(), 0);
    copy->Ref();
    *copy = *original;
    EXPECT_EQ(copy->ReferenceCount(), 1);
    *original = *copy;
    EXPECT_EQ(original->ReferenceCount(), 2);
    copy->UnRef();
    EXPECT_EQ(deletions, 1);
    original->UnRef();
    original->UnRef();
    EXPECT_EQ(deletions, 2);
}

}  // namespace
