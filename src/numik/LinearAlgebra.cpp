#include "numik/LinearAlgebra.h"

#include <algorithm>
#include <cmath>

namespace velk::numik {

void TruncatedSvd(const maths::MatrixNxM& A, maths::MatrixNxM& U, maths::MatrixNxM& S, maths::MatrixNxM& V,
    double& smallest, bool& transposed)
{
    transposed = A.GetRows() < static_cast<unsigned>(A.GetCols());
    if (transposed) {
        maths::MatrixNxM::PseudoInverse(A.Transposed(), U, S, V);
    } else {
        maths::MatrixNxM::PseudoInverse(A, U, S, V);
    }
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
    maths::MatrixNxM W = transposed ? U : V;
    for (int c = 0; c < W.GetCols(); ++c) {
        if (static_cast<unsigned>(c) < S.GetRows() && S[c][c] == 0.0f) {
            for (unsigned r = 0; r < W.GetRows(); ++r) {
                W[r][c] = 0.0f;
            }
        }
    }
    return W * W.Transposed();
}

void DampedPseudoInverse(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector)
{
    maths::MatrixNxM U;
    maths::MatrixNxM S;
    maths::MatrixNxM V;
    double smallest = 0.0;
    bool transposed = false;
    TruncatedSvd(A, U, S, V, smallest, transposed);
    const double bound = maxDamping * std::max(0.03 * reach, static_cast<double>(e.Norm()));
    const double lambda = DampingForBound(bound, smallest);
    projector = RowSpaceProjector(U, S, V, transposed);
    DampSingularValues(S, lambda);
    pseudoInverse = ComposePseudoInverse(U, S, V, transposed);
}

void PseudoInverse3x3(maths::Matrix3x3& M)
{
    maths::MatrixNxM A(3, 3);
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c) {
            A[r][c] = static_cast<float>(M[r][c]);
        }
    }
    maths::MatrixNxM U;
    maths::MatrixNxM S;
    maths::MatrixNxM V;
    maths::MatrixNxM::PseudoInverse(A, U, S, V);
    double largest = -100000.0;
    for (int i = 0; i < 3; ++i) {
        largest = std::max(largest, static_cast<double>(S[i][i]));
    }
    const double threshold = std::max(largest / 1000.0, 1e-10);
    for (int i = 0; i < 3; ++i) {
        const double s = S[i][i];
        S[i][i] = s < threshold ? 0.0f : static_cast<float>(1.0 / s);
    }
    const maths::MatrixNxM inverse = V * S * U.Transposed();
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c) {
            M[r][c] = inverse[r][c];
        }
    }
}

} // namespace velk::numik
