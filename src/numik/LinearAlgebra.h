#pragma once

#include "maths/Matrix3x3.h"
#include "maths/MatrixNxM.h"

namespace velk::numik {

// Thin SVD of A (of A^T when A has fewer rows than columns) with the singular values
// below max(s_max / 1000, 1e-10) set to zero. `smallest` is the smallest kept value
// (100000 when none is kept); `transposed` says whether A^T was decomposed.
void TruncatedSvd(const maths::MatrixNxM& A, maths::MatrixNxM& U, maths::MatrixNxM& S, maths::MatrixNxM& V,
    double& smallest, bool& transposed);

// The damping of the damping bound x for the smallest kept singular value: 0 when the
// value reaches x, x / 2 below x / 2, and sqrt((x - s) s) between.
double DampingForBound(double bound, double smallest);

// Replaces every kept singular value s by s / (s^2 + lambda^2).
void DampSingularValues(maths::MatrixNxM& S, double lambda);

// V S U^T, or its transpose for a decomposition of A^T: always n x r for A of r x n.
maths::MatrixNxM ComposePseudoInverse(
    const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V, bool transposed);

// Projector on the row space of A that the kept singular directions span.
maths::MatrixNxM RowSpaceProjector(
    const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V, bool transposed);

// out = a b with the very arithmetic of MatrixNxM's product (so with its bits), without
// allocating once `out` and `scratch` have held matrices of these sizes. `out` must be
// neither `a` nor `b`.
void MultiplyInto(
    const maths::MatrixNxM& a, const maths::MatrixNxM& b, maths::MatrixNxM& out, maths::MatrixNxM& scratch);

// out = a b^T, in the same arithmetic; `out` must be neither `a` nor `b`.
void MultiplyByTransposeInto(const maths::MatrixNxM& a, const maths::MatrixNxM& b, maths::MatrixNxM& out);

// out = J P for a null-space projector P, with the bits of MultiplyInto; the first
// layer's P is the identity, which needs no multiplication.
void MultiplyByProjectorInto(
    const maths::MatrixNxM& J, const maths::MatrixNxM& P, maths::MatrixNxM& out, maths::MatrixNxM& scratch);

// out = m^T, reusing the storage of `out`.
void TransposeInto(const maths::MatrixNxM& m, maths::MatrixNxM& out);

// Work matrices of ComposePseudoInverseInto, kept by the caller between calls.
struct ComposeScratch {
    maths::MatrixNxM t;
    maths::MatrixNxM vs;
    maths::MatrixNxM product;
};

// Work matrices of one layer of a solve step, kept between steps.
struct LayerWork {
    maths::MatrixNxM J;
    maths::MatrixNxM e;
    maths::MatrixNxM residual;
    maths::MatrixNxM JP;
    maths::MatrixNxM product;
    maths::MatrixNxM scratch;
};

// ComposePseudoInverse into `out` (not one of the inputs), with the same bits.
void ComposePseudoInverseInto(const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V,
    bool transposed, maths::MatrixNxM& out, ComposeScratch& scratch);

// RowSpaceProjector into `out`, with the same bits.
void RowSpaceProjectorInto(const maths::MatrixNxM& U, const maths::MatrixNxM& S, const maths::MatrixNxM& V,
    bool transposed, maths::MatrixNxM& out, ComposeScratch& scratch);

// Damped pseudo-inverse (n x r) of A (r x n) for the task e, and the undamped
// projector (n x n) on its kept row space.
void DampedPseudoInverse(const maths::MatrixNxM& A, const maths::MatrixNxM& e, double maxDamping, double reach,
    maths::MatrixNxM& pseudoInverse, maths::MatrixNxM& projector);

// A damped least-squares inverse of A (r x n) that is a continuous function of A and of its two dampings: with A A^T =
// U diag(s^2) U^T, the pseudo-inverse A^T U diag(1 / (max(s^2, weak^2) + floor^2)) U^T, n x r. Along a direction whose
// singular value s reaches `weak` it is the plain inverse 1 / s (with `floor` under it), along a weaker one s / weak^2:
// no step along a direction the limbs can hardly move along is longer than the task over `weak`, and none is cut off
// at a threshold. With `projector`, also V diag(s^2 / (s^2 + least^2)) V^T (n x n): the projector on A's row space
// but for the directions under `least`, where it fades out continuously, so that a lower layer works in what this one
// leaves and moves nothing the layer holds, however much damping the layer's own step takes.
void SmoothDampedPseudoInverse(const maths::MatrixNxM& A, double weak, double floor, maths::MatrixNxM& pseudoInverse,
    maths::MatrixNxM* projector, double least = 0.0);

// Undamped, truncated pseudo-inverse of a 3 x 3 matrix, in place.
void PseudoInverse3x3(maths::Matrix3x3& M);

} // namespace velk::numik
