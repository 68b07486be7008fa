#include "numik/LinearAlgebra.h"

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velk::numik {

namespace {

using RowMajorMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Gives `m` the shape rows x cols; new storage only when the shape changes.
void Shape(maths::MatrixNxM& m, unsigned rows, int cols)
{
    if (m.GetRows() != rows || m.GetCols() != cols) {
        m = maths::MatrixNxM(rows, cols);
    }
}

// The thin decomposition of MatrixNxM::SVD, on a decomposition object and input copy
// that each thread keeps, so that a solve step does not allocate for it. `transpose`
// decomposes A^T without forming it.
void ThinSvd(const maths::MatrixNxM& A, bool transpose, maths::MatrixNxM& U, maths::MatrixNxM& S, maths::MatrixNxM& V)
{
    thread_local Eigen::MatrixXf input;
    thread_local Eigen::JacobiSVD<Eigen::MatrixXf> svd;
    const Eigen::Map<const RowMajorMatrix> source(A.GetData(), A.GetRows(), A.GetCols());
    if (transpose) {
        input = source.transpose();
    } else {
        input = source;
    }
    const unsigned rows = static_cast<unsigned>(input.rows());
    const int cols = static_cast<int>(input.cols());
    const int k = static_cast<int>(std::min<long>(rows, cols));
    Shape(U, rows, k);
    Shape(S, static_cast<unsigned>(k), k);
    Shape(V, static_cast<unsigned>(cols), k);
    if (k == 0) {
        return;
    }
    svd.compute(input, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::Map<RowMajorMatrix>(U.GetData(), U.GetRows(), U.GetCols()) = svd.matrixU();
    Eigen::Map<RowMajorMatrix>(V.GetData(), V.GetRows(), V.GetCols()) = svd.matrixV();
    S.SetZero();
    for (int i = 0; i < k; ++i) {
        S[static_cast<unsigned>(i)][i] = svd.singularValues()[i];
    }
}

} // namespace

void TransposeInto(const maths::MatrixNxM& m, maths::MatrixNxM& out)
{
    Shape(out, static_cast<unsigned>(m.GetCols()), static_cast<int>(m.GetRows()));
    for (unsigned i = 0; i < m.GetRows(); ++i) {
        const float* row = m[i];
        for (unsigned j = 0; j < static_cast<unsigned>(m.GetCols()); ++j) {
            out[j][i] = row[j];
        }
    }
}

namespace {

// out (rows of a x rows of bt) = a bt^T: each element the dot product of a row of a with
// a row of bt, in MatrixNxM's order: groups of four float products, summed in double.
void MultiplyRows(const maths::MatrixNxM& a, const float* bt, unsigned btRows, maths::MatrixNxM& out)
{
    const unsigned inner = static_cast<unsigned>(a.GetCols());
    Shape(out, a.GetRows(), static_cast<int>(btRows));
    for (unsigned i = 0; i < a.GetRows(); ++i) {
        const float* x = a[i];
        float* o = out[i];
        for (unsigned j = 0; j < btRows; ++j) {
            o[j] = static_cast<float>(maths::MatrixNxM::RowDot(x, bt + static_cast<std::size_t>(j) * inner, inner));
        }
    }
}

// out (rows of a x width) = a b for b laid out row by row, `width` values a row: each
// element as MultiplyRows forms it. Four elements of a row of out are formed side by side
// in the lanes of a vector, each lane with the very operations, in the same order, of
// the one-by-one loop, so the bits are the same.
void MultiplyColumns(const maths::MatrixNxM& a, const float* b, unsigned width, maths::MatrixNxM& out)
{
    const unsigned inner = static_cast<unsigned>(a.GetCols());
    const unsigned groups = inner / 4;
    Shape(out, a.GetRows(), static_cast<int>(width));
    for (unsigned i = 0; i < a.GetRows(); ++i) {
        const float* x = a[i];
        float* o = out[i];
        unsigned j = 0;
#ifdef __SSE2__
        for (; j + 4 <= width; j += 4) {
            __m128d low = _mm_setzero_pd();
            __m128d high = _mm_setzero_pd();
            for (unsigned g = 0; g < groups; ++g) {
                const float* y = b + static_cast<std::size_t>(g) * 4 * width + j;
                __m128 group = _mm_mul_ps(_mm_set1_ps(x[4 * g]), _mm_loadu_ps(y));
                group = _mm_add_ps(group, _mm_mul_ps(_mm_set1_ps(x[4 * g + 1]), _mm_loadu_ps(y + width)));
                group = _mm_add_ps(group, _mm_mul_ps(_mm_set1_ps(x[4 * g + 2]), _mm_loadu_ps(y + 2 * width)));
                group = _mm_add_ps(group, _mm_mul_ps(_mm_set1_ps(x[4 * g + 3]), _mm_loadu_ps(y + 3 * width)));
                low = _mm_add_pd(low, _mm_cvtps_pd(group));
                high = _mm_add_pd(high, _mm_cvtps_pd(_mm_movehl_ps(group, group)));
            }
            for (unsigned k = groups * 4; k < inner; ++k) {
                const __m128 product
                    = _mm_mul_ps(_mm_set1_ps(x[k]), _mm_loadu_ps(b + static_cast<std::size_t>(k) * width + j));
                low = _mm_add_pd(low, _mm_cvtps_pd(product));
                high = _mm_add_pd(high, _mm_cvtps_pd(_mm_movehl_ps(product, product)));
            }
            _mm_storeu_ps(o + j, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
        }
#endif
        for (; j < width; ++j) {
            double sum = 0.0;
            for (unsigned g = 0; g < groups; ++g) {
                const float* y = b + static_cast<std::size_t>(g) * 4 * width + j;
                const float group = x[4 * g] * y[0] + x[4 * g + 1] * y[width] + x[4 * g + 2] * y[2 * width]
                    + x[4 * g + 3] * y[3 * width];
                sum += group;
            }
            for (unsigned k = groups * 4; k < inner; ++k) {
                sum += x[k] * b[static_cast<std::size_t>(k) * width + j];
            }
            o[j] = static_cast<float>(sum);
        }
    }
}

} // namespace

void MultiplyInto(
    const maths::MatrixNxM& a, const maths::MatrixNxM& b, maths::MatrixNxM& out, maths::MatrixNxM& /*scratch*/)
{
    if (b.GetCols() == 1) {
        // A column is laid out as its own transpose.
        MultiplyRows(a, b.GetData(), 1, out);
        return;
    }
    MultiplyColumns(a, b.GetData(), static_cast<unsigned>(b.GetCols()), out);
}

void MultiplyByTransposeInto(const maths::MatrixNxM& a, const maths::MatrixNxM& b, maths::MatrixNxM& out)
{
    if (b.GetRows() < 4) {
        MultiplyRows(a, b.GetData(), b.GetRows(), out);
        return;
    }
    thread_local maths::MatrixNxM columns;
    TransposeInto(b, columns);
    MultiplyColumns(a, columns.GetData(), static_cast<unsigned>(columns.GetCols()), out);
}

void MultiplyByProjectorInto(
    const maths::MatrixNxM& J, const maths::MatrixNxM& P, maths::MatrixNxM& out, maths::MatrixNxM& scratch)
{
    const unsigned n = P.GetRows();
    bool identity = static_cast<unsigned>(P.GetCols()) == n && static_cast<unsigned>(J.GetCols()) == n;
    for (unsigned r = 0; r < n && identity; ++r) {
        const float* row = P[r];
        for (unsigned c = 0; c < n && identity; ++c) {
            identity = row[c] == (r == c ? 1.0f : 0.0f) && !std::signbit(row[c]);
        }
    }
    const std::size_t count = static_cast<std::size_t>(J.GetRows()) * static_cast<unsigned>(J.GetCols());
    for (std::size_t i = 0; i < count && identity; ++i) {
        identity = std::isfinite(J.GetData()[i]);
    }
    if (!identity) {
        MultiplyInto(J, P, out, scratch);
        return;
    }
    // Against the identity every dot product is one exact term among exact zeros; the
    // sum starts at +0, so a -0 comes out as +0, as the full product gives it.
    Shape(out, J.GetRows(), J.GetCols());
    for (std::size_t i = 0; i < count; ++i) {
        out.GetData()[i] = static_cast<float>(0.0 + static_cast<double>(J.GetData()[i]));
    }
}

namespace {

bool AllFinite(const maths::MatrixNxM& m)
{
    const std::size_t count = static_cast<std::size_t>(m.GetRows()) * static_cast<unsigned>(m.GetCols());
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(m.GetData()[i])) {
            return false;
        }
    }
    return true;
}

bool IsDiagonal(const maths::MatrixNxM& S)
{
    for (unsigned r = 0; r < S.GetRows(); ++r) {
        for (unsigned c = 0; c < static_cast<unsigned>(S.GetCols()); ++c) {
            if (r != c && S[r][c] != 0.0f) {
                return false;
            }
        }
    }
    return true;
}

// out = V S as MultiplyInto forms it. For a diagonal S and finite values every dot product
// is one float product among exact zeros, summed from +0: the product itself, or +0 when
// it is zero. Only that product is formed then.
void MultiplyByDiagonalInto(
    const maths::MatrixNxM& V, const maths::MatrixNxM& S, maths::MatrixNxM& out, maths::MatrixNxM& scratch)
{
    const unsigned k = static_cast<unsigned>(S.GetCols());
    if (static_cast<unsigned>(V.GetCols()) != S.GetRows() || S.GetRows() != k || !IsDiagonal(S) || !AllFinite(S)
        || !AllFinite(V)) {
        MultiplyInto(V, S, out, scratch);
        return;
    }
    Shape(out, V.GetRows(), static_cast<int>(k));
    for (unsigned r = 0; r < V.GetRows(); ++r) {
        const float* v = V[r];
        float* o = out[r];
        for (unsigned c = 0; c < k; ++c) {
            const float product = v[c] * S[c][c];
            o[c] = product != 0.0f ? product : 0.0f;
        }
    }
}

} // namespace

void ComposePseudoInverseInto(const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V,
    bool transposed, maths::MatrixNxM& out, ComposeScratch& scratch)
{
    // V S U^T: S is diagonal, so it is its own transpose, and U^T's transpose is U.
    MultiplyByDiagonalInto(V, S, scratch.vs, scratch.t);
    if (transposed) {
        MultiplyByTransposeInto(scratch.vs, U, scratch.product);
        TransposeInto(scratch.product, out);
    } else {
        MultiplyByTransposeInto(scratch.vs, U, out);
    }
}

void TruncatedSvd(const maths::MatrixNxM& A, maths::MatrixNxM& U, maths::MatrixNxM& S, maths::MatrixNxM& V,
    double& smallest, bool& transposed)
{
    transposed = A.GetRows() < static_cast<unsigned>(A.GetCols());
    ThinSvd(A, transposed, U, S, V);
    const int k = S.GetCols();
    double largest = -100000.0;
    for (int i = 0; i < k; ++i) {
        largest = std::max(largest, static_cast<double>(S[i][i]));
    }
    const double threshold = std::max(largest / 1000.0, 1e-10);
    smallest = 100000.0;
    for (int i = 0; i < k; ++i) {
        if (static_cast<double>(S[i][i]) < threshold) {
            S[i][i] = 0.0f;
        } else {
            smallest = std::min(smallest, static_cast<double>(S[i][i]));
        }
    }
}

double DampingForBound(double bound, double smallest)
{
    if (smallest >= bound) {
        return 0.0;
    }
    if (bound / 2.0 > smallest) {
        return bound / 2.0;
    }
    return std::sqrt((bound - smallest) * smallest);
}

void DampSingularValues(maths::MatrixNxM& S, double lambda)
{
    for (int i = 0; i < S.GetCols() && static_cast<unsigned>(i) < S.GetRows(); ++i) {
        const double s = S[i][i];
        const double denominator = s * s + lambda * lambda;
        if (denominator > 0.0) {
            S[i][i] = static_cast<float>(s / denominator);
        }
    }
}

maths::MatrixNxM ComposePseudoInverse(
    const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V, bool transposed)
{
    maths::MatrixNxM product = V * S * U.Transposed();
    return transposed ? product.Transposed() : product;
}

maths::MatrixNxM RowSpaceProjector(
    const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V, bool transposed)
{
    maths::MatrixNxM projector;
    ComposeScratch scratch;
    RowSpaceProjectorInto(U, S, V, transposed, projector, scratch);
    return projector;
}

void RowSpaceProjectorInto(const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V,
    bool transposed, maths::MatrixNxM& out, ComposeScratch& scratch)
{
    maths::MatrixNxM& W = scratch.vs;
    W = transposed ? U : V;
    for (int c = 0; c < W.GetCols(); ++c) {
        if (static_cast<unsigned>(c) < S.GetRows() && S[c][c] == 0.0f) {
            for (unsigned r = 0; r < W.GetRows(); ++r) {
                W[r][c] = 0.0f;
            }
        }
    }
    // W W^T, each element the dot product of two rows of W as MatrixNxM forms it; (i, j)
    // and (j, i) multiply the same pairs in the same order, so it is symmetric to the bit.
    MultiplyByTransposeInto(W, W, out);
}

void DampedPseudoInverse(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector)
{
    thread_local maths::MatrixNxM U;
    thread_local maths::MatrixNxM S;
    thread_local maths::MatrixNxM V;
    double smallest = 0.0;
    bool transposed = false;
    TruncatedSvd(A, U, S, V, smallest, transposed);
    const double bound = maxDamping * std::max(0.03 * reach, static_cast<double>(e.Norm()));
    const double lambda = DampingForBound(bound, smallest);
    thread_local ComposeScratch scratch;
    RowSpaceProjectorInto(U, S, V, transposed, projector, scratch);
    DampSingularValues(S, lambda);
    ComposePseudoInverseInto(U, S, V, transposed, pseudoInverse, scratch);
}

void SmoothDampedPseudoInverse(const maths::MatrixNxM& A, double weak, double floor, maths::MatrixNxM& pseudoInverse,
    maths::MatrixNxM* projector, double least)
{
    using DoubleMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const unsigned r = A.GetRows();
    const int n = A.GetCols();
    Shape(pseudoInverse, static_cast<unsigned>(n), static_cast<int>(r));
    if (projector != nullptr) {
        Shape(*projector, static_cast<unsigned>(n), n);
    }
    if (r == 0 || n == 0) {
        return;
    }
    thread_local DoubleMatrix a;
    thread_local Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen;
    a = Eigen::Map<const RowMajorMatrix>(A.GetData(), A.GetRows(), A.GetCols()).cast<double>();
    eigen.compute(a * a.transpose());
    const Eigen::MatrixXd& U = eigen.eigenvectors();
    const double weakest = weak * weak;
    Eigen::VectorXd inverse(U.cols());
    for (Eigen::Index i = 0; i < inverse.size(); ++i) {
        inverse[i] = 1.0 / (std::max(eigen.eigenvalues()[i], weakest) + floor * floor);
    }
    // (A^T M)^T = M A with M = U diag(inverse) U^T, r x r and symmetric.
    const DoubleMatrix x = (U * inverse.asDiagonal() * U.transpose()) * a;
    Eigen::Map<RowMajorMatrix>(pseudoInverse.GetData(), pseudoInverse.GetRows(), pseudoInverse.GetCols())
        = x.transpose().cast<float>();
    if (projector != nullptr) {
        // A^T U diag(1 / (s^2 + least^2)) U^T A: the same directions, each kept by s^2 / (s^2 + least^2).
        for (Eigen::Index i = 0; i < inverse.size(); ++i) {
            inverse[i] = 1.0 / (std::max(eigen.eigenvalues()[i], 0.0) + least * least);
        }
        const DoubleMatrix kept = (U * inverse.asDiagonal() * U.transpose()) * a;
        Eigen::Map<RowMajorMatrix>(projector->GetData(), projector->GetRows(), projector->GetCols())
            = (a.transpose() * kept).cast<float>();
    }
}

void PseudoInverse3x3(maths::Matrix3x3& M)
{
    // The fixed-size decomposition runs the same Jacobi sweeps as the general one.
    Eigen::Matrix3f A;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            A(r, c) = static_cast<float>(M[r][c]);
        }
    }
    const Eigen::JacobiSVD<Eigen::Matrix3f> svd(A, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Matrix3f& U = svd.matrixU();
    const Eigen::Matrix3f& V = svd.matrixV();
    float S[3][3] = {};
    double largest = -100000.0;
    for (int i = 0; i < 3; ++i) {
        largest = std::max(largest, static_cast<double>(svd.singularValues()[i]));
    }
    const double threshold = std::max(largest / 1000.0, 1e-10);
    for (int i = 0; i < 3; ++i) {
        const double s = svd.singularValues()[i];
        S[i][i] = s < threshold ? 0.0f : static_cast<float>(1.0 / s);
    }
    // V S U^T with MatrixNxM's arithmetic: three float products summed in double.
    float VS[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += V(r, k) * S[k][c];
            }
            VS[r][c] = static_cast<float>(sum);
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += VS[r][k] * U(c, k);
            }
            M[r][c] = static_cast<float>(sum);
        }
    }
}

} // namespace velk::numik
