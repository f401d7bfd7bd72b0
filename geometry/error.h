/* vKgmError: the result of the geometry model's evaluation-like operations on curves and
 * surfaces. */
#ifndef VK_GEOMETRY_ERROR_H
#define VK_GEOMETRY_ERROR_H

enum vKgmError : int {
    Ok = 0,
    OutOfRange = 1,         // a parameter outside the interval or box, tolerance included
    InvalidInput = 2,       // an invalid argument or a degenerate case
    ComputationFailed = 3,  // no result found: a routine failed, an iteration found no root
    IterationLimit = 4,
    NotImplemented = 5,  // the class does not provide the operation
};

#endif
