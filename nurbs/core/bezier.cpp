// Product and elevation matrices of Bernstein bases, products of Bezier functions and curves,
// degree elevation, the de Casteljau split and the recursive length of a Bezier segment.
#include "nurbs/core/bezier.h"
#include "nurbs/core/bezier_internal.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "nurbs/core/eigen_minimise.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::kMaxElevatedDegree;
using vk::nurbs::kMaxReclenDepth;
using vk::nurbs::LocalStack;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
constexpr WeightedPointRec kZeroPoint = {0.0, 0.0, 0.0, 0.0};

// How deep the present length computation has halved; reset by every B_reclen call.
int32_t reclenDepth = 0;

// Degrees p and q of a product (or p and t of an elevation) that the matrix can serve.
int16_t checkDegrees(int p, int q, const char* name) {
    if (p < 0 || q < 0) {
        return Fail(ERR_INPUT, name);
    }
    if (p + q > kMaxElevatedDegree) {
        return Fail(ERR_DEGREE, name);
    }
    return kSuccess;
}

int16_t buildMatrix(int16_t p, int16_t q, MatrixRec* M, const char* name, MemStackRec* stack) {
    if (M == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    if (checkDegrees(p, q, name) != kSuccess) {
        return kFailure;
    }
    const int32_t degree = p + q;
    // The band is meaningless for a full matrix, but a band of 0 would make the record count as
    // not made; degree 0 therefore records a band of 1.
    const int32_t band = std::max<int32_t>(p, 1);
    if (M_rmachk(M, degree, p, MAT_FULL, band, name, stack) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    int32_t** binomial = S_geti2d(degree, degree, local.get());
    if (binomial == nullptr) {
        return kFailure;
    }
    if (M_pastri(binomial, degree) != kSuccess) {
        return kFailure;
    }
    double** rows = M->rows;
    rows[0][0] = 1.0;
    rows[degree][p] = 1.0;
    const int32_t half = degree / 2;
    for (int32_t i = 1; i <= half; ++i) {
        const double reciprocal = 1.0 / binomial[degree][i];
        for (int32_t j = std::max(0, i - q); j <= std::min<int32_t>(p, i); ++j) {
            rows[i][j] = binomial[p][j] * reciprocal * binomial[q][i - j];
        }
    }
    // The matrix is symmetric under (i, j) -> (p + q - i, p - j).
    for (int32_t i = half + 1; i <= degree - 1; ++i) {
        for (int32_t j = std::max(0, i - q); j <= std::min<int32_t>(p, i); ++j) {
            rows[i][j] = rows[degree - i][p - j];
        }
    }
    return kSuccess;
}

// The product or elevation matrix for one call: the caller's record when it is made (it must have
// the shape of the degrees), or else one built on the call's own stack record. In the latter case
// the caller's record is emptied again when the call ends, so that it never points into the
// released stack.
class CallMatrix {
public:
    CallMatrix(MatrixRec* M, const char* name) : M_(M), name_(name) {}
    ~CallMatrix() {
        // Also after a failed build: the record may already hold rows of the local stack.
        if (local_.has_value()) {
            M_inirma(M_);
        }
    }
    CallMatrix(const CallMatrix&) = delete;
    CallMatrix& operator=(const CallMatrix&) = delete;

    // Makes the matrix of degrees p and q readable; the build reports under buildName.
    int16_t prepare(int16_t p, int16_t q, const char* buildName) {
        if (M_ == nullptr) {
            return Fail(ERR_INPUT, name_);
        }
        if (M_isrman(M_) == 0) {
            const bool shaped = M_->type == MAT_FULL && M_->lastRow == p + q && M_->lastCol == p;
            return shaped ? kSuccess : Fail(ERR_INPUT, name_);
        }
        // The stack record is opened only here: a made matrix, the common case, costs nothing.
        local_.emplace();
        return buildMatrix(p, q, M_, buildName, local_->get());
    }
    double** rows() const { return M_->rows; }

private:
    MatrixRec* M_;
    const char* name_;
    // Closed only after the destructor's body has emptied M_.
    std::optional<LocalStack> local_;
};

// The entry checks shared by the products and elevations: degrees, then the index range.
int16_t checkCall(int p, int q, int32_t start, int32_t end, const char* name) {
    if (checkDegrees(p, q, name) != kSuccess) {
        return kFailure;
    }
    if (start < 0 || end > p + q || end < start) {
        return Fail(ERR_INPUT, name);
    }
    return kSuccess;
}

// Point i of the elevation by t of the polygon whose point j is point(j).
template <typename Point>
WeightedPointRec elevatedPoint(double* const* M, int16_t p, int16_t t, int32_t i, Point point) {
    WeightedPointRec acc = kZeroPoint;
    for (int32_t j = std::max(0, i - t); j <= std::min<int32_t>(p, i); ++j) {
        A_updcpt(M[i][j], point(j), &acc);
    }
    return acc;
}

double polygonLength(const WeightedPointRec* P, int16_t n) {
    double len = 0.0;
    G_discpl(P, n, &len);
    return len;
}

}  // namespace

extern "C" int16_t B_cprmat(int16_t p, int16_t q, MatrixRec* M, MemStackRec* stack) {
    return buildMatrix(p, q, M, "B_CPRMAT", stack);
}

extern "C" int16_t B_cdemat(int16_t p, int16_t t, MatrixRec* M, MemStackRec* stack) {
    return buildMatrix(p, t, M, "B_CDEMAT", stack);
}

extern "C" int16_t B_cfnprt(const double* f, int16_t p, const double* g, int16_t q, MatrixRec* M,
                            int32_t start, int32_t end, double* h) {
    static const char* const kName = "B_CFNPRT";
    if (checkCall(p, q, start, end, kName) != kSuccess) {
        return kFailure;
    }
    CallMatrix matrix(M, kName);
    if (matrix.prepare(p, q, "B_CPRMAT") != kSuccess) {
        return kFailure;
    }
    double* const* rows = matrix.rows();
    for (int32_t i = start; i <= end; ++i) {
        double sum = 0.0;
        for (int32_t j = std::max(0, i - q); j <= std::min<int32_t>(p, i); ++j) {
            sum += rows[i][j] * f[j] * g[i - j];
        }
        h[i] = sum;
    }
    return kSuccess;
}

extern "C" int16_t B_cfncur(const double* f, int16_t p, const WeightedPointRec* P, int16_t q,
                            MatrixRec* M, int32_t start, int32_t end, WeightedPointRec* out) {
    static const char* const kName = "B_CFNCUR";
    if (checkCall(p, q, start, end, kName) != kSuccess) {
        return kFailure;
    }
    CallMatrix matrix(M, kName);
    if (matrix.prepare(p, q, "B_CPRMAT") != kSuccess) {
        return kFailure;
    }
    double* const* rows = matrix.rows();
    for (int32_t i = start; i <= end; ++i) {
        WeightedPointRec acc = kZeroPoint;
        for (int32_t j = std::max(0, i - q); j <= std::min<int32_t>(p, i); ++j) {
            // Only x, y and z take the factor: the weights are raised in degree, not multiplied.
            WeightedPointRec scaled;
            A_scacpo(f[j], P[i - j], &scaled);
            A_updcpt(rows[i][j], scaled, &acc);
        }
        out[i] = acc;
    }
    return kSuccess;
}

extern "C" int16_t B_cdegel(const WeightedPointRec* P, int16_t p, int16_t t, MatrixRec* M,
                            int32_t start, int32_t end, WeightedPointRec* out) {
    static const char* const kName = "B_CDEGEL";
    if (checkCall(p, t, start, end, kName) != kSuccess) {
        return kFailure;
    }
    CallMatrix matrix(M, kName);
    if (matrix.prepare(p, t, "B_CDEMAT") != kSuccess) {
        return kFailure;
    }
    for (int32_t i = start; i <= end; ++i) {
        out[i] = elevatedPoint(matrix.rows(), p, t, i, [P](int32_t j) { return P[j]; });
    }
    return kSuccess;
}

extern "C" int16_t B_sdegel(WeightedPointRec** net, int16_t p, int16_t t, MatrixRec* M,
                            int16_t direction, int32_t start, int32_t end, int32_t index,
                            WeightedPointRec** out) {
    static const char* const kName = "B_SDEGEL";
    if (checkCall(p, t, start, end, kName) != kSuccess) {
        return kFailure;
    }
    if (direction != STRIP_IN_U && direction != STRIP_IN_V) {
        return Fail(ERR_OPTION, kName);
    }
    if (index < 0) {
        return Fail(ERR_INPUT, kName);
    }
    CallMatrix matrix(M, kName);
    if (matrix.prepare(p, t, "B_CDEMAT") != kSuccess) {
        return kFailure;
    }
    for (int32_t i = start; i <= end; ++i) {
        if (direction == STRIP_IN_U) {
            out[i][index] = elevatedPoint(matrix.rows(), p, t, i,
                                          [net, index](int32_t j) { return net[j][index]; });
        } else {
            out[index][i] = elevatedPoint(matrix.rows(), p, t, i,
                                          [net, index](int32_t j) { return net[index][j]; });
        }
    }
    return kSuccess;
}

extern "C" int16_t B_csplit(const WeightedPointRec* P, int16_t n, double x, WeightedPointRec* left,
                            WeightedPointRec* right) {
    static const char* const kName = "B_CSPLIT";
    if (!(x >= 0.0 && x <= 1.0)) {
        return Fail(ERR_PARAM, kName);
    }
    if (n < 0) {
        return Fail(ERR_INPUT, kName);
    }
    // The copies are ordered so that an output that is P itself still reads P intact.
    if (x == 0.0) {
        const WeightedPointRec first = P[0];
        std::copy(P, P + n + 1, right);
        std::fill(left, left + n + 1, first);
        return kSuccess;
    }
    if (x == 1.0) {
        const WeightedPointRec last = P[n];
        std::copy(P, P + n + 1, left);
        std::fill(right, right + n + 1, last);
        return kSuccess;
    }
    LocalStack local;
    WeightedPointRec* Q = S_getc1d(n, local.get());
    if (Q == nullptr) {
        return kFailure;
    }
    std::copy(P, P + n + 1, Q);
    // Before level k of the scheme runs, Q[0] is point k - 1 of the left piece and Q[n - k + 1]
    // point n - k + 1 of the right piece.
    for (int32_t k = 1; k <= n + 1; ++k) {
        left[k - 1] = Q[0];
        right[n - k + 1] = Q[n - k + 1];
        if (k <= n) {
            for (int32_t i = 0; i <= n - k; ++i) {
                A_comcpt(1.0 - x, Q[i], x, Q[i + 1], &Q[i]);
            }
        }
    }
    return kSuccess;
}

extern "C" int16_t B_reclen(const WeightedPointRec* P, int16_t n, double* tol, double* sum) {
    reclenDepth = 0;
    if (n < 0) {
        return Fail(ERR_INPUT, "B_RECLEN");
    }
    return vk::nurbs::B_reclen_step(P, n, tol, sum);
}

namespace vk::nurbs {

int16_t B_reclen_step(const WeightedPointRec* P, int16_t n, double* tol, double* sum) {
    const int32_t depth = reclenDepth;
    reclenDepth = depth + 1;
    if (depth > kMaxReclenDepth) {
        return kFailure;
    }
    int16_t result = kSuccess;
    {
        LocalStack local;
        const double poly = polygonLength(P, n);
        double chord = 0.0;
        G_discpp(P[0], P[n], &chord);
        const double diff = std::fabs(poly - chord);
        if (*tol >= diff) {
            *sum = (chord + poly) + *sum;
            *tol = diff;
        } else {
            WeightedPointRec* left = S_getc1d(n, local.get());
            WeightedPointRec* right = left == nullptr ? nullptr : S_getc1d(n, local.get());
            if (right == nullptr || B_csplit(P, n, 0.5, left, right) != kSuccess) {
                result = kFailure;
            } else {
                // The left half gets half the budget; the right half what the left left over.
                double tl = *tol * 0.5;
                result = B_reclen_step(left, n, &tl, sum);
                if (result == kSuccess) {
                    double tr = *tol - tl;
                    result = B_reclen_step(right, n, &tr, sum);
                    if (result == kSuccess) {
                        *tol = tr + tl;
                    }
                }
            }
        }
    }
    if (reclenDepth > 0) {
        --reclenDepth;
    }
    return result;
}

int32_t ReclenDepth() {
    return reclenDepth;
}

}  // namespace vk::nurbs
