// The geometry root and its comparison predicates.
#include "geometry/geometry.h"

template class vKPtrWrapper<vKgmGeometry*>;

namespace {

// The unsigned view makes a value outside the enumeration fail the range tests.
unsigned AsUnsigned(vKgmGeometry::ComparisonType c) {
    return static_cast<unsigned>(c);
}

// The pair forms: the same pointer reads as Equal, a null operand is false, else a's answer.
template <typename Reading>
bool ReadPair(const vKgmGeometry* a, const vKgmGeometry* b, Reading reading) {
    if (a == b) {
        return reading(vKgmGeometry::Equal);
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return reading(a->CompareTo(b));
}

}  // namespace

vKgmGeometry::vKgmGeometry() : tag(0) {}

vKgmGeometry::vKgmGeometry(const vKgmGeometry& other) : tag(other.tag) {}

vKgmGeometry& vKgmGeometry::operator=(const vKgmGeometry& other) {
    tag = other.tag;
    return *this;
}

vKgmGeometry::~vKgmGeometry() = default;

bool vKgmGeometry::EqualForms(ComparisonType c) {
    return AsUnsigned(c) == Equal;
}

bool vKgmGeometry::EquivalentForms(ComparisonType c) {
    return AsUnsigned(c) <= Equivalent;
}

bool vKgmGeometry::OppositeForms(ComparisonType c) {
    return AsUnsigned(c) == Opposite;
}

bool vKgmGeometry::CoincidentForms(ComparisonType c) {
    return AsUnsigned(c) <= Opposite;
}

bool vKgmGeometry::EqualForms(const vKgmGeometry* a, const vKgmGeometry* b) {
    return ReadPair(a, b, [](ComparisonType c) { return EqualForms(c); });
}

bool vKgmGeometry::EquivalentForms(const vKgmGeometry* a, const vKgmGeometry* b) {
    return ReadPair(a, b, [](ComparisonType c) { return EquivalentForms(c); });
}

bool vKgmGeometry::OppositeForms(const vKgmGeometry* a, const vKgmGeometry* b) {
    return ReadPair(a, b, [](ComparisonType c) { return OppositeForms(c); });
}

bool vKgmGeometry::CoincidentForms(const vKgmGeometry* a, const vKgmGeometry* b) {
    return ReadPair(a, b, [](ComparisonType c) { return CoincidentForms(c); });
}
