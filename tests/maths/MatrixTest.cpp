/*
 * Pins down the conventions of the matrix classes and the bounding box with hand-worked numbers
 * and by comparing one route with another. Points are row vectors, so p * M takes the rows of M as
 * the images of the axes, translation sits in row 3, and the left matrix of a product acts first.
 * Matrix4x4 is built from translation, rotation and scale, then multiplied, inverted or read back;
 * Matrix4x4Gen covers the projective cases, where the last column matters. A tolerance of 0.0 asks
 * for an exact result, while the small ones leave room for rounding.
 */
#include "maths/AABBox.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include "MathsTestSupport.h"
#include "support/FatalRecorder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

namespace velk::maths {
namespace {

using test::Near;
using test::NearMatrix;
using test::SameRotation;

TEST(Matrix4x4, TranslationRotationScaleScalesThenRotatesThenTranslates)
{
    const Quaternion quarterZ(Real3::UnitZ, Pi / 2.0);
    const Matrix4x4 uniform(Real3(1, 0, 0), quarterZ, Real3(2, 2, 2));
    // Scaling gives (2, 0, 0), the quarter turn (0, 2, 0), and the translation then adds (1, 0,
    // 0).
    EXPECT_TRUE(Near(Real3(1, 0, 0) * uniform, Real3(1, 2, 0), 1e-12));

    // A non-uniform scale tells S R from R S: x is doubled before the turn.
    const Matrix4x4 stretched(Real3(0, 0, 5), quarterZ, Real3(2, 1, 1));
    // Turning before scaling would give (0, 1, 5), because the point would have left the x axis
    // before x is doubled.
    EXPECT_TRUE(Near(Real3(1, 0, 0) * stretched, Real3(0, 2, 5), 1e-12));
    EXPECT_TRUE(Near(Real3(0, 1, 0) * stretched, Real3(-1, 0, 5), 1e-12));

    // The named factory takes scale first and translation last, the reverse of the constructor.
    // Both are Real3, so swapped arguments would still compile.
    const Matrix4x4 named = Matrix4x4::FromScaleRotationTranslation(Real3(2, 1, 1), quarterZ, Real3(0, 0, 5));
    EXPECT_TRUE(NearMatrix(named, stretched, 4, 0.0));
}

TEST(Matrix4x4, ProductAppliesTheLeftOperandFirst)
{
    const Matrix4x4 a(Real3(1, 0, 0), Quaternion(Real3::UnitZ, Pi / 2.0), Real3(1, 1, 1));
    const Matrix4x4 b(Real3(0, 0, 3), Quaternion(Real3::UnitX, Pi / 2.0), Real3(1, 1, 1));
    const Real3 p(0.5, -2, 1);
    // Here a takes p to (3, 0.5, 1) and b takes that to (3, -1, 3.5). In the other order the point
    // ends at (2, 0.5, 1), so the second check fails if the operands are swapped.
    EXPECT_TRUE(Near(p * (a * b), (p * a) * b, 1e-12));
    EXPECT_FALSE(Near(p * (b * a), (p * a) * b, 1e-3));
}

TEST(Matrix4x4, AffineProductForcesTheLastColumn)
{
    const Matrix4x4 a(Real3(1, 2, 3), Real3(0.3, 0.2, 0.1).ToQuaternion(), Real3(1, 2, 1));
    const Matrix4x4 b(Real3(-1, 0, 4), Real3(-0.5, 0.1, 0.7).ToQuaternion(), Real3(3, 1, 1));
    Matrix4x4 full(a);
    full *= b;
    // Both factors end in the column (0, 0, 0, 1), so the shorter product and the full one done by
    // *= must agree in all 16 elements.
    EXPECT_TRUE(NearMatrix(a * b, full, 4, 1e-12));

    Matrix4x4 projective(a);
    // With a last column that is not affine the two products part ways, but only in that column.
    // The left operand's fourth column still has to be multiplied into the others: 0.5 times b's
    // translation (-1, 0, 4) adds -0.5 to element [0][0] and 2 to [0][2].
    projective[0][3] = 0.5;
    projective[2][3] = -1.0;
    const Matrix4x4 affine = projective * b;
    Matrix4x4 general(projective);
    general *= b;
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 3; ++j) {
            EXPECT_NEAR(affine[i][j], general[i][j], 1e-12);
        }
        EXPECT_EQ(affine[i][3], i == 3 ? 1.0 : 0.0);
    }
    // The full product keeps the column: element [0][3] is 0.5 * 1. Use *= or Matrix4x4Gen where a
    // projection must survive.
    EXPECT_NE(general[0][3], 0.0);
}

TEST(Matrix4x4, GetRotationRecoversTheQuaternionOnEveryBranch)
{
    // The trace of a rotation matrix is 1 + 2 cos(angle). The first case turns by 1.3 and has a
    // positive trace; the last three turn by about 3 and have a negative one, with x, y and z in
    // turn as the dominant axis.
    const Quaternion cases[] = {
        Real3(0.3, -0.4, 1.2).ToQuaternion(),
        // Half turns have trace -1: each picks its own largest diagonal element.
        Quaternion(1, 0, 0, 0),
        Quaternion(0, 1, 0, 0),
        Quaternion(0, 0, 1, 0),
        Real3(2.9, 0.1, -0.2).ToQuaternion(),
        Real3(0.1, -3.0, 0.2).ToQuaternion(),
        Real3(0.0, 0.2, 3.0).ToQuaternion(),
    };
    for (const Quaternion& q : cases) {
        // q and -q give the same matrix, so the sign of q cannot be recovered from it and the
        // comparison is between rotations.
        EXPECT_TRUE(SameRotation(q.ToMatrix4x4().GetRotation(), q, 1e-12)) << q;
        EXPECT_TRUE(SameRotation(q.ToMatrix3x3().ToQuaternion(), q, 1e-12)) << q;
        EXPECT_TRUE(SameRotation(Matrix4x4(Real3(5, 6, 7), q, Real3(1, 1, 1)).GetRotation(), q, 1e-12)) << q;
    }
    // For the half turn about X the sign of the result is fixed as well.
    EXPECT_TRUE(Near(Quaternion(1, 0, 0, 0).ToMatrix4x4().GetRotation(), Quaternion(1, 0, 0, 0), 0.0));
}

TEST(Matrix4x4, InverseRigidUndoesARigidTransform)
{
    // The unit scale is a precondition of InverseRigid, not a convenience.
    const Matrix4x4 m(Real3(1, -2, 3), Real3(0.3, -0.4, 1.2).ToQuaternion(), Real3(1, 1, 1));
    EXPECT_TRUE(NearMatrix(m.InverseRigid() * m, Matrix4x4::Identity, 4, 1e-12));
    EXPECT_TRUE(NearMatrix(m * m.InverseRigid(), Matrix4x4::Identity, 4, 1e-12));
}

// A node that is no joint may be scaled, evenly or not: its inverse undoes it whole, where the rigid inverse would not.
TEST(Matrix4x4, InverseAffineUndoesAScaledTransform)
{
    // No scale, an even one, and an uneven one whose factors differ by up to 200 times.
    for (const Real3& scale : { Real3(1, 1, 1), Real3(1.1, 1.1, 1.1), Real3(0.01, 2, 0.5) }) {
        const Matrix4x4 m(Real3(0.3, 0.95, -0.2), Real3(0.3, -0.4, 1.2).ToQuaternion(), scale);
        EXPECT_TRUE(NearMatrix(m.InverseAffine() * m, Matrix4x4::Identity, 4, 1e-12)) << scale;
        EXPECT_TRUE(NearMatrix(m * m.InverseAffine(), Matrix4x4::Identity, 4, 1e-12)) << scale;
    }
}

TEST(Matrix4x4, EqualityToleratesOneTenThousandthPerElement)
{
    // The pair 0.99e-4 and 1.1e-4 brackets the tolerance of 1e-4 from both sides.
    Matrix4x4 close;
    close[2][1] = 0.99e-4;
    EXPECT_EQ(close, Matrix4x4::Identity);
    Matrix4x4 far;
    far[3][3] = 1.0 + 1.1e-4;
    EXPECT_NE(far, Matrix4x4::Identity);
}

TEST(Matrix4x4, AccessorsUseRowThreeForTranslation)
{
    Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(Near(m.GetTranslation(), Real3(13, 14, 15), 0.0));
    EXPECT_TRUE(Near(m.GetRow(1), Real3(5, 6, 7), 0.0));
    m.SetTranslation(Real3(-1, -2, -3));
    // SetTranslation writes three elements and leaves the corner [3][3] as it was.
    EXPECT_EQ(m[3][3], 16.0);
    EXPECT_EQ(m[3][0], -1.0);
    EXPECT_EQ(m.Transposed()[0][3], -1.0);
    // The rotation part is the upper left 3x3 block as stored: 12 from the last column is dropped
    // and the rows are not normalised.
    EXPECT_TRUE(Near(m.GetRotationMatrix().GetRow(2), Real3(9, 10, 11), 0.0));

    // The array is filled row by row, so element [i][j] lands at 4 * i + j and the translation
    // starts at index 12.
    const auto floats = m.ToFloatArray();
    EXPECT_EQ(floats[1], 2.0f);
    EXPECT_EQ(floats[4], 5.0f);
    EXPECT_EQ(floats[12], -1.0f);
}

TEST(Matrix4x4, StreamFormsAreRowByRow)
{
    const Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13.5, 14, 15, 16);
    std::ostringstream out;
    out << m;
    // A blank follows each number, also the last of a row, before the line break.
    EXPECT_EQ(out.str(), "1 2 3 4 \n5 6 7 8 \n9 10 11 12 \n13.5 14 15 16 \n");
    std::istringstream in(out.str());
    Matrix4x4 read;
    ASSERT_TRUE(in >> read);
    EXPECT_TRUE(NearMatrix(read, m, 4, 0.0));
}

TEST(Matrix3x3, ProductAndInverse)
{
    const Matrix3x3 a(2, 0, 1, 1, 3, 0, 0, 1, 4);
    const Matrix3x3 b(1, 2, 0, 0, 1, 1, 1, 0, 1);
    // Element [0][0] is row (2, 0, 1) times column (1, 0, 1), which is 3.
    EXPECT_TRUE(NearMatrix(a * b, Matrix3x3(3, 4, 1, 1, 5, 3, 4, 1, 5), 3, 0.0));
    EXPECT_TRUE(NearMatrix(a * a.Inverse(), Matrix3x3(), 3, 1e-15));
    // Along the first row: 2 * (3 * 4 - 0 * 1) + 1 * (1 * 1 - 3 * 0) = 25.
    EXPECT_DOUBLE_EQ(a.Determinant(), 25.0);
    EXPECT_TRUE(NearMatrix(a.Transposed(), Matrix3x3(2, 1, 0, 0, 3, 1, 1, 0, 4), 3, 0.0));
    const Matrix4x4 m4 = a.ToMatrix4x4();
    EXPECT_EQ(m4[1][1], 3.0);
    EXPECT_EQ(m4[3][3], 1.0);
    EXPECT_EQ(m4[3][0], 0.0);
}

TEST(MatrixInverse, SingularMatrixIsReportedAndGivesTheIdentity)
{
    velk::test::FatalRecorder recorder;
    testing::internal::CaptureStdout();
    // The second row is twice the first, so the determinant is exactly 0.
    const Matrix3x3 inverse3 = Matrix3x3(1, 2, 3, 2, 4, 6, 0, 0, 1).Inverse();
    const std::string message3 = testing::internal::GetCapturedStdout();
    // Only one stdout capture may be open at a time, so the first is read out before the second
    // begins.
    testing::internal::CaptureStdout();
    Matrix4x4Gen singular;
    singular[3][3] = 0.0;
    const Matrix4x4Gen inverse4 = singular.Inverse();
    const std::string message4 = testing::internal::GetCapturedStdout();

    EXPECT_EQ(recorder.Count(), 0) << "a singular matrix must not stop the program";
    EXPECT_TRUE(NearMatrix(inverse3, Matrix3x3(), 3, 0.0));
    EXPECT_TRUE(NearMatrix(inverse4, Matrix4x4Gen::Identity, 4, 0.0));
    // The text is matched in two pieces around the parentheses' content, which is left unchecked,
    // so edits that move the reporting statement do not break the test.
    EXPECT_NE(message3.find("Matrix3x3.cpp("), std::string::npos) << message3;
    EXPECT_NE(message3.find("): Matrix3x3::Inverse(): Det is zero!"), std::string::npos) << message3;
    EXPECT_NE(message4.find("Matrix4x4Gen.cpp("), std::string::npos) << message4;
    EXPECT_NE(message4.find("): Matrix4x4Gen::Inverse(): Determinant is 0"), std::string::npos) << message4;
}

TEST(Matrix4x4Gen, InverseUndoesAProjection)
{
    // A perspective projection in the row-vector convention.
    const double n = 0.01, f = 1000.0, focal = 1.0 / std::tan(Pi / 8.0);
    // Element [2][3] is -1 and [3][3] is 0, so w becomes -z.
    const Matrix4x4Gen projection(
        focal / 1.25, 0, 0, 0, 0, focal, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2.0 * f * n / (f - n), 0);
    EXPECT_TRUE(NearMatrix(projection * projection.Inverse(), Matrix4x4Gen::Identity, 4, 1e-9));

    const Real3 point(0.3, -0.2, -5.0);
    // The first product divides by w = 5. The inverse then yields the point scaled by 1/5 with w =
    // 1/5, so the second product has to divide too.
    EXPECT_TRUE(Near((point * projection) * projection.Inverse(), point, 1e-9));
}

TEST(Matrix4x4Gen, DeterminantExpandsAlongTheFirstRow)
{
    EXPECT_DOUBLE_EQ(Matrix4x4Gen(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1).Determinant(), 24.0);
    // Swapping two rows flips the sign.
    EXPECT_DOUBLE_EQ(Matrix4x4Gen(0, 3, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1).Determinant(), -24.0);
    // The four terms of the first row are -12, -120, 36 and 168, so a wrong sign or minor in any
    // of them shows.
    EXPECT_DOUBLE_EQ(Matrix4x4Gen(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2).Determinant(), 72.0);
}

TEST(Matrix4x4Gen, ConstructorsAndProduct)
{
    const Matrix4x4Gen scaled(2.0);
    EXPECT_EQ(scaled[1][1], 2.0);
    // The corner stays 1: a 2 there would make w = 2, and the division by w would cancel the
    // scaling.
    EXPECT_EQ(scaled[3][3], 1.0);
    EXPECT_EQ(scaled[0][1], 0.0);

    const Matrix4x4 affine(Real3(1, 2, 3), Real3(0.1, 0.2, 0.3).ToQuaternion(), Real3(1, 1, 1));
    const Matrix4x4Gen general(affine);
    EXPECT_TRUE(NearMatrix(general, Matrix4x4Gen(affine), 4, 0.0));
    EXPECT_EQ(general[3][1], 2.0);
    Matrix4x4Gen product(general);
    product *= Matrix4x4Gen(affine.InverseRigid());
    EXPECT_TRUE(NearMatrix(product, Matrix4x4Gen::Identity, 4, 1e-12));
    EXPECT_EQ(Matrix4x4Gen(), Matrix4x4Gen::Identity);
}

TEST(AABBox, ExtendGrowsFromTheEmptyBox)
{
    // An empty box is inside out, min at the largest double and max at its negative, so the first
    // point replaces both without a special case. The two add up to 0, which is why the centre of
    // an empty box is the origin.
    AABBox box;
    EXPECT_EQ(box.min.x, DBL_MAX);
    EXPECT_EQ(box.max.z, -DBL_MAX);
    EXPECT_TRUE(Near(box.GetCenter(), Real3(0, 0, 0), 0.0));

    box.Extend(Real3(1, -2, 3));
    EXPECT_TRUE(Near(box.min, Real3(1, -2, 3), 0.0));
    EXPECT_TRUE(Near(box.max, Real3(1, -2, 3), 0.0));

    box.Extend(Real3(-1, 4, 3.5));
    // The origin already lies within the x and y ranges, so it only lowers min.z from 3 to 0.
    box.Extend(Real3(0, 0, 0));
    EXPECT_TRUE(Near(box.min, Real3(-1, -2, 0), 0.0));
    EXPECT_TRUE(Near(box.max, Real3(1, 4, 3.5), 0.0));
    EXPECT_TRUE(Near(box.GetCenter(), Real3(0, 1, 1.75), 0.0));
    EXPECT_TRUE(Near(box.GetSize(), Real3(2, 6, 3.5), 0.0));
}

} // namespace
} // namespace velk::maths
