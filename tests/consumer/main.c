/* A C99 user of the installed routine library: it builds a quadratic curve on a memory stack,
 * evaluates it, records and clears an error, and finds a closest point. Every routine-library
 * header is also compiled alone and all together beside this file (see CMakeLists.txt). */
#include <math.h>
#include <stdio.h>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"
#include "nurbs/tools/closest_point_curve.h"

static int failures = 0;

static void check(int condition, const char* what) {
    if (!condition) {
        printf("consumer_c: %s failed\n", what);
        ++failures;
    }
}

int main(void) {
    MemStackRec stack;
    CurveRec curve;
    PointRec point;
    PointRec target;
    PointRec foot;
    MatrixRec matrix;
    ClosestPointCacheRec cache;
    double u = -1.0;
    int16_t found = 0;
    int32_t i;
    static const double knots[6] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    static const double xs[3] = {0.0, 1.0, 2.0};
    static const double ys[3] = {0.0, 2.0, 0.0};

    E_clrerr();
    N_inurbs(&stack);
    U_inicur(&curve);
    check(U_getcur(&curve, 2, 2, 5, &stack) == 0, "U_getcur");
    for (i = 0; i <= 2; ++i) {
        curve.polygon->points[i].x = xs[i];
        curve.polygon->points[i].y = ys[i];
        curve.polygon->points[i].z = 0.0;
        curve.polygon->points[i].w = NONRATIONAL_MARK;
    }
    for (i = 0; i <= 5; ++i) {
        curve.knots->knots[i] = knots[i];
    }
    /* The parabola's apex: (1, 1). */
    check(N_curevn(&curve, 0.5, SPAN_RIGHT, &point) == 0, "N_curevn");
    check(fabs(point.x - 1.0) < 1e-12 && fabs(point.y - 1.0) < 1e-12, "apex");
    /* Outside the knot range: status 1. */
    check(N_curevn(&curve, 2.0, SPAN_RIGHT, &point) == 1, "N_curevn outside");
    E_seterr(ERR_INPUT, "CONSUMER");
    E_clrerr();

    target.x = 1.0;
    target.y = 3.0;
    target.z = 0.0;
    U_inigcp(&cache);
    check(N_gprgcp(&curve, &target, -1.0, 1e-10, 1e-10, &cache, &u, &foot, &found, &stack) == 0,
          "N_gprgcp");
    check(found == 1 && fabs(u - 0.5) < 1e-8, "closest point");

    M_inirma(&matrix);
    check(M_getrma(&matrix, 2, 2, MAT_FULL, 3, &stack) == 0, "M_getrma");
    check(M_isrman(&matrix) == 0, "M_isrman");
    check(M_chkfop(1.0, 0.0, FOP_DIVIDE) == FOP_UNSAFE, "M_chkfop");

    N_enurbs(&stack);
    if (failures == 0) {
        printf("consumer_c: linked and ran\n");
    }
    return failures == 0 ? 0 : 1;
}
