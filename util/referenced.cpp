// Intrusive reference counting.
#include "util/referenced.h"

// Keeps the owner count inside the object: it starts at zero, and the UnRef that takes it from one
// to zero deletes the object.
vKReferenced::vKReferenced() : m_referenceCount(0) {}

vKReferenced::vKReferenced(const vKReferenced&) : m_referenceCount(0) {}

// The count belongs to this object's owners, so assignment leaves it alone.
vKReferenced& vKReferenced::operator=(const vKReferenced&) {
    return *this;
}

vKReferenced::~vKReferenced() = default;

void vKReferenced::Ref() {
    ++m_referenceCount;
}

void vKReferenced::UnRef() {
    const int before = m_referenceCount--;
    if (before == 1) {
        delete this;
    }
}

int vKReferenced::ReferenceCount() const {
    return m_referenceCount;
}
