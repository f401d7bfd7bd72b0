// Matrix records: life cycle, capacity, products, transposes and point maps.
#include "nurbs/core/matrix.h"
#include "nurbs/core/matrix_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory_internal.h"
#include "tests/nurbs/core/matrix_support.h"

namespace vk::nurbs::test {
namespace {

using MatrixTest = StackTest;

// Band doubles as the mark that M_isrman reads: band 0 gives 1, a positive band gives 0. B shows
// that storage alone does not decide it, since M_getrma fills B with band 0 and M_isrman still
// answers 1. A caller who wants a later M_rmachk to reuse a record must therefore give it a
// positive band, even for full and triangular types.
TEST_F(MatrixTest, LifeCycleMarksRecordsMadeOnlyWithPositiveBand) {
    MatrixRec A;
    A.type = MAT_UPPER;
    M_inirma(&A);
    EXPECT_EQ(A.lastRow, -1);
    EXPECT_EQ(A.lastCol, -1);
    EXPECT_EQ(A.rows, nullptr);
    EXPECT_EQ(A.band, 0);
    EXPECT_EQ(A.type, MAT_UPPER);  // the type survives emptying
    EXPECT_EQ(M_isrman(&A), 1);

    ASSERT_EQ(M_getrma(&A, 2, 2, MAT_FULL, 2, &stack), 0);
    EXPECT_EQ(M_isrman(&A), 0);
    MatrixRec B;
    ASSERT_EQ(M_getrma(&B, 2, 2, MAT_FULL, 0, &stack), 0);
    EXPECT_EQ(M_isrman(&B), 1);

    int32_t lastRow = 0, lastCol = 0, type = 0, band = 0;
    double** rows = nullptr;
    // M_makrma only sets fields, so B now shares A's row table and the rows M_getrma gave B can no
    // longer be reached through it. The shape 1 by 2 with band 7 need not agree with the storage;
    // it is chosen so that each value read back by M_rmabre differs from what B held before.
    M_makrma(&B, 1, 2, A.rows, MAT_LOWER, 7);
    M_rmabre(&B, &lastRow, &lastCol, &rows, &type, &band);
    EXPECT_EQ(lastRow, 1);
    EXPECT_EQ(lastCol, 2);
    EXPECT_EQ(rows, A.rows);
    EXPECT_EQ(type, MAT_LOWER);
    EXPECT_EQ(band, 7);
    M_rmaind(&A, &lastRow, &lastCol);
    EXPECT_EQ(lastRow, 2);
    EXPECT_EQ(lastCol, 2);
    double** table = nullptr;
    // The row table comes back twice, as the return value and through the pointer argument, and
    // both must agree.
    EXPECT_EQ(M_rmarmp(&A, &table), A.rows);
    EXPECT_EQ(table, A.rows);
}

TEST_F(MatrixTest, GetRejectsShapesWithoutStorage) {
    struct Case {
        int32_t lastRow, lastCol, type, band;
    };
    // Each case breaks one rule: a negative last row, a negative last column, a band type without
    // a width, and a type value that is not accepted. Band 0 is refused for MAT_BAND because the
    // width decides the row length there, while the life cycle test shows that MAT_FULL takes it.
    for (const Case& c : {Case{-1, 2, MAT_FULL, 1}, Case{2, -1, MAT_FULL, 1},
                          Case{2, 2, MAT_BAND, 0}, Case{2, 2, 7, 1}}) {
        MatrixRec A;
        M_inirma(&A);
        // Every case expects the same code and name, so without clearing, the error left by one
        // case would satisfy the check of the next.
        E_clrerr();
        EXPECT_EQ(M_getrma(&A, c.lastRow, c.lastCol, c.type, c.band, &stack), 1);
        ExpectError(ERR_INPUT, "M_GETRMA");
        EXPECT_EQ(A.rows, nullptr);
    }
}

TEST_F(MatrixTest, FailedAllocationLeavesTheRecordUntouched) {
    MatrixRec A;
    M_inirma(&A);
    // The next heap request is refused. The setting is put back to 0 straight after the call so
    // that it cannot reach later allocations.
    FailHeapRequest(1);
    EXPECT_EQ(M_getrma(&A, 3, 3, MAT_FULL, 3, &stack), 1);
    FailHeapRequest(0);
    EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
    EXPECT_EQ(A.rows, nullptr);
    EXPECT_EQ(A.lastRow, -1);
    FailHeapRequest(1);
    // An emptied record counts as not made, so M_rmachk goes on to allocate and meets the refused
    // request. The record must stay unmade, or a later call would take it for usable storage.
    EXPECT_EQ(M_rmachk(&A, 3, 3, MAT_FULL, 3, "CALLER", &stack), 1);
    FailHeapRequest(0);
    EXPECT_EQ(M_isrman(&A), 1);
}

TEST_F(MatrixTest, BandStorageKeepsTheDiagonalInTheMiddle) {
    MatrixRec A;
    ASSERT_EQ(M_getrma(&A, 9, 9, MAT_BAND, 5, &stack), 0);
    EXPECT_EQ(A.rows[1] - A.rows[0], 5);  // 10 rows of 5 doubles
    // Place k of row i holds column i - h + k, with h = band / 2. Here h is 2, so in row 4 place 4
    // is column 6 and place 0 is column 2. Column 7 would need place 5, which the row does not
    // have, so MatrixElement must answer 0 without reading storage.
    A.rows[4][4] = 46.0;
    A.rows[4][0] = 42.0;
    EXPECT_EQ(MatrixElement(A, 4, 6), 46.0);
    EXPECT_EQ(MatrixElement(A, 4, 2), 42.0);
    EXPECT_EQ(MatrixElement(A, 4, 7), 0.0);  // outside the band
}

TEST_F(MatrixTest, EvenBandWidthsGetRoomForBothHalves) {
    // Width 4 has half width 2: columns i - 2 .. i + 2 are five places.
    struct Case {
        int32_t band, places;
    };
    // The half width h is band / 2 rounded down, and columns i - h to i + h need 2h + 1 places.
    // Band 6 has h = 3 and needs 7, one more than its nominal width; band 3 has h = 1 and needs
    // exactly 3.
    for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{3, 3}, Case{4, 5}, Case{6, 7}}) {
        MatrixRec A;
        ASSERT_EQ(M_getrma(&A, 3, 3, MAT_BAND, c.band, &stack), 0);
        EXPECT_EQ(A.rows[1] - A.rows[0], c.places) << "band " << c.band;
        // Every stored element of the last row is writable (the sanitizer run checks it).
        for (int32_t j = std::max(0, 3 - c.band / 2); j <= 3; ++j) {
            BandElement(A, 3, j) = 1.0;
        }
        // The last place of the last row stands for column 3 + h, which lies outside the matrix
        // when h is positive. It must exist all the same, because rows have one common length and
        // the diagonal keeps the same place in each.
        A.rows[3][2 * (c.band / 2)] = 1.0;
    }
}

TEST_F(MatrixTest, CheckReusesMadeRecordsThatAreLargeEnough) {
    MatrixRec A;
    M_inirma(&A);
    ASSERT_EQ(M_rmachk(&A, 3, 3, MAT_FULL, 3, "CALLER", &stack), 0);  // allocates
    double** rows = A.rows;
    // Reuse rewrites shape, type and band but keeps the row table. The larger original size is
    // forgotten at this point, which is why the 4 x 4 request further down is refused although the
    // storage once held it.
    ASSERT_EQ(M_rmachk(&A, 2, 2, MAT_LOWER, 2, "CALLER", &stack), 0);
    EXPECT_EQ(A.rows, rows);
    EXPECT_EQ(A.lastRow, 2);
    EXPECT_EQ(A.lastCol, 2);
    EXPECT_EQ(A.type, MAT_LOWER);
    EXPECT_EQ(A.band, 2);
    // The recorded sizes are the capacity: 4 x 4 no longer fits after the redefinition.
    EXPECT_EQ(M_rmachk(&A, 3, 3, MAT_FULL, 3, "CALLER", &stack), 1);
    // The error carries the name passed in as an argument, so a failure is reported under the
    // calling routine and not under M_rmachk.
    ExpectError(ERR_STORAGE, "CALLER");
    EXPECT_EQ(A.lastRow, 2);
    // E_rmasto compares last indices with the recorded ones, both 2 here: (2, 1) fits, while (2,
    // 3) fails on the column alone.
    EXPECT_EQ(E_rmasto(&A, 2, 1, "DIRECT"), 0);
    EXPECT_EQ(E_rmasto(&A, 2, 3, "DIRECT"), 1);
    ExpectError(ERR_STORAGE, "DIRECT");
}

TEST_F(MatrixTest, CheckRefusesRowsNarrowerThanTheRequestedStorage) {
    // A band record has band-wide rows whatever its column count says.
    struct Case {
        int32_t presentType, presentBand, type, band;
        int16_t status;
    };
    // A full request needs lastCol + 1 = 10 places per row and a band request 2 * (band / 2) + 1.
    // The request fits when that is no more than the places the present rows have. Going from band
    // 5 to band 6 needs 7 places where there are 5, so it is refused; going from 7 to 5 leaves two
    // places over.
    const Case cases[] = {
        {MAT_BAND, 5, MAT_FULL, 9, 1},   // ten columns into rows of five
        {MAT_BAND, 5, MAT_BAND, 7, 1},   // a wider band
        {MAT_BAND, 5, MAT_BAND, 6, 1},   // an even width needing seven places
        {MAT_BAND, 7, MAT_BAND, 5, 0},   // a narrower band fits
        {MAT_BAND, 5, MAT_BAND, 4, 0},   // width 4 needs five places
        {MAT_FULL, 9, MAT_BAND, 9, 0},   // ten columns hold a band of nine
        {MAT_FULL, 9, MAT_BAND, 21, 1},  // but not one of twenty-one
    };
    for (const Case& c : cases) {
        MatrixRec A;
        ASSERT_EQ(M_getrma(&A, 9, 9, c.presentType, c.presentBand, &stack), 0);
        E_clrerr();
        EXPECT_EQ(M_rmachk(&A, 9, 9, c.type, c.band, "CALLER", &stack), c.status)
            << c.presentType << "/" << c.presentBand << " -> " << c.type << "/" << c.band;
        if (c.status != 0) {
            ExpectError(ERR_STORAGE, "CALLER");
        }
    }
}

// C = A B for every pair of full and triangular operands, against the dense product of the
// matrices the storage types define; a triangular C leaves its other triangle as it was.
TEST_F(MatrixTest, ProductsOfFullAndTriangularOperandsMatchDenseProducts) {
    std::mt19937 rng(7);
    const int32_t types[] = {MAT_FULL, MAT_LOWER, MAT_UPPER};
    for (int32_t ta : types) {
        for (int32_t tb : types) {
            // The triangular operands are filled with random numbers on both sides of the
            // diagonal. ToDense reads through MatrixElement, which takes the far triangle as 0, so
            // a product that used the stored numbers there would differ from the expected one.
            const MatrixRec A = Full(RandomMatrix(rng, 4, 4), ta);
            const MatrixRec B = Full(RandomMatrix(rng, 4, 4), tb);
            // The value 99 cannot come out of these products, whose entries are at most 4 in size,
            // so it shows which elements were left alone.
            MatrixRec C = Full(Dense(4, std::vector<double>(4, 99.0)));
            ASSERT_EQ(M_rmamul(&A, &B, &C, &stack), 0);
            const Dense expected = Multiply(ToDense(A), ToDense(B));
            // Two operands of the same triangular type give that type again; a lower with an
            // upper, or a triangle with a full matrix, gives a full result.
            const int32_t resultType = ta == tb ? ta : MAT_FULL;
            EXPECT_EQ(C.type, resultType);
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    const bool written = resultType == MAT_FULL ||
                                         (resultType == MAT_LOWER && j <= i) ||
                                         (resultType == MAT_UPPER && j >= i);
                    if (written) {
                        // The library may add the terms in another order than Multiply does, so
                        // the last bits may differ and exact equality would be too strict.
                        EXPECT_NEAR(C.rows[i][j], expected[i][j], 1e-14)
                            << ta << tb << " at " << i << ", " << j;
                    } else {
                        EXPECT_EQ(C.rows[i][j], 99.0);
                    }
                }
            }
        }
    }
}

TEST_F(MatrixTest, ProductsOfTriangularOperandsThatAreNotSquareStayInside) {
    std::mt19937 rng(11);
    struct Case {
        int rowsA, colsA, typeA, colsB, typeB;
    };
    // The summation index has to stop at the shared dimension as well as at the diagonals. With a
    // 5 x 2 lower A and a 2 x 4 upper B, element (4, 3) sums k = 0 and 1 only, although the
    // diagonals alone would allow k up to 3. In the last case rows 2 and 3 of the upper A lie
    // wholly below its diagonal, so those rows of C must be written as zeros.
    const Case cases[] = {
        {5, 2, MAT_LOWER, 3, MAT_FULL},   // rows of A beyond its columns
        {2, 5, MAT_FULL, 3, MAT_UPPER},   // columns of B beyond its rows
        {5, 2, MAT_LOWER, 4, MAT_UPPER},  // both
        {4, 2, MAT_UPPER, 2, MAT_LOWER},
    };
    for (const Case& c : cases) {
        const MatrixRec A = Full(RandomMatrix(rng, c.rowsA, c.colsA), c.typeA);
        const MatrixRec B = Full(RandomMatrix(rng, c.colsA, c.colsB), c.typeB);
        MatrixRec C;
        M_inirma(&C);
        ASSERT_EQ(M_rmamul(&A, &B, &C, &stack), 0);
        const Dense expected = Multiply(ToDense(A), ToDense(B));
        for (int i = 0; i < c.rowsA; ++i) {
            for (int j = 0; j < c.colsB; ++j) {
                EXPECT_NEAR(C.rows[i][j], expected[i][j], 1e-14);
            }
        }
    }
}

TEST_F(MatrixTest, ProductRefusesMismatchedBandAndAliasedOperands) {
    const MatrixRec A = Full({{1, 2, 3}, {4, 5, 6}});
    MatrixRec C;
    M_inirma(&C);
    // A is 2 x 3, so multiplying it by itself sets three columns against two rows.
    EXPECT_EQ(M_rmamul(&A, &A, &C, &stack), 1);
    ExpectError(ERR_INDEX, "M_RMAMUL");

    // The shapes agree here, so the band type of the first operand is the only ground for refusal.
    const MatrixRec band = Band({{1, 0}, {0, 1}}, 1);
    const MatrixRec square = Full({{1, 2}, {3, 4}});
    EXPECT_EQ(M_rmamul(&band, &square, &C, &stack), 1);
    ExpectError(ERR_INPUT, "M_RMAMUL");

    // Copying the record copies the row pointer, so the output shares storage with both operands,
    // and writing C would overwrite elements still to be read.
    MatrixRec same = square;
    // The band case left the same code and name behind; clearing makes sure the error checked
    // below is a new one.
    E_clrerr();
    EXPECT_EQ(M_rmamul(&same, &square, &same, &stack), 1);
    ExpectError(ERR_INPUT, "M_RMAMUL");
}

TEST_F(MatrixTest, TransposeInPlaceAndSeparately) {
    // A full matrix in place gets fresh storage of the transposed shape.
    MatrixRec A = Full({{1, 2, 3}, {4, 5, 6}});
    double** old = A.rows;
    ASSERT_EQ(M_rmatrp(&A, &A, &stack, &stack), 0);
    // A 2 x 3 matrix has a table of two row pointers and its transpose needs three, so the old
    // storage cannot serve even though both hold six elements.
    EXPECT_NE(A.rows, old);
    EXPECT_EQ(A.lastRow, 2);
    EXPECT_EQ(A.lastCol, 1);
    EXPECT_EQ(ToDense(A), (Dense{{1, 4}, {2, 5}, {3, 6}}));

    // A square triangle is mirrored in its own storage and changes sides.
    MatrixRec L = Full({{1, 0, 0}, {2, 3, 0}, {4, 5, 6}}, MAT_LOWER);
    old = L.rows;
    ASSERT_EQ(M_rmatrp(&L, &L, &stack, &stack), 0);
    EXPECT_EQ(L.rows, old);
    EXPECT_EQ(L.type, MAT_UPPER);
    EXPECT_EQ(ToDense(L), (Dense{{1, 2, 4}, {0, 3, 5}, {0, 0, 6}}));

    // Separate outputs for every storage type, square and not.
    std::mt19937 rng(3);
    struct Case {
        int rows, cols, type;
    };
    for (const Case& c : {Case{3, 5, MAT_FULL}, Case{5, 3, MAT_LOWER}, Case{3, 5, MAT_LOWER},
                          Case{5, 3, MAT_UPPER}, Case{3, 5, MAT_UPPER}, Case{4, 4, MAT_LOWER}}) {
        const MatrixRec S = Full(RandomMatrix(rng, c.rows, c.cols), c.type);
        MatrixRec T;
        M_inirma(&T);
        ASSERT_EQ(M_rmatrp(const_cast<MatrixRec*>(&S), &T, &stack, &stack), 0);
        const Dense s = ToDense(S);
        const Dense t = ToDense(T);
        // This stops the test before t[j] is indexed if the transpose has the wrong number of
        // rows.
        ASSERT_EQ(t.size(), static_cast<size_t>(c.cols));
        for (int i = 0; i < c.rows; ++i) {
            for (int j = 0; j < c.cols; ++j) {
                EXPECT_EQ(t[j][i], s[i][j]) << c.type << " " << c.rows << "x" << c.cols;
            }
        }
    }
}

TEST_F(MatrixTest, TransposeOfABandMatrix) {
    std::mt19937 rng(5);
    for (int32_t band : {1, 3, 5, 4}) {
        // The half width matches the one Band uses, so the table is 0 wherever Band checks for it.
        // Band 4 gives half width 2, the same as band 5.
        const Dense d = RandomMatrix(rng, 6, 6, 0.0, band / 2);
        MatrixRec A = Band(d, band);
        MatrixRec T;
        M_inirma(&T);
        // The separate transpose comes first because the next call replaces the contents of A.
        // Both results are compared with d, which neither call touches.
        ASSERT_EQ(M_rmatrp(&A, &T, &stack, &stack), 0);
        EXPECT_EQ(T.type, MAT_BAND);
        ASSERT_EQ(M_rmatrp(&A, &A, &stack, &stack), 0);  // in place: fresh band storage
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) {
                EXPECT_EQ(MatrixElement(T, i, j), d[j][i]);
                EXPECT_EQ(MatrixElement(A, i, j), d[j][i]);
            }
        }
    }
    // A band wider than the matrix keeps its band-wide rows.
    MatrixRec small = Band({{1, 2}, {3, 4}}, 5);
    // With h = 2, element (0, 1) sits at place 3 of its row. Rows sized by the two columns would
    // be too short for it.
    ASSERT_EQ(M_rmatrp(&small, &small, &stack, &stack), 0);
    EXPECT_EQ(ToDense(small), (Dense{{1, 3}, {2, 4}}));

    MatrixRec T;
    M_inirma(&T);
    MatrixRec empty;
    M_inirma(&empty);
    // M_inirma leaves the type as it was, so a valid one is set here and the last indices of -1
    // remain as the reason for refusal.
    empty.type = MAT_FULL;
    EXPECT_EQ(M_rmatrp(&empty, &T, &stack, &stack), 1);
    ExpectError(ERR_INPUT, "M_RMATRP");
    MatrixRec tooSmall = Full({{0, 0}, {0, 0}});
    const MatrixRec wide = Full({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(M_rmatrp(const_cast<MatrixRec*>(&wide), &tooSmall, &stack, &stack), 1);
    ExpectError(ERR_STORAGE, "M_RMATRP");
}

// A band record that is not square (made by M_getrma, which takes any shape) has lastCol + 1
// columns: its transpose has that many rows, and its product takes that many points. Both stay
// inside them (six rows of one column here, band 1 and band 3).
TEST_F(MatrixTest, BandRecordsThatAreNotSquareStayWithinTheirColumns) {
    for (int32_t band : {1, 3}) {
        SCOPED_TRACE(band);
        const int32_t h = band / 2;
        MatrixRec A;
        ASSERT_EQ(M_getrma(&A, 5, 0, MAT_BAND, band, &stack), 0);
        for (int32_t i = 0; i <= 5; ++i) {
            for (int32_t k = 0; k <= 2 * h; ++k) {
                // Every place gets its own nonzero value, including places that stand for columns
                // the matrix lacks. With band 3, column 0 is place 1 of row 0, holding 2, and
                // place 0 of row 1, holding 11; any other value in a result betrays a read outside
                // the column.
                A.rows[i][k] = 10.0 * i + k + 1.0;
            }
        }
        for (bool inPlace : {false, true}) {
            // The copy shares A's rows, and A is read again for the comparison and in the second
            // pass. The in-place transpose must therefore give the copy other storage and leave
            // these rows intact.
            MatrixRec copy = A;
            MatrixRec separate;
            M_inirma(&separate);
            MatrixRec* T = inPlace ? &copy : &separate;
            ASSERT_EQ(M_rmatrp(&copy, T, &stack, &stack), 0);
            EXPECT_EQ(T->lastRow, 0);
            EXPECT_EQ(T->lastCol, 5);
            for (int32_t i = 0; i <= 5; ++i) {
                EXPECT_EQ(MatrixElement(*T, 0, i), MatrixElement(A, i, 0)) << i;
            }
        }
        // One point for the one column; rows below the band give the zero point.
        const PointRec in[1] = {{1.0, -2.0, 0.5}};
        PointRec out[6];
        ASSERT_EQ(M_rmapoi(&A, in, out), 0);
        const WeightedPointRec cin[1] = {{2.0, -4.0, 1.0, 2.0}};
        WeightedPointRec cout[6];
        ASSERT_EQ(M_rmacpt(&A, cin, cout), 0);
        for (int32_t i = 0; i <= 5; ++i) {
            const double e = MatrixElement(A, i, 0);
            // With band 3 the rows from 2 on have no element in column 0, so e is 0 there. The
            // output array starts uninitialised, so those points must be written as zeros and not
            // skipped.
            EXPECT_EQ(out[i].x, e * in[0].x) << i;
            EXPECT_EQ(out[i].y, e * in[0].y) << i;
            EXPECT_EQ(cout[i].w, e * cin[0].w) << i;
        }
    }
}

TEST_F(MatrixTest, MatrixTimesPointsForEveryStorageType) {
    std::mt19937 rng(9);
    const PointRec in[4] = {{1, 2, 3}, {-1, 0.5, 2}, {0, 0, 1}, {4, -2, 0.25}};
    struct Case {
        int32_t type, band;
    };
    for (const Case& c : {Case{MAT_FULL, 0}, Case{MAT_LOWER, 0}, Case{MAT_UPPER, 0},
                          Case{MAT_BAND, 3}, Case{MAT_BAND, 1}}) {
        const Dense d = RandomMatrix(rng, 4, 4, 0.0, c.type == MAT_BAND ? c.band / 2 : -1);
        const MatrixRec A = c.type == MAT_BAND ? Band(d, c.band) : Full(d, c.type);
        const Dense m = ToDense(A);
        PointRec out[4];
        ASSERT_EQ(M_rmapoi(&A, in, out), 0);
        WeightedPointRec cin[4];
        WeightedPointRec cout[4];
        for (int j = 0; j < 4; ++j) {
            // The same points in homogeneous form with weight 2. The product works on the four
            // numbers alike without dividing, so x, y and z come out doubled and w is twice the
            // row sum of the matrix.
            cin[j] = {2 * in[j].x, 2 * in[j].y, 2 * in[j].z, 2.0};
        }
        ASSERT_EQ(M_rmacpt(&A, cin, cout), 0);
        for (int i = 0; i < 4; ++i) {
            double x = 0, y = 0, z = 0, w = 0;
            for (int j = 0; j < 4; ++j) {
                x += m[i][j] * in[j].x;
                y += m[i][j] * in[j].y;
                z += m[i][j] * in[j].z;
                w += m[i][j] * 2.0;
            }
            EXPECT_NEAR(out[i].x, x, 1e-14);
            EXPECT_NEAR(out[i].y, y, 1e-14);
            EXPECT_NEAR(out[i].z, z, 1e-14);
            EXPECT_NEAR(cout[i].x, 2 * x, 1e-14);
            EXPECT_NEAR(cout[i].w, w, 1e-14);
        }
    }
}

TEST_F(MatrixTest, ControlPointProductsKeepMarkers) {
    const MatrixRec I = Full({{1, 0}, {0, 1}});
    const WeightedPointRec in[2] = {{1, 2, PLANAR_MARK, NONRATIONAL_MARK},
                                    {3, 4, PLANAR_MARK, NONRATIONAL_MARK}};
    WeightedPointRec out[2];
    ASSERT_EQ(M_rmacpt(&I, in, out), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].x, in[i].x);
        EXPECT_EQ(out[i].y, in[i].y);
        // The two marks stand in for a coordinate and a weight, so they are compared exactly, with
        // no tolerance.
        EXPECT_EQ(out[i].z, PLANAR_MARK);
        EXPECT_EQ(out[i].w, NONRATIONAL_MARK);
    }
    PointRec p[2] = {{1, 2, 3}, {4, 5, 6}};
    PointRec q[2];
    ASSERT_EQ(M_rmapoi(&I, p, q), 0);
    EXPECT_EQ(q[1].z, 6.0);
}

TEST_F(MatrixTest, ProjectiveMapsOfSinglePoints) {
    // Translation by (1, 2, 3) and a homogeneous factor of 2.
    const MatrixRec M = Full({{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 2}});
    PointRec E;
    // The point (1, 1, 1) maps to (2, 3, 4) with homogeneous factor 2, and dividing gives (1, 1.5,
    // 2).
    A_trapoi(PointRec{1, 1, 1}, &M, &E);
    EXPECT_DOUBLE_EQ(E.x, 1.0);
    EXPECT_DOUBLE_EQ(E.y, 1.5);
    EXPECT_DOUBLE_EQ(E.z, 2.0);

    WeightedPointRec out;
    // The weight is divided out first, the map gives (1, 1.5, 2) as above, and the result is
    // multiplied by the old weight to (2, 3, 4). The weight stays 2; the factor of the matrix does
    // not go into it.
    A_tracpt(WeightedPointRec{2, 2, 2, 2}, &M, &out);  // rational (1, 1, 1), weight 2
    EXPECT_DOUBLE_EQ(out.x, 2.0);
    EXPECT_DOUBLE_EQ(out.y, 3.0);
    EXPECT_DOUBLE_EQ(out.z, 4.0);
    EXPECT_EQ(out.w, 2.0);
    // Without a weight the coordinates are used as they are, and the mark passes through in place
    // of a weight.
    A_tracpt(WeightedPointRec{1, 1, 1, NONRATIONAL_MARK}, &M, &out);
    EXPECT_DOUBLE_EQ(out.z, 2.0);
    EXPECT_EQ(out.w, NONRATIONAL_MARK);

    // A planar point never reads the third row or column.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Arithmetic with a NaN gives NaN, so using any of these elements would make the comparisons
    // below fail.
    MatrixRec P = Full({{0, -1, nan, 5}, {1, 0, nan, 0}, {nan, nan, nan, nan}, {0, 0, nan, 1}});
    // The map gives x = 0 * 1 - 1 * 2 + 5 = 3 and y = 1 with factor 1; multiplying by weight 2
    // gives 6 and 2.
    A_tracpt(WeightedPointRec{2, 4, PLANAR_MARK, 2}, &P, &out);  // Euclidean (1, 2)
    EXPECT_DOUBLE_EQ(out.x, 2.0 * 3.0);
    EXPECT_DOUBLE_EQ(out.y, 2.0 * 1.0);
    EXPECT_EQ(out.z, PLANAR_MARK);
    EXPECT_EQ(out.w, 2.0);

    // A record too small for a 4 x 4 matrix writes nothing.
    const MatrixRec small = Full({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The sevens show whether a refused call wrote to its output. These functions are checked
    // through the error record, so a caller has to look there to notice the refusal.
    out = {7, 7, 7, 7};
    A_tracpt(WeightedPointRec{1, 1, 1, 1}, &small, &out);
    EXPECT_EQ(out.x, 7.0);
    ExpectError(ERR_INPUT, "A_TRACPT");
    E = {7, 7, 7};
    A_trapoi(PointRec{1, 1, 1}, &small, &E);
    EXPECT_EQ(E.x, 7.0);
    ExpectError(ERR_INPUT, "A_TRAPOI");
}

}  // namespace
}  // namespace vk::nurbs::test
