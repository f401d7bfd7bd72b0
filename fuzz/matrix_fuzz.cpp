// Matrix records of every storage type and band width (made, reused, redefined), products,
// transposes and point maps, the LU solvers and inverses, least squares, eigenvalues, the
// minimiser, quadratic roots, binomial rows, lines and planes, boxes, the least-squares plane and
// the smallest rectangle. Hostile records must fail cleanly; well-conditioned ones must give
// answers that satisfy their equations.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "nurbs/core/box_fit.h"
#include "nurbs/core/box_fit_internal.h"
#include "nurbs/core/eigen_minimise.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/matrix_internal.h"
#include "nurbs/core/memory.h"

namespace {

// Sizes throughout are last indices, inclusive: a last index of 7 means 8 rows, and -1 means none.
// Loops therefore run with <=, and buffers are allocated with one more place than the index.
// Solvers also sizes a fixed pivot array from this constant.
constexpr int kMaxLast = 7;  // matrices up to 8 x 8
// Few slots make repeats likely, so a record is often reshaped, multiplied by itself or transposed
// in place after an earlier step has filled it.
constexpr int kSlots = 4;
// The slots' storage and the temporary matrices come from one memory stack that is closed after
// the last step, so this cap also limits how much one input can pile up there.
constexpr int kMaxSteps = 16;

// A broken promise: says which check failed, then aborts (a finding).
[[noreturn]] void Broken(int line) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
// A macro so that __LINE__ is the line of the check itself. The condition is evaluated exactly
// once in every build, unlike assert, so calls with side effects may be placed inside it.
#define Expect(condition) ((condition) ? (void)0 : Broken(__LINE__))
// Status 1 with exactly this code recorded.
#define ExpectError(status, code) Expect((status) == 1 && vk::nurbs::LastErrorCode() == (code))

// The tolerance is relative with an absolute floor: scale 0 allows 1e-9, scale 30 allows 3.1e-8. A
// NaN on either side makes the comparison false, so the surrounding check fails.
bool Close(double a, double b, double scale) {
    return std::fabs(a - b) <= 1e-9 * (scale + 1.0);
}

// Places a row of the storage type really holds: the dense types every column, a band its
// 2h + 1 positions.
int32_t UsedWidth(const MatrixRec& A) {
    // The band field is a full width and the half width is its integer half, so an even width
    // rounds up to the next odd one: band 4 and band 5 both use 5 places, band 1 uses 1.
    if (A.type == MAT_BAND)
        return 2 * (A.band / 2) + 1;
    // Triangular types use full rows too, so their other half is also written by Fill and copied
    // by Copy.
    return A.lastCol + 1;
}

// Reads by logical row and column, so the checks can run the textbook sums over i and j without
// knowing how a band is laid out.
double Element(const MatrixRec& A, int32_t i, int32_t j) {
    return vk::nurbs::MatrixElement(A, i, j);
}

// The kinds of contents.
enum Contents {
    kHostile = 0,   // any doubles, specials included
    kFinite = 1,    // finite in [-1, 1]
    kDominant = 2,  // strictly diagonally dominant, diagonal of magnitude at least 1 above the rest
    kPermuted = 3,  // a dominant matrix with its rows exchanged
    kSymmetric = 4,     // finite and symmetric
    kRankDeficient = 5  // two equal rows
};

// Writes every place the record's storage type uses (the sanitizer sees an allocation that is
// too small for its shape). Returns the contents written.
int Fill(vkfuzz::Input& in, MatrixRec& A) {
    // Nothing is written to an unusable record. The hostile label returned here switches off the
    // later checks on values.
    if (!vk::nurbs::MatrixUsable(A))
        return kHostile;
    // The kind is drawn before the shape is looked at; a record that cannot carry the drawn
    // property gets a weaker label below.
    const int contents = in.Byte() % 6;
    const int32_t width = UsedWidth(A);
    for (int32_t i = 0; i <= A.lastRow; ++i) {
        for (int32_t k = 0; k < width; ++k) {
            // For a band this includes the corner places that fall outside the matrix, such as
            // those left of column 0 in the first row. They hold arbitrary numbers, so a routine
            // that uses them by mistake gives wrong answers.
            A.rows[i][k] = contents == kHostile ? in.Real(-4.0, 4.0) : in.Finite(-1.0, 1.0);
        }
    }
    // Dominance, symmetry and equal rows are built for square full or band storage. Other records
    // are labelled finite at best, so that no later check relies on a property the matrix lacks.
    const bool square = A.lastRow == A.lastCol && (A.type == MAT_FULL || A.type == MAT_BAND);
    if (!square)
        return contents == kHostile ? kHostile : kFinite;
    const int32_t n = A.lastRow;
    // Returns a reference, so the code below can read and write both storage types by row and
    // column. For a band, the caller must keep j within h of i.
    auto at = [&](int32_t i, int32_t j) -> double& {
        return A.type == MAT_BAND ? vk::nurbs::BandElement(A, i, j) : A.rows[i][j];
    };
    // With h = n the limits max(0, i - h) and min(n, i + h) become 0 and n, so the same loops
    // cover whole rows of a full matrix and the band of a banded one.
    const int32_t h = A.type == MAT_BAND ? A.band / 2 : n;
    switch (contents) {
        case kDominant:
        case kPermuted:
            for (int32_t i = 0; i <= n; ++i) {
                double off = 0.0;
                for (int32_t j = std::max(0, i - h); j <= std::min(n, i + h); ++j) {
                    if (j != i)
                        off += std::fabs(at(i, j));
                }
                // The diagonal exceeds the sum of the other magnitudes in its row by at least 1.
                // With off = 2.5 and a draw of 1.0 it is 3.5, and the next line gives it a random
                // sign.
                const double d = off + in.Finite(1.0, 3.0);
                at(i, i) = in.Byte() % 2 ? d : -d;
            }
            // Exchanging row pointers is enough to permute the matrix. A band keeps its rows in
            // place but still gets the permuted label, which is why Solvers also asks for full
            // storage before it trusts that label.
            if (contents == kPermuted && A.type == MAT_FULL && n > 0) {
                for (int swaps = in.Int(1, 3); swaps > 0; --swaps) {
                    std::swap(A.rows[in.Int(0, n)], A.rows[in.Int(0, n)]);
                }
            }
            return contents;
        case kSymmetric:
            for (int32_t i = 0; i <= n; ++i) {
                // Copies the upper half onto the lower one, staying inside the band, so both
                // halves agree exactly.
                for (int32_t j = std::max(0, i - h); j < i; ++j)
                    at(i, j) = at(j, i);
            }
            return contents;
        case kRankDeficient:
            if (A.type == MAT_FULL && n > 0) {
                const int32_t a = in.Int(0, n);
                // The offset added to a lies between 1 and n, so b is always a different row. With
                // n = 3, a = 2 and a draw of 1, b = (2 + 1 + 1) % 4 = 0.
                const int32_t b = (a + 1 + in.Int(0, n - 1)) % (n + 1);
                for (int32_t j = 0; j <= n; ++j)
                    A.rows[b][j] = A.rows[a][j];
            }
            return contents;
        default:
            return contents;
    }
}

// A record together with what is known about its values. The label decides which promises later
// steps may demand, so whatever changes the values must update it as well.
struct Slot {
    MatrixRec rec{};
    int contents = kHostile;
};

// A shape in and out of range: sizes from -2, every type and an unknown one, band widths odd
// and even, 0 and negative.
void Shape(vkfuzz::Input& in, int32_t* r, int32_t* c, int32_t* type, int32_t* band) {
    *r = in.Int(-2, kMaxLast);
    *c = in.Byte() % 2 ? *r : in.Int(-2, kMaxLast);
    *type = in.Int(-1, 4);
    *band = in.Int(-2, 9);
}

// Reshapes a slot, either by allocating it anew or by the reuse check, then refills it. Invalid
// requests must give the expected error and leave the record alone; valid ones must be reflected
// in its fields and accessors.
void Records(vkfuzz::Input& in, Slot& slot, MemStackRec* stack) {
    int32_t r, c, type, band;
    Shape(in, &r, &c, &type, &band);
    // Copies the header fields, not the elements. The copy supplies the old sizes for the storage
    // rule and the bytes to compare with after a failure.
    const MatrixRec before = slot.rec;
    const bool made = M_isrman(&slot.rec) == 0;
    Expect(made == (before.lastRow >= 0 && before.lastCol >= 0 && before.rows != nullptr &&
                    before.band > 0));
    const bool allocate = in.Byte() % 3 == 0;
    // Reset comes before the call and CheckStatus after it. The expected error code is read from
    // shared state, so it has to belong to this call and not to an earlier one.
    vkfuzz::Reset();
    int16_t status;
    if (allocate) {
        status = M_getrma(&slot.rec, r, c, type, band, stack);
    } else {
        status = M_rmachk(&slot.rec, r, c, type, band, "FUZZ_RMACHK", stack);
    }
    vkfuzz::CheckStatus(status);
    // A made record can be reused at its present size or smaller, but it cannot grow. One with
    // last row 3 that is asked for last row 5 must give the storage error.
    if (!allocate && made && (before.lastRow < r || before.lastCol < c)) {
        ExpectError(status, ERR_STORAGE);
    }
    // This condition excludes the previous one: that needs the reuse check on a made record, this
    // needs an allocation or an unmade record. No request is therefore expected to give two
    // different codes.
    if ((allocate || !made) &&
        (r < 0 || c < 0 || type < MAT_FULL || type > MAT_BAND || (type == MAT_BAND && band < 1))) {
        ExpectError(status, ERR_INPUT);
    }
    if (status != 0) {
        // A refused request must leave the header byte for byte as it was. The slot then still
        // describes its old elements, and its contents label stays true.
        Expect(std::memcmp(&before, &slot.rec, sizeof before) == 0);
        return;
    }
    Expect(slot.rec.lastRow == r && slot.rec.lastCol == c && slot.rec.type == type &&
           slot.rec.band == band);
    int32_t lr, lc, t, b;
    double** rows;
    // The accessors must report the same shape and the same row pointer as the fields. M_rmarmp
    // hands the pointer back twice, as its result and through its argument.
    M_rmabre(&slot.rec, &lr, &lc, &rows, &t, &b);
    Expect(lr == r && lc == c && rows == slot.rec.rows && t == type && b == band);
    double** again = nullptr;
    Expect(M_rmarmp(&slot.rec, &again) == rows && again == rows);
    // The new shape may read the same storage differently, so the old label no longer applies and
    // the values are drawn again.
    slot.contents = Fill(in, slot.rec);
    // The range runs to one past the largest last index, so some requests exceed even a full-size
    // record. Requests below 0 are drawn as well.
    const int32_t wr = in.Int(-2, kMaxLast + 1);
    const int32_t wc = in.Int(-2, kMaxLast + 1);
    vkfuzz::Reset();
    const int16_t room = E_rmasto(&slot.rec, wr, wc, "FUZZ_RMASTO");
    vkfuzz::CheckStatus(room);
    // The room check must succeed exactly when both wanted last indices fit. With r = 3 and c = 5,
    // asking for 3 and 5 succeeds and asking for 4 and 5 fails.
    Expect((room == 0) == (r >= wr && c >= wc));
}

// Multiplies two slots, which may be the same one, and compares the result with a direct sum. It
// then transposes a third choice and compares the elements with a snapshot.
void Products(vkfuzz::Input& in, Slot* slots, MemStackRec* stack) {
    Slot& a = slots[in.Int(0, kSlots - 1)];
    Slot& b = slots[in.Int(0, kSlots - 1)];
    MatrixRec C;
    M_inirma(&C);
    C.type = MAT_FULL;
    if (in.Byte() % 2) {
        // A made output, sometimes too small.
        const int32_t r = in.Int(0, kMaxLast), c = in.Int(0, kMaxLast);
        if (M_getrma(&C, r, c, MAT_FULL, 1, stack) != 0)
            return;
    }
    const MatrixRec& A = a.rec;
    const MatrixRec& B = b.rec;
    vkfuzz::Reset();
    const int16_t status = M_rmamul(&A, &B, &C, stack);
    vkfuzz::CheckStatus(status);
    // The order matters: when the inner sizes differ and a band is involved as well, the size
    // error is the one that must be recorded.
    if (A.lastCol != B.lastRow) {
        ExpectError(status, ERR_INDEX);
    } else if (A.type == MAT_BAND || B.type == MAT_BAND) {
        ExpectError(status, ERR_INPUT);
    }
    if (status == 0 && a.contents != kHostile && b.contents != kHostile) {
        // A product of two lower triangles is lower and of two uppers is upper; any other pair
        // must be reported as full.
        const int expected = (A.type == MAT_LOWER && B.type == MAT_LOWER)   ? MAT_LOWER
                             : (A.type == MAT_UPPER && B.type == MAT_UPPER) ? MAT_UPPER
                                                                            : MAT_FULL;
        Expect(C.type == expected && C.lastRow == A.lastRow && C.lastCol == B.lastCol);
        for (int32_t i = 0; i <= C.lastRow; ++i) {
            for (int32_t j = 0; j <= C.lastCol; ++j) {
                // In a triangular result the places of the other half are not compared.
                if ((expected == MAT_LOWER && j > i) || (expected == MAT_UPPER && j < i))
                    continue;
                double sum = 0.0, scale = 0.0;
                for (int32_t k = 0; k <= A.lastCol; ++k) {
                    sum += Element(A, i, k) * Element(B, k, j);
                    // The terms can cancel, leaving a tiny sum with the rounding error of large
                    // terms. Adding up their magnitudes keeps the tolerance in step with that
                    // error.
                    scale += std::fabs(Element(A, i, k) * Element(B, k, j));
                }
                Expect(Close(C.rows[i][j], sum, scale));
            }
        }
    }
    // Transpose, into a separate record or in place.
    Slot& s = slots[in.Int(0, kSlots - 1)];
    if (!vk::nurbs::MatrixUsable(s.rec)) {
        MatrixRec T;
        M_inirma(&T);
        vkfuzz::Reset();
        // The macro compares the status first and reads the recorded code second, so the call has
        // run by the time its code is looked at.
        ExpectError(M_rmatrp(&s.rec, &T, stack, stack), ERR_INPUT);
        return;
    }
    // An in-place transpose rewrites the slot's header and may reuse its storage. The old shape is
    // kept here and the old elements in the snapshot, both taken before the call.
    const MatrixRec S = s.rec;
    std::vector<double> snapshot(static_cast<size_t>(S.lastRow + 1) * (S.lastCol + 1));
    for (int32_t i = 0; i <= S.lastRow; ++i) {
        for (int32_t j = 0; j <= S.lastCol; ++j)
            snapshot[i * (S.lastCol + 1) + j] = Element(S, i, j);
    }
    const bool inPlace = in.Byte() % 2;
    MatrixRec separate;
    M_inirma(&separate);
    MatrixRec* T = inPlace ? &s.rec : &separate;
    vkfuzz::Reset();
    const int16_t ts = M_rmatrp(&s.rec, T, stack, stack);
    vkfuzz::CheckStatus(ts);
    if (ts != 0)
        return;
    Expect(T->lastRow == S.lastCol && T->lastCol == S.lastRow);
    for (int32_t i = 0; i <= S.lastRow; ++i) {
        for (int32_t j = 0; j <= S.lastCol; ++j) {
            // Places outside the band are not stored, so they are left out of the comparison.
            if (S.type == MAT_BAND && (j - i > S.band / 2 || i - j > S.band / 2))
                continue;
            const double want = snapshot[i * (S.lastCol + 1) + j];
            const double got = Element(*T, j, i);
            // A transpose moves values without arithmetic, so the bits must match, including the
            // sign of a zero. A NaN may come back as a different NaN.
            Expect(std::memcmp(&want, &got, sizeof want) == 0 ||
                   (std::isnan(want) && std::isnan(got)));
        }
    }
    // The transpose of a row-dominant matrix is column-dominant only.
    if (inPlace && s.contents != kHostile && s.contents != kSymmetric)
        s.contents = kFinite;
}

// Applies the matrix to a column of points and of control points. Both calls must succeed for any
// usable record, hostile values included; the sums are then checked for the plain points when the
// contents are finite.
void PointMaps(vkfuzz::Input& in, const Slot& slot) {
    const MatrixRec& A = slot.rec;
    if (!vk::nurbs::MatrixUsable(A))
        return;
    // Exactly the points the columns take: the sanitizer sees a read past them.
    const int32_t count = A.lastCol + 1;
    std::vector<PointRec> points(static_cast<size_t>(count));
    std::vector<WeightedPointRec> control(static_cast<size_t>(count));
    // Two independent bits: 1 gives real weights and 2 puts the planar marker in z. Kind 3 is
    // therefore a planar rational control point, and kind 0 a spatial one without weight.
    const int kind = in.Int(0, 3);
    for (int32_t j = 0; j < count; ++j) {
        points[j] = {in.Finite(-5, 5), in.Finite(-5, 5), in.Finite(-5, 5)};
        control[j] = {points[j].x, points[j].y, kind & 2 ? PLANAR_MARK : points[j].z,
                      kind & 1 ? in.Finite(0.5, 2.0) : NONRATIONAL_MARK};
    }
    std::vector<PointRec> out(static_cast<size_t>(A.lastRow + 1));
    std::vector<WeightedPointRec> cout(static_cast<size_t>(A.lastRow + 1));
    Expect(M_rmapoi(&A, points.data(), out.data()) == 0);
    Expect(M_rmacpt(&A, control.data(), cout.data()) == 0);
    if (slot.contents == kHostile)
        return;
    const int32_t h = A.band / 2;
    for (int32_t i = 0; i <= A.lastRow; ++i) {
        PointRec sum = {0, 0, 0};
        double scale = 0.0;
        for (int32_t j = 0; j <= A.lastCol; ++j) {
            if (A.type == MAT_BAND && std::abs(i - j) > h)
                continue;
            const double e = Element(A, i, j);
            sum.x += e * points[j].x;
            sum.y += e * points[j].y;
            sum.z += e * points[j].z;
            // The coordinates lie within 5 of zero, so 5 |e| bounds the size of each term added
            // above.
            scale += 5.0 * std::fabs(e);
        }
        Expect(Close(out[i].x, sum.x, scale) && Close(out[i].y, sum.y, scale) &&
               Close(out[i].z, sum.z, scale));
    }
}

// A 4 x 4 full matrix, affine or projective.
void Projective(vkfuzz::Input& in, MemStackRec* stack) {
    MatrixRec M;
    M_inirma(&M);
    if (M_getrma(&M, 3, 3, MAT_FULL, 3, stack) != 0)
        return;
    const bool affine = in.Byte() % 2;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            M.rows[i][j] = affine ? in.Finite(-2, 2) : in.Real(-2, 2);
    }
    // With a last row of 0, 0, 0, 1 the map leaves the weight alone and needs no division, so the
    // expected image can be written out directly. A projective matrix is run through the same
    // calls, but its results are not compared.
    if (affine) {
        M.rows[3][0] = M.rows[3][1] = M.rows[3][2] = 0.0;
        M.rows[3][3] = 1.0;
    }
    const PointRec E = {in.Finite(-5, 5), in.Finite(-5, 5), in.Finite(-5, 5)};
    PointRec image;
    A_trapoi(E, &M, &image);
    const double w = in.Finite(0.25, 4.0);
    // Homogeneous form: the coordinates are stored multiplied by the weight. The point (1, 2, 3)
    // with w = 2 is stored as (2, 4, 6, 2), and dividing its image by w must give the plain
    // point's image.
    WeightedPointRec P = {E.x * w, E.y * w, E.z * w, w};
    WeightedPointRec cimage;
    A_tracpt(P, &M, &cimage);
    WeightedPointRec planar = {E.x, E.y, PLANAR_MARK, NONRATIONAL_MARK};
    WeightedPointRec pimage;
    A_tracpt(planar, &M, &pimage);
    if (!affine)
        return;
    const double* row[3] = {M.rows[0], M.rows[1], M.rows[2]};
    const double want[3] = {row[0][0] * E.x + row[0][1] * E.y + row[0][2] * E.z + row[0][3],
                            row[1][0] * E.x + row[1][1] * E.y + row[1][2] * E.z + row[1][3],
                            row[2][0] * E.x + row[2][1] * E.y + row[2][2] * E.z + row[2][3]};
    Expect(Close(image.x, want[0], 30) && Close(image.y, want[1], 30) &&
           Close(image.z, want[2], 30));
    // The rational point is the same point: its image, made Euclidean, is the same image.
    Expect(cimage.w == w);
    Expect(Close(cimage.x / w, want[0], 30) && Close(cimage.y / w, want[1], 30) &&
           Close(cimage.z / w, want[2], 30));
    // The markers are flags and not numbers, so they must come through the map unchanged and must
    // not enter the arithmetic.
    Expect(pimage.z == PLANAR_MARK && pimage.w == NONRATIONAL_MARK);
    // A planar point has no z term: the expected x uses columns 0, 1 and 3 of the matrix and
    // leaves out column 2.
    Expect(Close(pimage.x, row[0][0] * E.x + row[0][1] * E.y + row[0][3], 30));
}

// The largest row sum of magnitudes. For the rows (1, -2) and (3, 0) it is 3. The callers use it
// to scale their tolerances, and pass matrices with finite elements.
double NormInf(const MatrixRec& A) {
    double norm = 0.0;
    for (int32_t i = 0; i <= A.lastRow; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j <= A.lastCol; ++j)
            s += std::fabs(Element(A, i, j));
        norm = std::max(norm, s);
    }
    return norm;
}

// |A x - b| small against |A| |x| + |b|.
void ExpectSolves(const MatrixRec& A, const double* x, const double* b) {
    double xNorm = 0.0, bNorm = 0.0;
    for (int32_t i = 0; i <= A.lastCol; ++i)
        xNorm = std::max(xNorm, std::fabs(x[i]));
    for (int32_t i = 0; i <= A.lastRow; ++i)
        bNorm = std::max(bNorm, std::fabs(b[i]));
    // The test is on the residual and not on the distance to the true solution, so its limit needs
    // no allowance for how sensitive the system is.
    const double scale = NormInf(A) * xNorm + bNorm;
    for (int32_t i = 0; i <= A.lastRow; ++i) {
        double r = -b[i];
        for (int32_t j = 0; j <= A.lastCol; ++j)
            r += Element(A, i, j) * x[j];
        // x is indexed by row here, so the matrix must be square. The tiny constant keeps the
        // limit above zero when x and b are both zero.
        Expect(std::isfinite(x[i]) && std::fabs(r) <= 1e-10 * scale + 1e-300);
    }
}

// A copy of the record with its own storage on the stack.
bool Copy(const MatrixRec& A, MatrixRec* copy, MemStackRec* stack) {
    M_inirma(copy);
    // The allocation is asked for a band of at least 1, and the real value is put back afterwards
    // so that the copy's header agrees with the source.
    if (M_getrma(copy, A.lastRow, A.lastCol, A.type, A.band < 1 ? 1 : A.band, stack) != 0)
        return false;
    copy->band = A.band;
    const int32_t width = UsedWidth(A);
    for (int32_t i = 0; i <= A.lastRow; ++i)
        std::copy(A.rows[i], A.rows[i] + width, copy->rows[i]);
    return true;
}

// Multiplies A by the computed inverse and compares with the identity. For square matrices a right
// inverse is also a left one, so one product is enough.
void ExpectInverse(const MatrixRec& A, const MatrixRec& inverse) {
    const int32_t n = A.lastRow;
    Expect(inverse.lastRow == n && inverse.lastCol == n && inverse.type == MAT_FULL);
    double invNorm = 0.0;
    for (int32_t i = 0; i <= n; ++i) {
        double s = 0.0;
        for (int32_t j = 0; j <= n; ++j)
            s += std::fabs(inverse.rows[i][j]);
        invNorm = std::max(invNorm, s);
    }
    // Rounding in the product grows with both norms, so the permitted deviation from 0 or 1 does
    // too.
    const double scale = NormInf(A) * invNorm;
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= n; ++j) {
            double s = 0.0;
            for (int32_t k = 0; k <= n; ++k)
                s += Element(A, i, k) * inverse.rows[k][j];
            Expect(std::fabs(s - (i == j ? 1.0 : 0.0)) <= 1e-10 * scale);
        }
    }
}

// Runs one of five solver families on a slot. Factoring overwrites its matrix, so it works on the
// copy A, while A0 keeps the original values against which the answers are checked.
void Solvers(vkfuzz::Input& in, Slot& slot, MemStackRec* stack) {
    const MatrixRec& A0 = slot.rec;
    // The larger of the two sizes lets the same vectors serve as rows or columns of a matrix that
    // is not square. An unmade record still gets one element.
    const int32_t n = std::max(A0.lastRow, A0.lastCol);
    std::vector<double> b(static_cast<size_t>(n < 0 ? 1 : n + 1));
    for (double& v : b)
        v = slot.contents == kHostile ? in.Real(-10, 10) : in.Finite(-10, 10);
    std::vector<double> x(b.size());
    const bool square = A0.lastRow == A0.lastCol;
    const bool usable = vk::nurbs::MatrixUsable(A0);
    const bool dominant = slot.contents == kDominant;
    // Exchanged rows leave the matrix invertible but may put small numbers on the diagonal. Such a
    // matrix is therefore expected to succeed with pivoting, while the routines without it are
    // held to success for dominant contents alone.
    const bool wellPosed = dominant || (slot.contents == kPermuted && A0.type == MAT_FULL);
    MatrixRec A;
    if (!usable || !Copy(A0, &A, stack)) {
        // Unusable records are refused before anything is read.
        MatrixRec none = A0;
        int32_t pivots[kMaxLast + 1];
        vkfuzz::Reset();
        const int16_t s1 = M_ludcmp(&none);
        vkfuzz::CheckStatus(s1);
        Expect(s1 == 1);
        vkfuzz::Reset();
        const int16_t s2 = M_ludpiv(&none, pivots);
        vkfuzz::CheckStatus(s2);
        Expect(s2 == 1);
        return;
    }
    switch (in.Byte() % 5) {
        // Factors once without pivoting, then uses the same factors for a plain right-hand side,
        // for points or control points, and for the inverse. The order matters, because each later
        // call expects A to hold the factors.
        case 0: {
            vkfuzz::Reset();
            const int16_t status = M_ludcmp(&A);
            vkfuzz::CheckStatus(status);
            if (!square)
                ExpectError(status, ERR_INDEX);
            // Triangular storage must be refused; which code is recorded is not fixed here when
            // the matrix is also not square.
            if (A0.type != MAT_FULL && A0.type != MAT_BAND)
                Expect(status == 1);
            // Elimination on a strictly dominant matrix never meets a zero pivot, so failure is
            // not allowed. For other contents a refusal is acceptable.
            if (square && dominant)
                Expect(status == 0);
            if (status != 0)
                return;
            vkfuzz::Reset();
            const int16_t solved = M_rafoba(&A, b.data(), x.data());
            vkfuzz::CheckStatus(solved);
            if (dominant) {
                Expect(solved == 0);
                ExpectSolves(A0, x.data(), b.data());
            }
            std::vector<PointRec> rhs(b.size());
            std::vector<WeightedPointRec> crhs(b.size());
            // The same two bits as in PointMaps: 1 for weights, 2 for the planar marker.
            const int kind = in.Int(0, 3);
            for (size_t i = 0; i < rhs.size(); ++i) {
                rhs[i] = {b[i], in.Finite(-3, 3), in.Finite(-3, 3)};
                crhs[i] = {rhs[i].x, rhs[i].y, kind & 2 ? PLANAR_MARK : rhs[i].z,
                           kind & 1 ? in.Finite(0.5, 2.0) : NONRATIONAL_MARK};
            }
            std::vector<WeightedPointRec> out(b.size());
            // Covers the two valid kinds as well as unknown ones, which must be refused with the
            // option error.
            const int16_t forbacKind = static_cast<int16_t>(in.Int(0, 3));
            // The source is passed as an untyped pointer, so the array must match the kind.
            // Unknown kinds are given the plain points.
            const void* source = forbacKind == FORBAC_CONTROL_POINTS
                                     ? static_cast<const void*>(crhs.data())
                                     : rhs.data();
            vkfuzz::Reset();
            const int16_t fs = M_forbac(&A, source, forbacKind, out.data(), stack);
            vkfuzz::CheckStatus(fs);
            if (forbacKind != FORBAC_POINTS && forbacKind != FORBAC_CONTROL_POINTS)
                ExpectError(fs, ERR_OPTION);
            // The x coordinates of the points are the entries of b, so this is the scalar system
            // again, solved through the point interface.
            if (fs == 0 && dominant && forbacKind == FORBAC_POINTS) {
                std::vector<double> xs(b.size()), bs(b.size());
                for (size_t i = 0; i < b.size(); ++i) {
                    xs[i] = out[i].x;
                    bs[i] = rhs[i].x;
                }
                ExpectSolves(A0, xs.data(), bs.data());
                for (size_t i = 0; i < b.size(); ++i)
                    Expect(out[i].w == NONRATIONAL_MARK);
            }
            if (fs == 0 && dominant && forbacKind == FORBAC_CONTROL_POINTS) {
                // Each stored coordinate solves its own system; the markers stay.
                std::vector<double> xs(b.size()), bs(b.size()), ws(b.size()), wb(b.size());
                for (size_t i = 0; i < b.size(); ++i) {
                    xs[i] = out[i].y;
                    bs[i] = crhs[i].y;
                    ws[i] = out[i].w;
                    wb[i] = crhs[i].w;
                    Expect((out[i].z == PLANAR_MARK) == ((kind & 2) != 0));
                    Expect((out[i].w == NONRATIONAL_MARK) == ((kind & 1) == 0));
                }
                ExpectSolves(A0, xs.data(), bs.data());
                if (kind & 1)
                    ExpectSolves(A0, ws.data(), wb.data());
            }
            MatrixRec inverse;
            M_inirma(&inverse);
            vkfuzz::Reset();
            // The flag 1 goes with a matrix that already holds its factors. The inverse branch
            // further down passes 0 with an unfactored copy. Either way the result must invert A0.
            const int16_t is = M_rmainv(&A, 1, &inverse, stack);
            vkfuzz::CheckStatus(is);
            if (dominant) {
                Expect(is == 0);
                ExpectInverse(A0, inverse);
            }
            return;
        }
        case 1: {
            std::vector<int32_t> pivots(b.size());
            vkfuzz::Reset();
            const int16_t status = M_ludpiv(&A, pivots.data());
            vkfuzz::CheckStatus(status);
            if (!square)
                ExpectError(status, ERR_INDEX);
            if (A0.type != MAT_FULL)
                Expect(status == 1);
            if (square && A0.type == MAT_FULL && wellPosed)
                Expect(status == 0);
            if (status != 0)
                return;
            for (int32_t p : pivots)
                Expect(p >= 0 && p <= A.lastRow);
            // One run in four overwrites a pivot with a value from -3 to three past the last row.
            // The value may still be in range, or even the same as before.
            const bool tampered = in.Byte() % 4 == 0;
            if (tampered)
                pivots[in.Int(0, A.lastRow)] = in.Int(-3, A.lastRow + 3);
            bool pivotsInRange = true;
            for (int32_t p : pivots)
                pivotsInRange = pivotsInRange && p >= 0 && p <= A.lastRow;
            // The pivoted solver replaces the right-hand side by the solution, so x starts as a
            // copy and b stays available for the residual.
            x = b;
            vkfuzz::Reset();
            const int16_t solved = M_rafbpv(&A, pivots.data(), x.data());
            vkfuzz::CheckStatus(solved);
            if (!pivotsInRange) {
                ExpectError(solved, ERR_INPUT);
                // A bad pivot must be found before any exchange or elimination, leaving the
                // right-hand side untouched. Comparing bytes also works when the values include
                // NaN.
                Expect(std::memcmp(x.data(), b.data(), b.size() * sizeof(double)) == 0);
            } else if (wellPosed && !tampered) {
                Expect(solved == 0);
                ExpectSolves(A0, x.data(), b.data());
            }
            return;
        }
        case 2: {
            MatrixRec inverse;
            M_inirma(&inverse);
            // Half the runs pass an output that is already made, with a size unrelated to A.
            // Success is therefore not demanded, but a reported success must give a true inverse.
            if (in.Byte() % 2) {
                const int32_t r = in.Int(0, kMaxLast);
                if (M_getrma(&inverse, r, r, MAT_FULL, 1, stack) != 0)
                    return;
            }
            const bool pivoting = in.Byte() % 2;
            vkfuzz::Reset();
            const int16_t status =
                pivoting ? M_rmaivp(&A, &inverse, stack) : M_rmainv(&A, 0, &inverse, stack);
            vkfuzz::CheckStatus(status);
            if (!square)
                ExpectError(status, ERR_INDEX);
            // The condition follows the method: pivoting must cope with exchanged rows, while the
            // plain route is checked for dominant matrices.
            if (status == 0 && (pivoting ? wellPosed : dominant))
                ExpectInverse(A0, inverse);
            return;
        }
        case 3: {
            // Least squares: a dominant square block with rows below it.
            const int32_t extra = in.Int(0, 3);
            MatrixRec L;
            M_inirma(&L);
            // Without a square full block to build on, the routine is called on the slot's own
            // matrix, and what is checked is that matrices with no more rows than columns are
            // refused.
            if (!square || A0.type != MAT_FULL ||
                M_getrma(&L, A0.lastRow + extra, A0.lastCol, MAT_FULL, 1, stack) != 0) {
                std::vector<double> y(static_cast<size_t>(std::max(A0.lastCol, 0) + 1));
                std::vector<double> rb(static_cast<size_t>(std::max(A0.lastRow, 0) + 1), 1.0);
                vkfuzz::Reset();
                const int16_t status = M_lsslsy(&A0, rb.data(), y.data());
                vkfuzz::CheckStatus(status);
                if (A0.lastCol >= A0.lastRow)
                    ExpectError(status, ERR_INDEX);
                return;
            }
            for (int32_t i = 0; i <= L.lastRow; ++i) {
                for (int32_t j = 0; j <= L.lastCol; ++j) {
                    // The invertible block on top gives L full column rank whatever the extra rows
                    // hold, so the least-squares solution is unique when the contents are well
                    // posed.
                    L.rows[i][j] = i <= A0.lastRow ? A0.rows[i][j] : in.Finite(-1, 1);
                }
            }
            std::vector<double> rb(static_cast<size_t>(L.lastRow + 1));
            for (double& v : rb)
                v = in.Finite(-10, 10);
            std::vector<double> y(static_cast<size_t>(L.lastCol + 1));
            vkfuzz::Reset();
            const int16_t status = M_lsslsy(&L, rb.data(), y.data());
            vkfuzz::CheckStatus(status);
            // With no extra rows the matrix is square, and the routine requires more rows than
            // columns.
            if (extra == 0)
                ExpectError(status, ERR_INDEX);
            if (status == 0 && wellPosed) {
                // The normal equations hold: L^T (L y - b) = 0.
                std::vector<double> r(rb.size());
                double scale = 0.0, yNorm = 0.0;
                for (double v : y)
                    yNorm = std::max(yNorm, std::fabs(v));
                for (int32_t i = 0; i <= L.lastRow; ++i) {
                    r[i] = -rb[i];
                    for (int32_t j = 0; j <= L.lastCol; ++j)
                        r[i] += L.rows[i][j] * y[j];
                }
                const double norm = NormInf(L);
                // Bounds the sum below: an entry of the residual is at most norm * yNorm + 10, as
                // b lies within 10, an entry of L is at most norm, and there are lastRow + 1
                // products.
                scale = norm * (norm * yNorm + 10.0) * (L.lastRow + 1);
                for (int32_t j = 0; j <= L.lastCol; ++j) {
                    double g = 0.0;
                    for (int32_t i = 0; i <= L.lastRow; ++i)
                        g += L.rows[i][j] * r[i];
                    Expect(std::fabs(g) <= 1e-9 * scale);
                }
            }
            return;
        }
        default: {
            // Eigenpairs of a symmetric matrix: A v = lambda v with unit v.
            MatrixRec vectors;
            M_inirma(&vectors);
            std::vector<double> values(b.size());
            vkfuzz::Reset();
            const int16_t status = M_rmaevv(&A0, values.data(), &vectors, stack);
            vkfuzz::CheckStatus(status);
            if (!square)
                ExpectError(status, ERR_INDEX);
            // Other contents are still run for their status, but the eigenpair equations are
            // demanded for symmetric matrices only.
            if (status != 0 || slot.contents != kSymmetric)
                return;
            const double norm = NormInf(A0);
            for (int32_t k = 0; k <= A0.lastRow; ++k) {
                double length = 0.0;
                for (int32_t i = 0; i <= A0.lastRow; ++i) {
                    // Eigenvectors are the columns: column k belongs to values[k]. The sum starts
                    // at minus lambda times the entry, so after the loop it holds one component of
                    // A v - lambda v.
                    double s = -values[k] * vectors.rows[i][k];
                    for (int32_t j = 0; j <= A0.lastRow; ++j)
                        s += Element(A0, i, j) * vectors.rows[j][k];
                    Expect(std::fabs(s) <= 1e-9 * (norm + 1e-300));
                    length += vectors.rows[i][k] * vectors.rows[i][k];
                }
                Expect(std::fabs(length - 1.0) <= 1e-9);
            }
            return;
        }
    }
}

// Objective of the minimiser: a parabola, its absolute value or a step, with the parameters of
// the running input.
struct Objective {
    double centre = 0.0;
    double scale = 1.0;
    int kind = 0;
    int calls = 0;
};
// The minimiser calls its objective with x alone, so the parameters travel through this global. It
// must be set before the minimiser or Evaluate is used.
Objective g_objective;

double Evaluate(double x) {
    ++g_objective.calls;
    const double d = x - g_objective.centre;
    switch (g_objective.kind) {
        case 0:
            return g_objective.scale * d * d;
        case 1:
            return g_objective.scale * std::fabs(d);
        case 2:
            // A jump at the centre: 1 on the left, 0.5 at the centre itself and rising from there.
            // It defeats methods that rely on a smooth curve, yet the minimum is reached.
            return d < 0.0 ? 1.0 : d * d * d + 0.5;
        default:
            // The cosine ignores the centre, so the drawn interval may not enclose a minimum; the
            // bracket test in Scalars sorts those cases out.
            return std::cos(g_objective.scale * x);
    }
}

// Checks three numeric routines that need no matrix: the minimiser, the quadratic solver and the
// binomial table.
void Scalars(vkfuzz::Input& in) {
    // Minimiser on a bracket (or on hostile numbers): bounded, and never worse than the middle.
    g_objective = {in.Finite(-3, 3), in.Finite(0.1, 10), in.Int(0, 3), 0};
    const bool hostile = in.Byte() % 4 == 0;
    double ax = hostile ? in.Real(-5, 5) : g_objective.centre - in.Finite(0.01, 4);
    double cx = hostile ? in.Real(-5, 5) : g_objective.centre + in.Finite(0.01, 4);
    // The middle point lies between 5% and 95% of the way from ax to cx, so it does not coincide
    // with an end. With ax = 0 and cx = 4 it falls in 0.2 to 3.8.
    double bx = hostile ? in.Real(-5, 5) : ax + (cx - ax) * in.Finite(0.05, 0.95);
    const double fbx = Evaluate(bx);
    const double tol = hostile ? in.Real(-1, 1) : in.Finite(1e-10, 1e-3);
    double xmin = 0.0, fmin = 0.0;
    // The value at bx was computed outside the minimiser, so the counter restarts here and counts
    // the minimiser's own evaluations.
    g_objective.calls = 0;
    M_minfun(ax, bx, cx, fbx, Evaluate, tol, hostile ? in.Real(-1, 1) : -1e300, &xmin, &fmin);
    // The limit holds for hostile arguments too, NaN tolerances and unordered intervals included,
    // and it is tested before the bracket test below adds calls of its own.
    Expect(g_objective.calls <= 110);
    // A true bracket has its middle strictly between the ends, in either order, and strictly lower
    // than both. Without that the minimiser owes no particular answer.
    const bool bracket = std::isfinite(ax) && std::isfinite(bx) && std::isfinite(cx) &&
                         std::isfinite(tol) && std::min(ax, cx) < bx && bx < std::max(ax, cx) &&
                         fbx < Evaluate(ax) && fbx < Evaluate(cx);
    if (!hostile && bracket) {
        Expect(fmin <= fbx);
        Expect(xmin >= std::min(ax, cx) && xmin <= std::max(ax, cx));
        // Exact equality is right here: Evaluate gives the same result for the same x, so the
        // returned value has to belong to the returned position.
        Expect(fmin == Evaluate(xmin));
    }

    // Quadratic roots: real roots satisfy the equation.
    const double a = in.Real(-5, 5), b = in.Real(-5, 5), c = in.Real(-5, 5);
    double x1 = 0.0, x2 = 0.0;
    // Starts outside the valid range, so a call that leaves the count unset is caught even when it
    // reports an error.
    int32_t count = -1;
    vkfuzz::Reset();
    const int16_t qs = M_quades(a, b, c, &x1, &x2, &count);
    vkfuzz::CheckStatus(qs);
    Expect(count >= 0 && count <= 2);
    // Leaves out coefficients near zero, where the equation changes degree, and discriminants near
    // zero, where rounding could decide the number of roots.
    const bool regular = std::isfinite(a) && std::isfinite(b) && std::isfinite(c) &&
                         std::fabs(a) >= 1e-12 && std::fabs(b) >= 1e-12 && std::fabs(c) >= 1e-12 &&
                         std::fabs(b * b - 4 * a * c) >= 1e-8;
    if (qs == 0 && regular) {
        // With a = 1, b = -3 and c = 2 the discriminant is 1, so two roots are expected, in
        // ascending order: 1 and 2. A negative discriminant must give a count of 0.
        Expect(count == (b * b - 4 * a * c > 0 ? 2 : 0));
        if (count == 2) {
            Expect(x1 <= x2);
            for (double r : {x1, x2}) {
                const double scale = std::fabs(a) * r * r + std::fabs(b * r) + std::fabs(c);
                Expect(std::fabs((a * r + b) * r + c) <= 1e-10 * scale);
            }
        }
    }

    // Binomial rows: the ends are 1, each row sums to 2^i, Pascal's rule holds.
    const int32_t n = in.Int(-2, 36);
    // Filled with -7, which no binomial can be, so an entry the routine forgets fails the test for
    // at least 1. The table fits the requested n even when the call must refuse it, and a negative
    // n still gets one row.
    std::vector<std::vector<int32_t>> table(
        static_cast<size_t>(std::max(n, 0) + 1),
        std::vector<int32_t>(static_cast<size_t>(std::max(n, 0) + 1), -7));
    std::vector<int32_t*> rows;
    for (auto& r : table)
        rows.push_back(r.data());
    vkfuzz::Reset();
    const int16_t ps = M_pastri(rows.data(), n);
    vkfuzz::CheckStatus(ps);
    if (n < 0)
        ExpectError(ps, ERR_INPUT);
    if (n > vk::nurbs::kMaxBinomialRow)
        ExpectError(ps, ERR_DEGREE);
    if (ps == 0) {
        for (int32_t i = 0; i <= n; ++i) {
            int64_t sum = 0;
            for (int32_t k = 0; k <= i; ++k) {
                Expect(table[i][k] >= 1);
                sum += table[i][k];
                if (i > 0 && k > 0 && k < i) {
                    Expect(table[i][k] == table[i - 1][k - 1] + table[i - 1][k]);
                }
            }
            // Row 4 is 1, 4, 6, 4, 1 and adds up to 16. The sum is kept in 64 bits because 2^31,
            // the sum of row 31, no longer fits a signed 32-bit integer.
            Expect(table[i][0] == 1 && table[i][i] == 1 && sum == (int64_t{1} << i));
        }
    }
}

// Braced initialisers are evaluated from left to right, so the three coordinates take their input
// in a fixed order and a saved input replays the same way.
PointRec Point(vkfuzz::Input& in, bool hostile) {
    if (hostile)
        return {in.Real(-10, 10), in.Real(-10, 10), in.Real(-10, 10)};
    return {in.Finite(-10, 10), in.Finite(-10, 10), in.Finite(-10, 10)};
}

double Dot(PointRec a, PointRec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
PointRec Sub(PointRec a, PointRec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Length(PointRec a) {
    return std::sqrt(Dot(a, a));
}

// Checks intersections, projections, a reflection, a rotation and a change of frame on one set of
// random lines and planes. Geometric equations are demanded for finite input whose direction and
// normal are not too short.
void LinesPlanes(vkfuzz::Input& in, MemStackRec* stack) {
    const bool hostile = in.Byte() % 4 == 0;
    // The bounded flag is drawn from 0 to 2. Value 1 marks a segment, whose parameter t must stay
    // within 0 and 1.
    LineRec line{Point(in, hostile), Point(in, hostile), static_cast<int16_t>(in.Int(0, 2))};
    PlaneRec plane{Point(in, hostile), Point(in, hostile)};
    if (in.Byte() % 8 == 0)
        line.direction = {0, 0, 0};
    if (in.Byte() % 8 == 0)
        plane.normal = {0, 0, 0};
    const PointRec p = Point(in, hostile);
    const bool sane = !hostile && Length(line.direction) > 1e-3 && Length(plane.normal) > 1e-3;
    const double nLength = Length(plane.normal);

    PointRec point{};
    double t = 0.0;
    // Starts at -1, so a successful call that forgets to set the flag is caught.
    int16_t found = -1;
    vkfuzz::Reset();
    int16_t status = G_intlnp(line, plane, &point, &t, &found);
    vkfuzz::CheckStatus(status);
    if (status == 0)
        Expect(found == 0 || found == 1);
    if (status == 0 && found == 1 && sane) {
        // The normal need not have unit length, so dividing by its length turns the dot product
        // into a true distance from the plane.
        Expect(std::fabs(Dot(Sub(point, plane.point), plane.normal)) / nLength <=
               1e-9 * (Length(point) + 20));
        if (line.bounded == 1)
            Expect(t >= 0.0 && t <= 1.0);
    }

    PointRec foot{};
    vkfuzz::Reset();
    status = G_prjppl(plane, p, &foot);
    vkfuzz::CheckStatus(status);
    if (status == 0 && sane) {
        Expect(std::fabs(Dot(Sub(foot, plane.point), plane.normal)) / nLength <= 1e-9 * 40);
        double d = -1.0;
        vkfuzz::Reset();
        const int16_t ds = G_disppl(plane, p, &d);
        vkfuzz::CheckStatus(ds);
        // The reported distance must agree with the distance to the foot found by the separate
        // projection routine, and it must not carry a sign.
        if (ds == 0)
            Expect(d >= 0.0 && Close(d, Length(Sub(p, foot)), 40));
    }

    found = -1;
    vkfuzz::Reset();
    status = G_prjpln(line, p, &foot, &t, &found);
    vkfuzz::CheckStatus(status);
    if (status == 0 && found == 1 && sane) {
        Expect(std::fabs(Dot(Sub(p, foot), line.direction)) <=
               1e-9 * 40 * Length(line.direction) * 40);
        // The foot is the point of the line at t, on the segment for a bounded line.
        Expect(Close(foot.x, line.point.x + t * line.direction.x, 40) &&
               Close(foot.y, line.point.y + t * line.direction.y, 40) &&
               Close(foot.z, line.point.z + t * line.direction.z, 40));
        if (line.bounded == 1)
            Expect(t >= 0.0 && t <= 1.0);
    }

    LineRec other{Point(in, hostile), Point(in, hostile), static_cast<int16_t>(in.Int(0, 2))};
    PointRec mid{};
    double t1 = 0.0, t2 = 0.0;
    found = -1;
    vkfuzz::Reset();
    status = G_intlnl(line, other, &mid, &t1, &t2, &found);
    vkfuzz::CheckStatus(status);
    const PointRec d1 = line.direction, d2 = other.direction;
    const PointRec cross = {d1.y * d2.z - d1.z * d2.y, d1.z * d2.x - d1.x * d2.z,
                            d1.x * d2.y - d1.y * d2.x};
    // The length of the cross product over the two lengths is the sine of the angle between the
    // lines. Nearly parallel lines, below 1e-3, have no well-defined closest pair and are left
    // out.
    const bool apart = Length(cross) > 1e-3 * Length(d1) * Length(d2);
    // The parameter ranges are checked for hostile input too, because a reported result on a
    // segment must lie on it whatever the numbers were.
    if (status == 0 && found == 1) {
        if (line.bounded == 1)
            Expect(t1 >= 0.0 && t1 <= 1.0);
        if (other.bounded == 1)
            Expect(t2 >= 0.0 && t2 <= 1.0);
    }
    if (status == 0 && found == 1 && sane && Length(other.direction) > 1e-3 && apart) {
        const PointRec e1 = {line.point.x + t1 * line.direction.x,
                             line.point.y + t1 * line.direction.y,
                             line.point.z + t1 * line.direction.z};
        const PointRec e2 = {other.point.x + t2 * other.direction.x,
                             other.point.y + t2 * other.direction.y,
                             other.point.z + t2 * other.direction.z};
        // The closest points of two lines are joined by their common perpendicular, so the gap
        // must be at right angles to both directions. For lines that meet, the gap is close to
        // zero and passes as well.
        const PointRec gap = Sub(e1, e2);
        const double scale = (Length(e1) + Length(e2) + 1.0) * 1e-6;
        Expect(std::fabs(Dot(gap, line.direction)) <= scale * Length(line.direction) * 100);
        Expect(std::fabs(Dot(gap, other.direction)) <= scale * Length(other.direction) * 100);
    }

    // A reflection applied twice gives the point back.
    const double w = in.Byte() % 2 ? in.Finite(0.5, 2) : NONRATIONAL_MARK;
    const WeightedPointRec P = {p.x, p.y, p.z, w};
    WeightedPointRec once{}, twice{};
    vkfuzz::Reset();
    status = G_reflcp(P, plane, &once);
    vkfuzz::CheckStatus(status);
    if (status == 0) {
        vkfuzz::Reset();
        const int16_t again = G_reflcp(once, plane, &twice);
        vkfuzz::CheckStatus(again);
        if (again == 0 && sane) {
            // The weight must come back exactly, marker or not, while the coordinates may carry
            // rounding.
            Expect(twice.w == w && Close(twice.x, P.x, 100) && Close(twice.y, P.y, 100) &&
                   Close(twice.z, P.z, 100));
        }
    }

    // A rotation keeps the points of its axis and the distances.
    MatrixRec M;
    M_inirma(&M);
    const double angle = hostile ? in.Real(-720, 720) : in.Finite(-720, 720);
    vkfuzz::Reset();
    status = G_tragnr(line.point, line.direction, angle, &M, stack);
    vkfuzz::CheckStatus(status);
    if (status == 0 && sane) {
        PointRec axisImage{}, pImage{};
        A_trapoi(line.point, &M, &axisImage);
        A_trapoi(p, &M, &pImage);
        Expect(Close(axisImage.x, line.point.x, 100) && Close(axisImage.y, line.point.y, 100) &&
               Close(axisImage.z, line.point.z, 100));
        // Measured from the fixed axis point, so a matrix that also scales or shears is caught
        // where it changes the distance of p.
        Expect(Close(Length(Sub(pImage, axisImage)), Length(Sub(p, line.point)), 100));
    }
    MatrixRec F;
    M_inirma(&F);
    // One run in four supplies an output that is already made, between 1 x 1 and 5 x 5, so it can
    // be smaller than the 4 x 4 transformation needs.
    if (in.Byte() % 4 == 0) {
        if (M_getrma(&F, in.Int(0, 4), in.Int(0, 4), MAT_FULL, 1, stack) != 0)
            return;
    }
    const PointRec o2 = Point(in, hostile);
    vkfuzz::Reset();
    // The target axes are the source axes turned a quarter turn about z: x goes to (0, 1, 0) and y
    // to (-1, 0, 0). Both frames are right-handed with unit axes, and the origin line.point must
    // land on o2.
    status = G_traort(line.point, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, o2, {0, 1, 0}, {-1, 0, 0},
                      {0, 0, 1}, &F, stack);
    vkfuzz::CheckStatus(status);
    if (status == 0 && !hostile) {
        PointRec image{};
        A_trapoi(line.point, &F, &image);
        Expect(Close(image.x, o2.x, 40) && Close(image.y, o2.y, 40) && Close(image.z, o2.z, 40));
    }
}

// Runs boxes, extents, the least-squares plane and the smallest rectangle over one cloud of up to
// 25 points, including planar, collinear and coincident clouds.
void Extents(vkfuzz::Input& in) {
    const int32_t n = in.Int(-2, 24);
    const bool hostile = in.Byte() % 4 == 0;
    // A negative n still gets one point, so the pointer passed on is valid and the refusal has to
    // come from the count.
    std::vector<PointRec> points(static_cast<size_t>(std::max(n, 0) + 1));
    const int shape = in.Byte() % 4;
    for (PointRec& q : points) {
        q = Point(in, hostile);
        if (shape == 1)
            q.z = 0.5 * q.x - q.y;  // planar cloud
        if (shape == 2)
            q = points[0];  // all one point
        if (shape == 3)
            q.y = q.z = q.x;  // collinear
    }
    PointListRec list{n, points.data()};
    BoxRec box{};
    vkfuzz::Reset();
    int16_t status = G_polbox(list, &box);
    vkfuzz::CheckStatus(status);
    if (n < 0)
        ExpectError(status, ERR_INPUT);
    if (status == 0 && !hostile) {
        for (int32_t i = 0; i <= n; ++i) {
            Expect(points[i].x >= box.xmin && points[i].x <= box.xmax && points[i].y >= box.ymin &&
                   points[i].y <= box.ymax && points[i].z >= box.zmin && points[i].z <= box.zmax);
        }
        double d = -1.0;
        // The diagonal is returned and also stored through the argument, and both must be the same
        // number.
        Expect(G_boxdia(box, &d) == d && d >= 0.0);
        double e = -1.0;
        // The extent of the points must equal the diagonal of their box exactly, with no
        // tolerance.
        Expect(G_po1ext(points.data(), n, &e) == e && e == d);
    }
    std::vector<PointRec*> rows;
    const int32_t lastV = n < 0 ? n : in.Int(0, n);
    // Cuts the list into whole rows and leaves any rest unused. With n = 10 and lastV = 3, the 11
    // points give rows starting at 0 and 4, and the last 3 are left out.
    for (int32_t i = 0; lastV >= 0 && (i + 1) * (lastV + 1) <= n + 1; ++i)
        rows.push_back(&points[i * (lastV + 1)]);
    // With no rows the last row index becomes -1 and the row pointer is null, so the empty net is
    // tried as well.
    PointNetRec net{static_cast<int32_t>(rows.size()) - 1, lastV,
                    rows.empty() ? nullptr : rows.data()};
    vkfuzz::Reset();
    status = G_netbox(net, &box);
    vkfuzz::CheckStatus(status);

    PointRec centroid{}, normal{};
    double mean = -1.0, largest = -1.0;
    vkfuzz::Reset();
    status = G_lsqdpl(points.data(), n, &centroid, &normal, &mean, &largest);
    vkfuzz::CheckStatus(status);
    // A negative count is a division error for the plane and the rectangle, whereas the box above
    // reports an input error.
    if (n < 0)
        ExpectError(status, ERR_DIVISION);
    if (status == 0 && !hostile) {
        Expect(std::fabs(Length(normal) - 1.0) <= 1e-9);
        // A mean cannot exceed the largest value, but the two are computed separately, so a small
        // relative slack absorbs rounding.
        Expect(mean >= 0.0 && largest >= mean * (1 - 1e-12));
        for (int32_t i = 0; i <= n; ++i) {
            Expect(std::fabs(Dot(Sub(points[i], centroid), normal)) <= largest + 1e-9 * 40);
        }
    }

    PointRec c[4];
    double angle = 0.0;
    const double tolFactor = hostile ? in.Real(-1, 1) : in.Finite(1e-6, 1e-2);
    vkfuzz::Reset();
    status = G_poirct(points.data(), n, static_cast<int16_t>(in.Int(0, 2)), tolFactor, &c[0], &c[1],
                      &c[2], &c[3], &angle);
    vkfuzz::CheckStatus(status);
    if (n < 0)
        ExpectError(status, ERR_DIVISION);
    if (status == 0 && !hostile) {
        // Every point lies in the rectangle (seen in its own axes), whose area is at most the
        // axis-aligned box's.
        const PointRec u = Sub(c[1], c[0]);
        // Corners 1 and 3 are both neighbours of corner 0, so u and v are adjacent sides. They
        // must be perpendicular.
        const PointRec v = Sub(c[3], c[0]);
        const double lu = Length(u), lv = Length(v);
        Expect(std::fabs(Dot(u, v)) <= 1e-9 * (lu * lv + 1.0));
        double xmin = points[0].x, xmax = xmin, ymin = points[0].y, ymax = ymin;
        for (int32_t i = 0; i <= n; ++i) {
            xmin = std::min(xmin, points[i].x);
            xmax = std::max(xmax, points[i].x);
            ymin = std::min(ymin, points[i].y);
            ymax = std::max(ymax, points[i].y);
            // The rectangle is fitted in the xy plane, so z is dropped before the point is
            // measured from corner 0.
            PointRec q = Sub({points[i].x, points[i].y, 0.0}, c[0]);
            const double su = Dot(q, u), sv = Dot(q, v);
            // The dot product with an unscaled side runs from 0 at corner 0 to the squared length
            // at the far end. For a side of length 2 a point halfway along gives 2, inside 0 to 4.
            // No division is needed, so a side of length zero also works.
            Expect(su >= -1e-9 * (lu * 40 + 1) && su <= lu * lu + 1e-9 * (lu * 40 + 1));
            Expect(sv >= -1e-9 * (lv * 40 + 1) && sv <= lv * lv + 1e-9 * (lv * 40 + 1));
        }
        // The axis-aligned box is itself a rectangle around the points, so the smallest one cannot
        // have a larger area. The added 1e-9 covers clouds whose area is zero.
        Expect(lu * lv <= (xmax - xmin) * (ymax - ymin) * (1 + 1e-9) + 1e-9);
    }
    // Outside a call the objective has no points.
    Expect(G_poirct_area(in.Real(-90, 90)) == 0.0);
}

}  // namespace

// Entry point that libFuzzer calls for each input. The bytes drive a short program: each step
// picks a slot and an operation, and the slots carry their records from step to step, so products
// and solvers work on what earlier steps built, reused or transposed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    N_inurbs(&stack);
    Slot slots[kSlots];
    for (Slot& s : slots) {
        s.rec.type = MAT_FULL;
        M_inirma(&s.rec);
    }
    int steps = 0;
    // Stops when the input is used up or after the step limit, whichever comes first.
    while (!in.Empty() && steps++ < kMaxSteps) {
        Slot& slot = slots[in.Int(0, kSlots - 1)];
        // Reshaping and the solvers have two of the nine values each, so they are drawn more
        // often. The slots start out unmade and need a reshape before the other matrix steps have
        // elements to work on.
        switch (in.Byte() % 9) {
            case 0:
            case 1:
                Records(in, slot, &stack);
                break;
            case 2:
                Products(in, slots, &stack);
                break;
            case 3:
                PointMaps(in, slot);
                break;
            case 4:
                Projective(in, &stack);
                break;
            case 5:
            case 6:
                Solvers(in, slot, &stack);
                break;
            case 7:
                Scalars(in);
                LinesPlanes(in, &stack);
                break;
            default:
                Extents(in);
                break;
        }
    }
    // The slots' rows live on this stack, so it is closed after the last step and no slot is
    // touched afterwards.
    N_enurbs(&stack);
    return 0;
}
