/* Error codes and the process-wide error record of the NURBS routine library.
 *
 * A routine that fails returns status 1 and records a code with the name of the routine that
 * found the failure (upper case, for example "N_CUREVN"). The record keeps the name pointer,
 * so every name passed to E_seterr must be a string literal or otherwise outlive the record. */
#ifndef VK_NURBS_CORE_ERRORS_H
#define VK_NURBS_CORE_ERRORS_H

#include <stdint.h>

#include "platform/export.h"

enum {
    ERR_NONE = 0,
    ERR_DEGREE = 3,          /* degree outside what the operation allows */
    ERR_KNOTS = 4,           /* invalid knot vector, multiplicity or break points */
    ERR_WEIGHT = 5,          /* weight outside [0.001, 100] */
    ERR_PARAM = 6,           /* parameter outside its range */
    ERR_INDEX = 7,           /* index or size out of range */
    ERR_ZERO_SPAN = 8,       /* zero-length knot span where none is allowed */
    ERR_STORAGE = 9,         /* output record too small */
    ERR_DIVISION = 11,       /* division would overflow/underflow, or pivot below 1e-9 */
    ERR_NO_CONVERGENCE = 12, /* iteration reached its limit */
    ERR_OPTION = 13,         /* invalid selector value */
    ERR_INPUT = 14,          /* invalid, insufficient or inconsistent input */
    ERR_MEMORY = 15,         /* out of memory */
    ERR_DEGENERATE = 17,     /* zero-length vector or degenerate geometry */
    ERR_DERIV_ORDER = 20     /* derivative order above 5 */
};

VK_EXTERN_C_BEGIN

/* Records code and routine name, replacing the previous entry. */
VK_API void E_seterr(int32_t code, const char* name);
/* Clears the record: code 0, name " ". */
VK_API void E_clrerr(void);

VK_EXTERN_C_END

#ifdef __cplusplus
namespace vk::nurbs {
// The routine library's statuses, and the tail of every failing path: record, then return 1.
constexpr int16_t kSuccess = 0;
constexpr int16_t kFailure = 1;
inline int16_t Fail(int32_t code, const char* name) {
    E_seterr(code, name);
    return kFailure;
}
}  // namespace vk::nurbs
#endif

#endif
