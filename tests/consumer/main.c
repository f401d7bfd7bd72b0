/* Compiled as C: the routine library's headers must be plain C. */
#include <stdio.h>

#include "nurbs/core/errors.h"
#include "nurbs/core/records.h"

int main(void) {
    CurveRec curve = {0, -1, 0};
    E_clrerr();
    printf("consumer linked, degree %d\n", (int)curve.degree);
    return 0;
}
