/*
 * Holds a float matrix of run-time size in one owned heap array and does its arithmetic, with
 * Eigen supplying the singular value decomposition behind SVD and Solve. The element count in use,
 * rows * cols, is kept apart from m_Capacity, so a matrix can shrink and grow again within the
 * same array. Binary operators copy the left operand and work on the copy. Eigen only sees the
 * arrays through maps, which cannot resize, so outputs get their size first.
 */
#include "maths/MatrixNxM.h"

#include "common/FatalCheck.h"

#include <Eigen/Core>
#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velk::maths {

namespace {

using RowMajorMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Widens both factors before multiplying: 65536 x 65536 would wrap to 0 in 32 bits. A negative
// column count gives 0 elements.
std::size_t ElementCount(unsigned rowCount, int colCount)
{
    return static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount > 0 ? colCount : 0);
}

int CheckedCols(int colCount)
{
    VELK_CHECK(colCount >= 0, "MatrixNxM: negative column count %d.", colCount);
    // Should execution continue past the check, a negative count becomes 0, so cols is not
    // negative and its casts to unsigned hold.
    return colCount > 0 ? colCount : 0;
}

// Gives `m` the size rowCount x colCount, keeping its storage when it is large enough.
void Resize(MatrixNxM& m, unsigned rowCount, int colCount)
{
    // A matrix that already has the right size keeps its old elements; one that is resized comes
    // out zero-filled. Callers must therefore overwrite everything.
    if (m.GetRows() != rowCount || m.GetCols() != colCount) {
        m = MatrixNxM(rowCount, colCount);
    }
}

} // namespace

MatrixNxM::MatrixNxM(unsigned rowCount, int colCount)
    : rows(rowCount)
    , cols(CheckedCols(colCount))
{
    m_Capacity = ElementCount(rows, cols);
    if (m_Capacity > 0) {
        // The trailing parentheses zero the array. With no elements, data stays null.
        data = new float[m_Capacity]();
    }
}

MatrixNxM::MatrixNxM(const MatrixNxM& other)
    : rows(other.rows)
    , cols(other.cols)
{
    // Sized by the elements in use, not by the source's capacity, so a copy carries no spare room.
    m_Capacity = ElementCount(rows, cols);
    if (m_Capacity > 0) {
        data = new float[m_Capacity];
        std::memcpy(data, other.data, m_Capacity * sizeof(float));
    }
}

MatrixNxM::MatrixNxM(MatrixNxM&& other) noexcept
    : rows(other.rows)
    , cols(other.cols)
    , data(other.data)
    , m_Capacity(other.m_Capacity)
{
    // Leaves the source a valid 0 x 0 matrix, whose destructor then deletes a null pointer instead
    // of the array taken here.
    other.rows = 0;
    other.cols = 0;
    other.data = nullptr;
    other.m_Capacity = 0;
}

MatrixNxM::~MatrixNxM()
{
    Release();
}

void MatrixNxM::Release()
{
    rows = 0;
    cols = 0;
    delete[] data;
    data = nullptr;
    m_Capacity = 0;
}

MatrixNxM& MatrixNxM::operator=(const MatrixNxM& other)
{
    if (this == &other) {
        return *this;
    }
    const std::size_t count = ElementCount(other.rows, other.cols);
    if (count > m_Capacity) {
        // A larger source than this storage holds gets new storage, never an overflow.
        float* storage = new float[count];
        // Freed only once the new array exists, so an allocation that throws leaves this matrix as
        // it was.
        delete[] data;
        data = storage;
        m_Capacity = count;
    }
    rows = other.rows;
    cols = other.cols;
    // An empty source may have null data, which memcpy must not be given; the target keeps its
    // array for later use.
    if (count > 0) {
        std::memcpy(data, other.data, count * sizeof(float));
    }
    return *this;
}

// Copies when the source fits and swaps when it does not. With capacity 6, a 2 x 2 source (4
// floats) is copied and stays intact, while a 3 x 3 source (9 floats) is swapped and leaves
// holding this matrix's old size and array. A moved-from matrix is thus not necessarily empty.
MatrixNxM& MatrixNxM::operator=(MatrixNxM&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    if (ElementCount(other.rows, other.cols) <= m_Capacity) {
        // The target keeps its storage, as with a copy.
        return *this = static_cast<const MatrixNxM&>(other);
    }
    std::swap(rows, other.rows);
    std::swap(cols, other.cols);
    std::swap(data, other.data);
    std::swap(m_Capacity, other.m_Capacity);
    return *this;
}

void MatrixNxM::Allocate(unsigned rowCount, int colCount)
{
    const int checkedCols = CheckedCols(colCount);
    // Unlike assignment, this drops the old array even when it would be large enough, so row
    // pointers taken earlier become invalid.
    Release();
    rows = rowCount;
    cols = checkedCols;
    m_Capacity = ElementCount(rows, cols);
    if (m_Capacity > 0) {
        data = new float[m_Capacity];
    }
}

void MatrixNxM::SetZero()
{
    std::fill(data, data + ElementCount(rows, cols), 0.0f);
}

void MatrixNxM::SetIdentity()
{
    SetZero();
    const unsigned diagonal = std::min(rows, static_cast<unsigned>(cols));
    for (unsigned i = 0; i < diagonal; ++i) {
        (*this)[i][i] = 1.0f;
    }
}

MatrixNxM MatrixNxM::Transposed() const
{
    MatrixNxM result(static_cast<unsigned>(cols), static_cast<int>(rows));
    for (unsigned i = 0; i < rows; ++i) {
        const float* row = (*this)[i];
        for (unsigned j = 0; j < static_cast<unsigned>(cols); ++j) {
            // The result has `rows` columns, so that is its stride: in a 2 x 3 matrix, element (0,
            // 2) goes to index 2 * 2 + 0 = 4.
            result.data[static_cast<std::size_t>(j) * rows + i] = row[j];
        }
    }
    return result;
}

float MatrixNxM::Norm() const
{
    float sum = 0.0f;
    const std::size_t count = ElementCount(rows, cols);
    for (std::size_t i = 0; i < count; ++i) {
        sum += data[i] * data[i];
    }
    return std::sqrt(sum);
}

MatrixNxM& MatrixNxM::operator+=(const MatrixNxM& o)
{
    if (rows != o.rows || cols != o.cols) {
        VELK_FATAL("Dimensions are not consistent.");
        return *this;
    }
    const std::size_t count = ElementCount(rows, cols);
    // Equal dimensions mean equal strides, so one flat index addresses the same element in both.
    for (std::size_t i = 0; i < count; ++i) {
        data[i] += o.data[i];
    }
    return *this;
}

MatrixNxM& MatrixNxM::operator-=(const MatrixNxM& o)
{
    if (rows != o.rows || cols != o.cols) {
        VELK_FATAL("Dimensions are not consistent.");
        return *this;
    }
    const std::size_t count = ElementCount(rows, cols);
    for (std::size_t i = 0; i < count; ++i) {
        data[i] -= o.data[i];
    }
    return *this;
}

MatrixNxM MatrixNxM::operator+(const MatrixNxM& o) const
{
    MatrixNxM result(*this);
    result += o;
    return result;
}

MatrixNxM MatrixNxM::operator-(const MatrixNxM& o) const
{
    MatrixNxM result(*this);
    result -= o;
    return result;
}

MatrixNxM MatrixNxM::operator*(float s) const
{
    MatrixNxM result(*this);
    const std::size_t count = ElementCount(rows, cols);
    for (std::size_t i = 0; i < count; ++i) {
        result.data[i] *= s;
    }
    return result;
}

MatrixNxM MatrixNxM::operator/(float s) const
{
    MatrixNxM result(*this);
    const std::size_t count = ElementCount(rows, cols);
    for (std::size_t i = 0; i < count; ++i) {
        result.data[i] /= s;
    }
    return result;
}

MatrixNxM& MatrixNxM::operator*=(const MatrixNxM& o)
{
    if (static_cast<unsigned>(cols) != o.rows) {
        VELK_FATAL("Dimensions are not consistent.");
        return *this;
    }
    // Rows of the transposed operand are contiguous, so each element is a dot
    // product of two contiguous rows.
    const MatrixNxM other = o.Transposed();
    const unsigned inner = static_cast<unsigned>(cols);
    const unsigned resultCols = static_cast<unsigned>(o.cols);
    // Built apart from both operands, since each row of this matrix is read once per result
    // column. With the transposed copy above, `o` may be this very matrix.
    MatrixNxM result(rows, o.cols);
    for (unsigned i = 0; i < rows; ++i) {
        const float* a = (*this)[i];
        float* out = result[i];
        for (unsigned j = 0; j < resultCols; ++j) {
            out[j] = static_cast<float>(RowDot(a, other[j], inner));
        }
    }
    // An unchanged column count means an unchanged size, so the copy fills the present array and
    // row pointers stay valid. Otherwise the move copies or swaps, depending on capacity.
    if (result.cols == cols) {
        *this = result;
    } else {
        *this = std::move(result);
    }
    return *this;
}

MatrixNxM MatrixNxM::operator*(const MatrixNxM& o) const
{
    MatrixNxM result(*this);
    result *= o;
    return result;
}

void MatrixNxM::SVD(MatrixNxM& U, MatrixNxM& S, MatrixNxM& V) const
{
    const int k = static_cast<int>(std::min<long>(rows, cols));
    // Resizing precedes reading the source, so passing this matrix as an output of a different
    // size would destroy the input. A 5 x 3 matrix has k = 3, giving U 5 x 3, S 3 x 3 and V 3 x 3.
    Resize(U, rows, k);
    Resize(S, static_cast<unsigned>(k), k);
    Resize(V, static_cast<unsigned>(cols), k);
    if (k == 0) {
        return;
    }
    const Eigen::Map<const RowMajorMatrix> source(data, rows, cols);
    // Eigen's default layout is column-major; this copy reorders the elements, and the row-major
    // maps below reorder the factors back.
    const Eigen::MatrixXf a = source;
    const Eigen::JacobiSVD<Eigen::MatrixXf> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::Map<RowMajorMatrix>(U.data, U.rows, U.cols) = svd.matrixU();
    Eigen::Map<RowMajorMatrix>(V.data, V.rows, V.cols) = svd.matrixV();
    // Only the diagonal is written next, and an S that already had the right size still holds its
    // old elements.
    S.SetZero();
    const auto& values = svd.singularValues();
    for (int i = 0; i < k; ++i) {
        S[static_cast<unsigned>(i)][i] = values[i];
    }
}

MatrixNxM MatrixNxM::Solve(const MatrixNxM& b) const
{
    MatrixNxM x(static_cast<unsigned>(cols), 1);
    // Only the number of values counts, not their shape: for 3 rows, b may be 3 x 1 or 1 x 3.
    if (ElementCount(b.rows, b.cols) != rows) {
        VELK_FATAL("Dimensions are not consistent.");
        return x;
    }
    if (rows == 0 || cols == 0) {
        return x;
    }
    const Eigen::Map<const RowMajorMatrix> source(data, rows, cols);
    const Eigen::MatrixXf a = source;
    const Eigen::Map<const Eigen::VectorXf> rhs(b.data, rows);
    const Eigen::JacobiSVD<Eigen::MatrixXf> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
    // Eigen leaves out negligible singular values, so a rank-deficient matrix gets the
    // least-squares solution of smallest norm rather than a division by nearly zero.
    Eigen::Map<Eigen::VectorXf>(x.data, cols) = svd.solve(rhs);
    return x;
}

} // namespace velk::maths
