/*
 * Tests a single-precision matrix whose size is set at run time, covering arithmetic, storage
 * reuse, size errors, singular value decomposition and solving. Inputs are written row by row
 * through the raw data pointer, and results go through a comparison that checks the size before
 * the elements. A tolerance of 0 demands equal values and is used where small integers or binary
 * fractions make float results exact; decomposition results get a small tolerance instead.
 */
#include "maths/MatrixNxM.h"

#include "MathsTestSupport.h"
#include "support/FatalRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace velk::maths {
namespace {

// The list is in row order and must not hold more than rows * cols values, since nothing stops the
// write pointer at the end of the storage.
MatrixNxM Make(unsigned rows, int cols, std::initializer_list<float> values)
{
    MatrixNxM m(rows, cols);
    float* out = m.GetData();
    for (float v : values) {
        *out++ = v;
    }
    return m;
}

// Deterministic, well spread values.
MatrixNxM Filled(unsigned rows, int cols, unsigned seed)
{
    MatrixNxM m(rows, cols);
    for (unsigned i = 0; i < rows * static_cast<unsigned>(cols); ++i) {
        // Adding 2 at each multiple of cols + 1 raises the main diagonal: with 6 columns, index 7
        // is element (1, 1). In tall matrices the pattern wraps, so index 42 is element (7, 0).
        m.GetData()[i] = static_cast<float>(std::sin(0.7 * (i + 1) * (seed + 1)) + ((i % (cols + 1)) == 0 ? 2.0 : 0.0));
    }
    return m;
}

::testing::AssertionResult NearNxM(const MatrixNxM& actual, const MatrixNxM& expected, float tolerance)
{
    // Sizes must agree first, because the loops below use the bounds of actual to index expected
    // as well.
    if (actual.GetRows() != expected.GetRows() || actual.GetCols() != expected.GetCols()) {
        return ::testing::AssertionFailure() << "size " << actual.GetRows() << "x" << actual.GetCols() << ", expected "
                                             << expected.GetRows() << "x" << expected.GetCols();
    }
    for (unsigned i = 0; i < actual.GetRows(); ++i) {
        for (int j = 0; j < actual.GetCols(); ++j) {
            if (!(std::fabs(actual[i][j] - expected[i][j]) <= tolerance)) {
                return ::testing::AssertionFailure()
                    << "element (" << i << ", " << j << ") is " << actual[i][j] << ", expected " << expected[i][j];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(MatrixNxM, EmptyMatrixHasNoStorageAndZeroNorm)
{
    const MatrixNxM empty(0, 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.Norm(), 0.0f);
    const MatrixNxM copy(empty);
    EXPECT_EQ(copy.GetRows(), 0u);
}

TEST(MatrixNxM, ConstructionZeroFillsAndIdentityStopsAtTheShorterSide)
{
    MatrixNxM m(2, 3);
    EXPECT_TRUE(NearNxM(m, Make(2, 3, { 0, 0, 0, 0, 0, 0 }), 0.0f));
    // A nonzero value off the diagonal shows that SetIdentity clears old contents as well as
    // writing the ones.
    m[0][2] = 5.0f;
    m.SetIdentity();
    EXPECT_TRUE(NearNxM(m, Make(2, 3, { 1, 0, 0, 0, 1, 0 }), 0.0f));
    m.SetZero();
    EXPECT_EQ(m.Norm(), 0.0f);
}

TEST(MatrixNxM, ProductChoosesItsSizeAndKeepsStorageWhenColumnsStay)
{
    MatrixNxM a = Make(3, 2, { 1, 2, 3, 4, 5, 6 });
    const MatrixNxM b = Make(2, 4, { 1, 0, -1, 2, 0, 1, 3, -2 });
    const MatrixNxM product = a * b;
    EXPECT_TRUE(NearNxM(product, Make(3, 4, { 1, 2, 5, -2, 3, 4, 9, -2, 5, 6, 13, -2 }), 0.0f));
    // The in-place product turns a from 3x2 into 3x4, so its 6 elements become 12 and the old
    // storage cannot hold the result.
    a *= b;
    EXPECT_TRUE(NearNxM(a, product, 0.0f));

    MatrixNxM square = Make(3, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    const float* storage = square.GetData();
    // The right factor swaps columns 0 and 1. Working in the same storage, the product must not
    // overwrite a row's values before they have been used: row (1, 2, 3) has to give (2, 1, 3).
    square *= Make(3, 3, { 0, 1, 0, 1, 0, 0, 0, 0, 1 });
    EXPECT_EQ(square.GetData(), storage);
    EXPECT_TRUE(NearNxM(square, Make(3, 3, { 2, 1, 3, 5, 4, 6, 8, 7, 9 }), 0.0f));
}

TEST(MatrixNxM, ProductSumsGroupsOfFourInSinglePrecision)
{
    // Within a group of four, 1e8 + 1 rounds to 1e8 in single precision; the fifth
    // product goes to the double accumulator on its own.
    const MatrixNxM row = Make(1, 5, { 1e8f, 1, -1e8f, 1, 1 });
    const MatrixNxM ones = Make(5, 1, { 1, 1, 1, 1, 1 });
    // Adding left to right, the group goes 1e8, 1e8, 0, 1, and the fifth product makes 2. Summing
    // everything in double would give 3, so this pins the rounding and not just the product.
    EXPECT_EQ((row * ones)[0][0], 2.0f);
}

TEST(MatrixNxM, MismatchedSizesAreReportedAndLeaveTheMatrixUnchanged)
{
    // The recorder has to exist before the first mismatched call, so that the reports are counted
    // and the test can carry on to the next one.
    velk::test::FatalRecorder recorder;
    testing::internal::CaptureStdout();
    MatrixNxM a = Make(2, 2, { 1, 2, 3, 4 });
    const MatrixNxM before(a);
    a += MatrixNxM(3, 2);
    a -= MatrixNxM(2, 3);
    a *= MatrixNxM(3, 3);
    const MatrixNxM solved = a.Solve(MatrixNxM(3, 1));
    const std::string printed = testing::internal::GetCapturedStdout();
    // One report for each of the four calls: +=, -=, *= and Solve.
    EXPECT_EQ(recorder.Count(), 4);
    EXPECT_EQ(recorder.Message(), "Dimensions are not consistent.");
    EXPECT_NE(printed.find("MatrixNxM.cpp("), std::string::npos) << printed;
    EXPECT_TRUE(NearNxM(a, before, 0.0f));
    // A rejected Solve still returns a zero matrix shaped like a solution: the columns of a by the
    // columns of the right side, here 2x1.
    EXPECT_TRUE(NearNxM(solved, MatrixNxM(2, 1), 0.0f));
}

TEST(MatrixNxM, AssignmentNeverWritesPastTheTargetStorage)
{
    MatrixNxM small(1, 1);
    const MatrixNxM large = Filled(20, 30, 1);
    // Growing from 1 element to 600 forces new storage.
    small = large;
    EXPECT_TRUE(NearNxM(small, large, 0.0f));

    MatrixNxM roomy(10, 10);
    const float* storage = roomy.GetData();
    roomy = Make(2, 3, { 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ(roomy.GetData(), storage);
    EXPECT_TRUE(NearNxM(roomy, Make(2, 3, { 1, 2, 3, 4, 5, 6 }), 0.0f));
    // Growing back within the original storage reuses it too.
    roomy = Filled(5, 20, 2);
    EXPECT_EQ(roomy.GetData(), storage);

    MatrixNxM reallocated(4, 4);
    reallocated.Allocate(2, 5);
    EXPECT_EQ(reallocated.GetRows(), 2u);
    EXPECT_EQ(reallocated.GetCols(), 5);
}

TEST(MatrixNxM, ElementWiseArithmeticAndTranspose)
{
    const MatrixNxM a = Make(2, 3, { 1, 2, 3, 4, 5, 6 });
    const MatrixNxM b = Make(2, 3, { 6, 5, 4, 3, 2, 1 });
    EXPECT_TRUE(NearNxM(a + b, Make(2, 3, { 7, 7, 7, 7, 7, 7 }), 0.0f));
    EXPECT_TRUE(NearNxM(a - b, Make(2, 3, { -5, -3, -1, 1, 3, 5 }), 0.0f));
    EXPECT_TRUE(NearNxM(a * 2.0f, Make(2, 3, { 2, 4, 6, 8, 10, 12 }), 0.0f));
    EXPECT_TRUE(NearNxM(a / 4.0f, Make(2, 3, { 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f }), 0.0f));
    EXPECT_TRUE(NearNxM(a.Transposed(), Make(3, 2, { 1, 4, 2, 5, 3, 6 }), 0.0f));
    // The norm is the root of the summed squares: 1 + 4 + 9 + 16 + 25 + 36 = 91.
    EXPECT_FLOAT_EQ(a.Norm(), std::sqrt(91.0f));
}

TEST(MatrixNxM, SVDOfADiagonalMatrixSortsTheSingularValues)
{
    const MatrixNxM a = Make(3, 3, { 1, 0, 0, 0, 3, 0, 0, 0, 2 });
    MatrixNxM U(3, 3), S(3, 3), V(3, 3);
    a.SVD(U, S, V);
    EXPECT_TRUE(NearNxM(S, Make(3, 3, { 3, 0, 0, 0, 2, 0, 0, 0, 1 }), 1e-6f));
    // Permutation matrices up to signs: U column k and V column k pick the same axis.
    const int axisOf[3] = { 1, 2, 0 };
    // The sorted values 3, 2, 1 came from axes 1, 2 and 0. Magnitudes are compared because
    // negating column k of both U and V leaves the product unchanged.
    for (int k = 0; k < 3; ++k) {
        for (unsigned i = 0; i < 3; ++i) {
            const float expected = static_cast<int>(i) == axisOf[k] ? 1.0f : 0.0f;
            EXPECT_NEAR(std::fabs(U[i][k]), expected, 1e-6f);
            EXPECT_NEAR(std::fabs(V[i][k]), expected, 1e-6f);
        }
    }
}

TEST(MatrixNxM, SVDReconstructsTallWideAndMissizedInputs)
{
    struct Case {
        unsigned rows;
        int cols;
    };
    for (const Case c : { Case { 30, 6 }, Case { 5, 5 }, Case { 3, 7 } }) {
        const MatrixNxM a = Filled(c.rows, c.cols, c.rows);
        // Wrongly sized outputs are resized, not overrun.
        MatrixNxM U(1, 1), S, V(2, 9);
        // Called here for its factors: the product check below needs S to hold the singular values
        // themselves, not their reciprocals.
        MatrixNxM::PseudoInverse(a, U, S, V);
        const int k = std::min<int>(static_cast<int>(c.rows), c.cols);
        // These are ASSERTs because the loop and the product below rely on the sizes. With k the
        // shorter side, a 3x7 input gives U 3x3, S 3x3 and V 7x3.
        ASSERT_EQ(U.GetRows(), c.rows);
        ASSERT_EQ(U.GetCols(), k);
        ASSERT_EQ(S.GetCols(), k);
        ASSERT_EQ(V.GetRows(), static_cast<unsigned>(c.cols));
        for (int i = 0; i + 1 < k; ++i) {
            EXPECT_GE(S[i][i], S[i + 1][i + 1]);
        }
        EXPECT_TRUE(NearNxM(U * S * V.Transposed(), a, 1e-4f)) << c.rows << "x" << c.cols;
    }
}

TEST(MatrixNxM, DegenerateInputsDecomposeWithoutTrapping)
{
    // The same three outputs serve each decomposition in this test, so they also have to change
    // size between calls.
    MatrixNxM U, S, V;
    MatrixNxM().SVD(U, S, V);
    EXPECT_EQ(S.GetRows(), 0u);
    // Zero equations in three unknowns still give a solution with one row per unknown.
    EXPECT_EQ(MatrixNxM(0, 3).Solve(MatrixNxM()).GetRows(), 3u);

    // A NaN from a degenerate pose must not hang the decomposition.
    MatrixNxM broken = Filled(12, 4, 3);
    broken[2][1] = std::nanf("");
    broken.SVD(U, S, V);
    // Just the size is checked, min(12, 4) = 4, since a NaN input leaves no meaningful values to
    // compare.
    EXPECT_EQ(S.GetRows(), 4u);

    MatrixNxM zero(4, 4);
    zero.SVD(U, S, V);
    EXPECT_EQ(S.Norm(), 0.0f);
    // With all singular values zero, Solve must not divide by them; a resulting NaN would fail
    // this comparison even at tolerance 0.
    EXPECT_TRUE(NearNxM(zero.Solve(MatrixNxM(4, 1)), MatrixNxM(4, 1), 0.0f));
}

TEST(MatrixNxM, SolveGivesTheLeastSquaresSolution)
{
    MatrixNxM identity(3, 3);
    identity.SetIdentity();
    const MatrixNxM b = Make(3, 1, { 1, -2, 3 });
    EXPECT_TRUE(NearNxM(identity.Solve(b), b, 1e-6f));

    const MatrixNxM a = Make(3, 3, { 2, 1, 0, 1, 3, 1, 0, 1, 4 });
    const MatrixNxM x = Make(3, 1, { 0.5f, -1, 2 });
    // The right side is built from a known x, here (0, -0.5, 7), so the solver has to recover that
    // x.
    EXPECT_TRUE(NearNxM(MatrixNxM::Solve(a, a * x), x, 1e-5f));

    // Overdetermined: the line through (0, 1), (1, 3), (2, 5) fitted exactly.
    const MatrixNxM design = Make(3, 2, { 1, 0, 1, 1, 1, 2 });
    const MatrixNxM fitted = design.Solve(Make(3, 1, { 1, 3, 5 }));
    EXPECT_TRUE(NearNxM(fitted, Make(2, 1, { 1, 2 }), 1e-5f));
}

} // namespace
} // namespace velk::maths
