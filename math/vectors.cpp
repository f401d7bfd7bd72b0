// The exported double instantiations of the point, vector and box templates.
#define VK_MATH_VECTORS_INSTANTIATION
#include "math/vectors.h"

template class vKVector3<double>;
template class vKPoint3<double>;
template class vKUnitVector3<double>;
template class vKPoint4<double>;
template class vKBox3<double>;

template vKVector3<double> operator*(double, const vKVector3<double>&);
template vKPoint3<double> operator*(double, const vKPoint3<double>&);
