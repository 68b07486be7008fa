#pragma once

#include <cstddef>
#include <cstdint>

namespace velk::maths {

// Single-precision matrix of any size, row-major (element (i, j) at i * cols + j), on
// which the IK solver builds its Jacobians and pseudo-inverses. The storage never
// overflows: an assignment or product that needs more room reallocates.
class MatrixNxM {
public:
    // 0 x 0, no storage.
    MatrixNxM() = default;
    // Zero-filled.
    MatrixNxM(unsigned rowCount, int colCount);
    MatrixNxM(const MatrixNxM& other);
    MatrixNxM(MatrixNxM&& other) noexcept;
    ~MatrixNxM();

    // Copies the counts and elements, reusing this storage when it is large enough.
    MatrixNxM& operator=(const MatrixNxM& other);
    MatrixNxM& operator=(MatrixNxM&& other) noexcept;

    // Sets the counts and takes new storage, not initialised.
    void Allocate(unsigned rowCount, int colCount);

    float* operator[](unsigned row) { return data + static_cast<std::size_t>(row) * static_cast<unsigned>(cols); }
    const float* operator[](unsigned row) const
    {
        return data + static_cast<std::size_t>(row) * static_cast<unsigned>(cols);
    }

    unsigned GetRows() const { return rows; }
    int GetCols() const { return cols; }
    float* GetData() { return data; }
    const float* GetData() const { return data; }

    void SetZero();
    // Zero, then 1 on the diagonal for i < min(rows, cols).
    void SetIdentity();
    MatrixNxM Transposed() const;
    // Frobenius norm, summed in single precision in index order.
    float Norm() const;

    // Element-wise; mismatched sizes are a broken invariant and leave this unchanged.
    MatrixNxM& operator+=(const MatrixNxM& o);
    MatrixNxM& operator-=(const MatrixNxM& o);
    MatrixNxM operator+(const MatrixNxM& o) const;
    MatrixNxM operator-(const MatrixNxM& o) const;
    MatrixNxM operator*(float s) const;
    MatrixNxM operator/(float s) const;
    // this = this * o; mismatched inner sizes are a broken invariant and leave this unchanged.
    MatrixNxM& operator*=(const MatrixNxM& o);
    MatrixNxM operator*(const MatrixNxM& o) const;

    // Thin singular value decomposition this = U S V^T (Eigen's Jacobi SVD) of an m x n
    // matrix with k = min(m, n): U m x k, S k x k with the singular values on its
    // diagonal in decreasing order, V n x k. Outputs of another size are resized.
    void SVD(MatrixNxM& U, MatrixNxM& S, MatrixNxM& V) const;
    // The same decomposition, under the name the IK solver uses.
    static void PseudoInverse(const MatrixNxM& A, MatrixNxM& U, MatrixNxM& S, MatrixNxM& V) { A.SVD(U, S, V); }
    // Least-squares solution x (cols x 1) of this x = b, b holding rows values.
    MatrixNxM Solve(const MatrixNxM& b) const;
    static MatrixNxM Solve(const MatrixNxM& A, const MatrixNxM& b) { return A.Solve(b); }

    // The dot product of two rows of n floats as the matrix product sums it: products in float, four at a
    // time, added in double. Code that must give the product's bits uses this.
    static double RowDot(const float* x, const float* y, unsigned n)
    {
        const unsigned groups = n / 4;
        double sum = 0.0;
        for (unsigned g = 0; g < groups; ++g) {
            const unsigned k = g * 4;
            const float group = x[k] * y[k] + x[k + 1] * y[k + 1] + x[k + 2] * y[k + 2] + x[k + 3] * y[k + 3];
            sum += group;
        }
        for (unsigned k = groups * 4; k < n; ++k) {
            sum += x[k] * y[k];
        }
        return sum;
    }

private:
    void Release();

    // Named as the IK code and its documents name them.
    std::uint32_t rows = 0;
    std::int32_t cols = 0;
    float* data = nullptr;
    // Elements the storage holds, at least rows * cols.
    std::size_t m_Capacity = 0;
};

} // namespace velk::maths
