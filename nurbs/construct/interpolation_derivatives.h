/* Interpolation with derivatives of several orders at both ends (N_fitgch), and of open or closed
 * point loops whose ends share their derivatives, given or estimated across the seam (N_fitgcc).
 *
 * Points are PointRec; derivative arrays are indexed by their order (entry 0 is not read) and are
 * taken with respect to the normalised parameter, 0 at the first point and 1 at the last. Results
 * are non-rational curves of degree p with n + k1 + k2 + 1 control points on the knots of
 * N_fitknh. The output curve is allocated on stack when it is empty, otherwise it must hold the
 * result (ERR_STORAGE under "N_FITGCH"). Statuses: 0 on success, 1 with the error recorded. */
#ifndef VK_NURBS_CONSTRUCT_INTERPOLATION_DERIVATIVES_H
#define VK_NURBS_CONSTRUCT_INTERPOLATION_DERIVATIVES_H

#include <stdint.h>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* The curve of degree p through Q[0..n] at the parameters of the method whose derivatives of
 * orders 1..k1 at the start are D0[1..k1] and of orders 1..k2 at the end D1[1..k2]. Valid for
 * p >= 1, n >= 1, 0 <= k1 < p, 0 <= k2 < p and n + k1 + k2 >= p; otherwise ERR_INPUT under
 * "N_FITGCH", as for a data row that falls off the band of the system. ERR_DIVISION under
 * "N_FITGCH" for data whose parameters cannot be told apart and from the factorisation
 * ("M_LUDCMP"); ERR_OPTION from the parameters for another method. */
VK_API int16_t N_fitgch(const PointRec* Q, int32_t n, int16_t p, const PointRec* D0, int32_t k1,
                        const PointRec* D1, int32_t k2, int16_t method, CurveRec* out,
                        MemStackRec* stack);

/* N_fitgch with the same derivatives D[1..k] at both ends. With D null and k >= 1 they are
 * estimated at the seam of the loop Q[0..n] (Q[n] = Q[0] for a closed loop): the derivatives at
 * Q[n] of the curve interpolating the points around it, Q[h..n] followed by Q[1], Q[2], ..., on
 * the parameters of the whole loop; a closed loop then comes out k times continuously
 * differentiable across its seam. k = 0 takes no derivatives and estimates nothing. The failures
 * of that interpolation (ERR_DIVISION under "N_FITGCC" for a loop whose parameters cannot be told
 * apart) and of the derivatives end the call before N_fitgch runs. */
VK_API int16_t N_fitgcc(const PointRec* Q, int32_t n, int16_t p, const PointRec* D, int32_t k,
                        int16_t method, CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
