// Small tour of the library: builds a record and prints what the routines give back.
#include <cstdio>

#include "nurbs/core/errors.h"

int main() {
    E_clrerr();
    std::printf("vKVantor example\n");
    return 0;
}
