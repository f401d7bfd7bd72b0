// The geometry root's comparison predicates and the owning pointer's transfer rules.
#include "geometry/geometry.h"

#include <gtest/gtest.h>

#include "geometry/ptr_wrapper.h"

namespace {

// A geometry that counts its live instances, answers a fixed comparison and may own another
// geometry, as trimmed curves and offset surfaces own their basis.
class Counted : public vKgmGeometry {
public:
    // Constructors raise this and the destructor lowers it, so a leak leaves it above 0 and a
    // double delete can drive it below.
    static int alive;
    // Set by a test to choose what CompareTo returns, whatever the other operand is. That reveals
    // which operand was asked.
    ComparisonType answer = Equal;
    vKPtrWrapper<vKgmGeometry*> inner;

    Counted() { ++alive; }
    // The inner wrapper is left null on purpose: copying a wrapper moves the object, so copying
    // the member would strip the source of its basis.
    Counted(const Counted& other) : vKgmGeometry(other), answer(other.answer) { ++alive; }
    ~Counted() override { --alive; }

    vKPtrWrapper<vKgmGeometry*> CloneGeometry() const override {
        return vKPtrWrapper<vKgmGeometry*>(new Counted(*this));
    }
    ComparisonType CompareTo(const vKgmGeometry*) const override { return answer; }
};
int Counted::alive = 0;

class Derived : public Counted {};

class OwnershipTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::alive = 0; }
    // Runs after the test body has ended, so its local wrappers are already destroyed and anything
    // still counted has leaked.
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

TEST(ComparisonPredicates, OneArgumentForms) {
    using C = vKgmGeometry::ComparisonType;
    struct Case {
        int value;
        bool equal, equivalent, opposite, coincident;
    };
    // Coincident covers the first three values: equal, equivalent and opposite. Equal also counts
    // as equivalent, but opposite does not. The values -1 and 7 name no enumerator and must
    // satisfy no predicate.
    const Case cases[] = {
        {0, true, true, false, true},    {1, false, true, false, true},
        {2, false, false, true, true},   {3, false, false, false, false},
        {4, false, false, false, false}, {-1, false, false, false, false},
        {7, false, false, false, false},
    };
    for (const Case& c : cases) {
        const C value = static_cast<C>(c.value);
        EXPECT_EQ(vKgmGeometry::EqualForms(value), c.equal) << c.value;
        EXPECT_EQ(vKgmGeometry::EquivalentForms(value), c.equivalent) << c.value;
        EXPECT_EQ(vKgmGeometry::OppositeForms(value), c.opposite) << c.value;
        EXPECT_EQ(vKgmGeometry::CoincidentForms(value), c.coincident) << c.value;
    }
    // Comparing with a plain number pins the enumerator's value, on which the integer table above
    // relies.
    EXPECT_EQ(vKgmGeometry::ComparisonType::NotComparable, 4);
}

TEST_F(OwnershipTest, TwoArgumentFormsAskOnlyTheFirstOperand) {
    Counted a, b;
    // The two operands give contradictory answers, so each result below shows whose CompareTo was
    // used. Swapping them in the last check turns the answer to Equal.
    a.answer = vKgmGeometry::Opposite;
    b.answer = vKgmGeometry::Equal;
    EXPECT_TRUE(vKgmGeometry::OppositeForms(&a, &b));
    EXPECT_TRUE(vKgmGeometry::CoincidentForms(&a, &b));
    EXPECT_FALSE(vKgmGeometry::EquivalentForms(&a, &b));
    EXPECT_FALSE(vKgmGeometry::EqualForms(&a, &b));
    EXPECT_TRUE(vKgmGeometry::EqualForms(&b, &a));

    // The same pointer reads as Equal without asking, null included.
    for (const vKgmGeometry* p :
         {static_cast<const vKgmGeometry*>(&a), static_cast<const vKgmGeometry*>(nullptr)}) {
        // The object still answers Opposite here, so a true result proves that the pointer
        // comparison came first.
        EXPECT_TRUE(vKgmGeometry::EqualForms(p, p));
        EXPECT_TRUE(vKgmGeometry::EquivalentForms(p, p));
        EXPECT_TRUE(vKgmGeometry::CoincidentForms(p, p));
        EXPECT_FALSE(vKgmGeometry::OppositeForms(p, p));
    }
    b.answer = vKgmGeometry::Equal;
    // The non-null operand would answer Equal, so false shows that a single null is settled
    // without taking its word.
    EXPECT_FALSE(vKgmGeometry::EqualForms(&b, nullptr));
    EXPECT_FALSE(vKgmGeometry::CoincidentForms(nullptr, &b));
    a.answer = vKgmGeometry::Opposite;
    EXPECT_FALSE(vKgmGeometry::OppositeForms(nullptr, &a));
    // An object that cannot be compared is not coincident, even with an operand that would itself
    // answer Equal.
    a.answer = vKgmGeometry::NotComparable;
    EXPECT_FALSE(vKgmGeometry::CoincidentForms(&a, &b));
}

TEST_F(OwnershipTest, CopiesMoveTheObject) {
    vKPtrWrapper<vKgmGeometry*> empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_FALSE(empty);

    Counted* object = new Counted;
    const vKPtrWrapper<vKgmGeometry*> source(object);
    // Copying takes the object even out of a const wrapper. Passing one by value therefore empties
    // the caller's copy, and const gives no protection against that.
    vKPtrWrapper<vKgmGeometry*> copy(source);  // from a const source
    EXPECT_TRUE(source.IsNull());
    EXPECT_EQ(copy.Get(), object);
    EXPECT_EQ(&*copy, object);
    EXPECT_EQ(Counted::alive, 1);

    vKPtrWrapper<Derived*> derived(new Derived);
    // The raw pointer is kept beforehand because the wrapper is null once the converting copy has
    // taken its object.
    const Derived* held = derived.Get();
    vKPtrWrapper<vKgmGeometry*> converted(derived);
    EXPECT_TRUE(derived.IsNull());
    EXPECT_EQ(converted.Get(), held);

    // Assignment deletes the old object after taking the new one.
    copy = converted;
    EXPECT_EQ(copy.Get(), held);
    EXPECT_TRUE(converted.IsNull());
    // Two objects were alive before the assignment. The old Counted is gone and only the Derived
    // remains.
    EXPECT_EQ(Counted::alive, 1);

    vKPtrWrapper<Counted*> more(new Counted);
    // Assignment from a wrapper of another pointer type follows the same rule: take the new
    // object, delete the old and empty the source.
    copy = more;
    EXPECT_TRUE(more.IsNull());
    EXPECT_EQ(Counted::alive, 1);
}

TEST_F(OwnershipTest, SelfAssignmentChangesNothing) {
    Counted* object = new Counted;
    vKPtrWrapper<vKgmGeometry*> wrapper(object);
    vKPtrWrapper<vKgmGeometry*>& alias = wrapper;
    // Source and target are one wrapper, so an ordinary transfer could delete the object or leave
    // null behind. The same pointer and a count of 1 rule out both.
    wrapper = alias;
    EXPECT_EQ(wrapper.Get(), object);
    EXPECT_EQ(Counted::alive, 1);
}

// The wrapper holds an object that owns the source wrapper: the source's object must be taken
// before the holder (and the source with it) is deleted.
TEST_F(OwnershipTest, AssignmentFromAWrapperOwnedByTheHeldObject) {
    Counted* holder = new Counted;
    Counted* inner = new Counted;
    holder->inner = vKPtrWrapper<vKgmGeometry*>(inner);
    vKPtrWrapper<vKgmGeometry*> wrapper(holder);
    // The count goes from 2 to 1. Deleting the holder also destroys its inner wrapper, which must
    // be null by then or it would delete the object just taken.
    wrapper = holder->inner;
    EXPECT_EQ(wrapper.Get(), inner);
    EXPECT_EQ(Counted::alive, 1);
}

TEST_F(OwnershipTest, ReleaseResetAndDestruction) {
    Counted* object = new Counted;
    {
        vKPtrWrapper<vKgmGeometry*> wrapper(object);
        // Release hands the object back without deleting it, so it outlives this scope and the
        // next wrapper can adopt it.
        EXPECT_EQ(wrapper.Release(), object);
        EXPECT_TRUE(wrapper.IsNull());
    }
    EXPECT_EQ(Counted::alive, 1);
    {
        vKPtrWrapper<vKgmGeometry*> wrapper(object);
        wrapper.Reset(object);  // the same object again: kept, not deleted
        EXPECT_EQ(Counted::alive, 1);
        // The count stays at 1 because the old object is deleted as the new one comes in. The raw
        // pointer from above dangles from here on.
        wrapper.Reset(new Counted);
        EXPECT_EQ(Counted::alive, 1);
        // Deleting through the root's virtual destructor reaches the owned member too.
        static_cast<Counted*>(wrapper.Get())->inner = vKPtrWrapper<vKgmGeometry*>(new Counted);
        // The held object and its inner one are both alive. Leaving the scope deletes the outer,
        // whose own wrapper then deletes the inner.
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(OwnershipTest, RootCopiesAreIndependent) {
    Counted a;
    a.answer = vKgmGeometry::Different;
    vKPtrWrapper<vKgmGeometry*> clone = a.CloneGeometry();
    // Stops the test on a null clone, since the checks below dereference it.
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Get(), &a);
    EXPECT_EQ(clone->CompareTo(&a), vKgmGeometry::Different);
}

}  // namespace
