/* vKgmGeometry: the abstract root of every curve, surface, trimmed curve and bounded surface,
 * with cloning into an owning pointer, comparison into a five-valued result and the predicates
 * that read such a result. */
#ifndef VK_GEOMETRY_GEOMETRY_H
#define VK_GEOMETRY_GEOMETRY_H

#include "geometry/ptr_wrapper.h"
#include "platform/export.h"

class VK_API vKgmGeometry {
public:
    // How two geometry objects relate. A value below 3 means coincident point sets, below 2
    // equal or equivalent.
    enum ComparisonType : int {
        Equal = 0,          // the same object, or the same point set, placement and parameters
        Equivalent = 1,     // the same point set and sense, other placement or parameterisation
        Opposite = 2,       // the same point set, opposite sense
        Different = 3,      // same class, not coincident
        NotComparable = 4,  // another class, or a class that does not classify further
    };

    // tag 0.
    vKgmGeometry();
    // Copies tag.
    vKgmGeometry(const vKgmGeometry& other);
    vKgmGeometry& operator=(const vKgmGeometry& other);

    // A new, independent copy of the whole object.
    virtual vKPtrWrapper<vKgmGeometry*> CloneGeometry() const = 0;
    // How other relates to this object; NotComparable for an object of another class.
    virtual ComparisonType CompareTo(const vKgmGeometry* other) const = 0;
    virtual ~vKgmGeometry();

    // Readings of a comparison result; a value outside 0..4 is none of these.
    static bool EqualForms(ComparisonType c);       // 0
    static bool EquivalentForms(ComparisonType c);  // 0 or 1
    static bool OppositeForms(ComparisonType c);    // 2
    static bool CoincidentForms(ComparisonType c);  // 0, 1 or 2
    // The same readings of a->CompareTo(b): the same pointer (both null too) reads as Equal,
    // a null operand otherwise gives false. Only a is asked.
    static bool EqualForms(const vKgmGeometry* a, const vKgmGeometry* b);
    static bool EquivalentForms(const vKgmGeometry* a, const vKgmGeometry* b);
    static bool OppositeForms(const vKgmGeometry* a, const vKgmGeometry* b);
    static bool CoincidentForms(const vKgmGeometry* a, const vKgmGeometry* b);

protected:
    // Always 0: kept for the layout the model shares, read and written by nothing.
    int tag;
};

extern template class vKPtrWrapper<vKgmGeometry*>;

#endif
