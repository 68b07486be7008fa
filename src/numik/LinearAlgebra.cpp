#include "numik/LinearAlgebra.h"

#include <Eigen/SVD>

#include <algorithm>

namespace velk::numik {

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
