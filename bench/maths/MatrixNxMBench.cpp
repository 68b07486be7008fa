// The SVD services of MatrixNxM beside Eigen's JacobiSVD alone on the same data, at
// the sizes the IK solver decomposes (effector rows x joint parameters). The solver
// transposes a wide Jacobian before decomposing it, so the decomposition runs on n x r.
#include "maths/MatrixNxM.h"

#include <Eigen/Dense>
#include <Eigen/SVD>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using velk::maths::MatrixNxM;

// Fills a repeatable test matrix without random numbers. The sine alone is a function of a row
// phase plus a column phase, so its rank is at most two; the extra 1.5 where j % rows equals i
// repeats a diagonal across the columns and raises it. For 6 x 30, row 2 gets it at columns 2, 8,
// 14, 20 and 26.
MatrixNxM Jacobian(unsigned rows, int cols)
{
    MatrixNxM m(rows, cols);
    for (unsigned i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            m[i][j] = static_cast<float>(
                std::sin(0.37 * (i * cols + j + 1)) + (static_cast<int>(i) == j % static_cast<int>(rows) ? 1.5 : 0.0));
        }
    }
    return m;
}

// Copies one element at a time by row and column, so the two libraries see equal values whatever
// their storage order.
Eigen::MatrixXf ToEigen(const MatrixNxM& m)
{
    Eigen::MatrixXf result(m.GetRows(), m.GetCols());
    for (unsigned i = 0; i < m.GetRows(); ++i) {
        for (int j = 0; j < m.GetCols(); ++j) {
            result(i, j) = m[i][j];
        }
    }
    return result;
}

void PseudoInverse(benchmark::State& state)
{
    // Transposing here, outside the loop, keeps it out of the timing; a 6 x 30 Jacobian is
    // decomposed as 30 x 6.
    const MatrixNxM a = Jacobian(static_cast<unsigned>(state.range(0)), static_cast<int>(state.range(1))).Transposed();
    MatrixNxM U, S, V;
    for (auto _ : state) {
        MatrixNxM::PseudoInverse(a, U, S, V);
        benchmark::DoNotOptimize(S.GetData());
    }
}

void EigenJacobiSVD(benchmark::State& state)
{
    const Eigen::MatrixXf a
        = ToEigen(Jacobian(static_cast<unsigned>(state.range(0)), static_cast<int>(state.range(1))).Transposed());
    for (auto _ : state) {
        // The constructor does the decomposition. Thin factors of a 30 x 6 input are a 30 x 6 U
        // and a 6 x 6 V, not a 30 x 30 U.
        Eigen::JacobiSVD<Eigen::MatrixXf> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        benchmark::DoNotOptimize(svd.singularValues().data());
    }
}

void Solve(benchmark::State& state)
{
    // The matrix stays wide here: six rows give 6 equations in 30 unknowns.
    const MatrixNxM a = Jacobian(static_cast<unsigned>(state.range(0)), static_cast<int>(state.range(1)));
    MatrixNxM b(a.GetRows(), 1);
    for (unsigned i = 0; i < b.GetRows(); ++i) {
        // EigenJacobiSolve must use this same formula for its right-hand side, or the two timings
        // would no longer be of one problem.
        b[i][0] = static_cast<float>(i) * 0.1f - 0.3f;
    }
    for (auto _ : state) {
        MatrixNxM x = MatrixNxM::Solve(a, b);
        benchmark::DoNotOptimize(x.GetData());
    }
}

void EigenJacobiSolve(benchmark::State& state)
{
    const MatrixNxM source = Jacobian(static_cast<unsigned>(state.range(0)), static_cast<int>(state.range(1)));
    const Eigen::MatrixXf a = ToEigen(source);
    Eigen::VectorXf b(a.rows());
    for (Eigen::Index i = 0; i < b.size(); ++i) {
        b[i] = static_cast<float>(i) * 0.1f - 0.3f;
    }
    for (auto _ : state) {
        Eigen::JacobiSVD<Eigen::MatrixXf> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
        Eigen::VectorXf x = svd.solve(b);
        benchmark::DoNotOptimize(x.data());
    }
}

void IKSizes(benchmark::internal::Benchmark* b)
{
    // Each pair reaches the benchmarks as range(0), the rows, and range(1), the columns.
    b->Args({ 6, 30 })->Args({ 12, 60 })->Args({ 24, 120 });
}

} // namespace

BENCHMARK(PseudoInverse)->Apply(IKSizes);
BENCHMARK(EigenJacobiSVD)->Apply(IKSizes);
BENCHMARK(Solve)->Apply(IKSizes);
BENCHMARK(EigenJacobiSolve)->Apply(IKSizes);
