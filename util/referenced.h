/* vKReferenced: base class of intrusively reference-counted objects, destroyed by the UnRef
 * that releases the last reference. The count is a plain int: Ref and UnRef of one object
 * must not run concurrently. */
#ifndef VK_UTIL_REFERENCED_H
#define VK_UTIL_REFERENCED_H

#include "platform/export.h"

class VK_API vKReferenced {
public:
    // Count 0; a copy does not take over the count of the original.
    vKReferenced();
    vKReferenced(const vKReferenced& other);
    // Leaves the object and its count unchanged.
    vKReferenced& operator=(const vKReferenced& other);

    // One more reference.
    void Ref();
    // One reference less; the object deletes itself when this was the last one (count 1 before).
    // On a count of 0 or less it only decrements.
    void UnRef();
    // The current count.
    int ReferenceCount() const;

protected:
    virtual ~vKReferenced();

private:
    int m_referenceCount;
};

#endif
