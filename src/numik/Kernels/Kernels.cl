// Kernels of the numerical IK solver. Matrices are row-major float arrays; a batch of
// matrices is stored one after the other. Frames and damping candidates index batches.

#define BLKSIZE 16
#define SMALLEPSILON 0.0000001
#define BIGEPSILON 0.0001
#define EPSILON 0.00001
#define PI 3.14159265359

// ---------------------------------------------------------------- device helpers

float4 QuatMul(float4 a, float4 b)
{
    return (float4)(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                    a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                    a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

float4 RotationVectorToQuat(float3 v)
{
    float d = length(v);
    if (d <= SMALLEPSILON) {
        return (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    }
    float3 axis = d > EPSILON ? v / d : (float3)(0.0f);
    return (float4)(axis * sin(d * 0.5f), cos(d * 0.5f));
}

float3 QuatLog(float4 q)
{
    float s = length(q.xyz);
    float c = q.w >= 1.0f ? 0.0f : (q.w <= -1.0f ? (float)PI : acos(q.w));
    float a = 2.0f * c;
    if (a > PI) {
        a -= 2.0f * (float)PI;
    }
    return s > BIGEPSILON ? q.xyz * (a / s) : (float3)(0.0f);
}

float3 Reparameterize(float3 v)
{
    float d = length(v);
    if (d > PI) {
        return -v * (d - (float)PI) / (sqrt(3.0f) * d);
    }
    return v;
}

// Row-vector rotation matrix of a unit quaternion into m[0..8].
void QuatToMatrix(float4 q, float* m)
{
    float X = 2.0f * q.x, Y = 2.0f * q.y, Z = 2.0f * q.z;
    m[0] = 1.0f - (Z * q.z + Y * q.y); m[1] = Z * q.w + Y * q.x;        m[2] = Z * q.x - Y * q.w;
    m[3] = Y * q.x - Z * q.w;        m[4] = 1.0f - (Z * q.z + X * q.x); m[5] = X * q.w + Z * q.y;
    m[6] = Y * q.w + Z * q.x;        m[7] = Z * q.y - X * q.w;        m[8] = 1.0f - (Y * q.y + X * q.x);
}

float4 QuatSlerp(float4 a, float4 b, float t)
{
    float c = dot(a, b);
    if (c < 0.0f) {
        b = -b;
        c = -c;
    }
    if (c < 1.0f - EPSILON) {
        float theta = acos(c);
        return (a * sin((1.0f - t) * theta) + b * sin(t * theta)) / sin(theta);
    }
    return a * (1.0f - t) + b * t;
}

// Affine product of two 4x4 row-major matrices: out = a b, last column (0, 0, 0, 1).
void Affine4x4(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += a[i * 4 + k] * b[k * 4 + j];
            }
            out[i * 4 + j] = s;
        }
        out[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
    }
}

// ---------------------------------------------------------------- matrix products

__kernel void KernelAB(__global const float* A, __global const float* B, __global float* C, int rows, int inner,
                       int cols)
{
    int batch = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= rows || j >= cols) {
        return;
    }
    __global const float* a = A + batch * rows * inner;
    __global const float* b = B + batch * inner * cols;
    float s = 0.0f;
    for (int k = 0; k < inner; ++k) {
        s += a[i * inner + k] * b[k * cols + j];
    }
    C[batch * rows * cols + i * cols + j] = s;
}

__kernel void KernelDAT(__global const float* D, __global const float* A, __global float* C, int rows, int cols)
{
    // C (cols x rows) = diag(D) A^T, with A rows x cols.
    int batch = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= cols || j >= rows) {
        return;
    }
    C[batch * rows * cols + i * rows + j] = D[batch * cols + i] * A[batch * rows * cols + j * cols + i];
}

__kernel void KernelAT(__global const float* A, __global float* C, int rows, int cols)
{
    int batch = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= rows || j >= cols) {
        return;
    }
    C[batch * rows * cols + j * rows + i] = A[batch * rows * cols + i * cols + j];
}

__kernel void KernelDirectCopy(__global const float* source, __global float* target, int count)
{
    int i = get_global_id(0);
    if (i < count) {
        target[i] = source[i];
    }
}

__kernel void KernelPrepareProjDelta(__global const float* UV, __global const float* W, __global const int* best,
                                     __global float* out, int rows, int cols, int dampings)
{
    // Columns of the minimum-damping U or V whose singular value was truncated are cleared.
    int frame = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= rows || j >= cols) {
        return;
    }
    int d = best[frame];
    int base = (frame * dampings + d) * rows * cols;
    float w = W[(frame * dampings + d) * cols + j];
    out[frame * rows * cols + i * cols + j] = fabs(w) > SMALLEPSILON ? UV[base + i * cols + j] : 0.0f;
}

__kernel void KernelAPlusEqualsToB(__global float* A, __global const float* B, int count)
{
    int i = get_global_id(0);
    if (i < count) {
        A[i] = A[i] + B[i];
    }
}

__kernel void KernelUpdateOptimizationVector(__global const float* jointPositions, __global const float* refPose,
                                             __global const float* jointWeights, __global const int* jointTypes,
                                             __global const int* offsets, __global const float* gains,
                                             __global float* out, int jointCount, int parameterCount, int gainCount)
{
    int joint = get_global_id(0);
    int gain = get_global_id(1);
    int frame = get_global_id(2);
    if (joint >= jointCount || gain >= gainCount) {
        return;
    }
    int o = offsets[joint];
    int base = frame * parameterCount;
    int target = (frame * gainCount + gain) * parameterCount;
    float g = gains[gain] * jointWeights[joint];
    int type = jointTypes[joint];
    if (type == 5 || type == 7) {
        float3 current = (float3)(jointPositions[base + o], jointPositions[base + o + 1], jointPositions[base + o + 2]);
        float3 reference = (float3)(refPose[o], refPose[o + 1], refPose[o + 2]);
        float3 r = Reparameterize(reference - current) * g;
        out[target + o] = r.x;
        out[target + o + 1] = r.y;
        out[target + o + 2] = r.z;
        if (type == 7) {
            out[target + o + 3] = 0.0f;
            out[target + o + 4] = 0.0f;
            out[target + o + 5] = 0.0f;
        }
    } else {
        int count = type == 1 ? 1 : 2;
        for (int k = 0; k < count; ++k) {
            out[target + o + k] = g * (refPose[o + k] - jointPositions[base + o + k]);
        }
    }
}

__kernel void KernelComputeMIs(__global const float* A, __global const float* B, __global float* C, int rows,
                               int inner, int cols)
{
    // C[i] = A[i] B[i] for a batch.
    int batch = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= rows || j >= cols) {
        return;
    }
    float s = 0.0f;
    for (int k = 0; k < inner; ++k) {
        s += A[batch * rows * inner + i * inner + k] * B[batch * inner * cols + k * cols + j];
    }
    C[batch * rows * cols + i * cols + j] = s;
}

__kernel void KernelJPPastMmmI(__global const float* jointPositions, __global const float* pastMm,
                               __global const float* steps, __global float* out, int parameterCount, int candidates)
{
    int p = get_global_id(0);
    int candidate = get_global_id(1);
    int frame = get_global_id(2);
    if (p >= parameterCount || candidate >= candidates) {
        return;
    }
    int base = frame * parameterCount + p;
    int index = (frame * candidates + candidate) * parameterCount + p;
    out[index] = jointPositions[base] + pastMm[base] + steps[index];
}

__kernel void KernelAddMItoPastMm(__global float* pastMm, __global const float* steps, __global const int* best,
                                  int parameterCount, int candidates)
{
    int p = get_global_id(0);
    int frame = get_global_id(1);
    if (p >= parameterCount) {
        return;
    }
    pastMm[frame * parameterCount + p] += steps[(frame * candidates + best[frame]) * parameterCount + p];
}

__kernel void KernelPastMmTs(__global const float* pastMm, __global const float* timeSteps, __global float* out,
                             int parameterCount, int timeStepCount)
{
    int p = get_global_id(0);
    int t = get_global_id(1);
    int frame = get_global_id(2);
    if (p >= parameterCount || t >= timeStepCount) {
        return;
    }
    out[(frame * timeStepCount + t) * parameterCount + p] = pastMm[frame * parameterCount + p] * timeSteps[t];
}

__kernel void KernelUpdateJP(__global float* jointPositions, __global const float* candidates,
                             __global const int* best, int parameterCount, int candidateCount)
{
    int p = get_global_id(0);
    int frame = get_global_id(1);
    if (p >= parameterCount) {
        return;
    }
    jointPositions[frame * parameterCount + p] =
        candidates[(frame * candidateCount + best[frame]) * parameterCount + p];
}

__kernel void KernelASingleB(__global const float* A, __global const float* B, __global float* C, int rows,
                             int inner, int cols)
{
    // C[i] = A B[i] with one shared A.
    int batch = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= rows || j >= cols) {
        return;
    }
    float s = 0.0f;
    for (int k = 0; k < inner; ++k) {
        s += A[i * inner + k] * B[batch * inner * cols + k * cols + j];
    }
    C[batch * rows * cols + i * cols + j] = s;
}

__kernel void KernelSingleAB(__global const float* A, __global const float* B, __global float* C, int rows,
                             int inner, int cols)
{
    // One product, tiled through local memory.
    __local float tileA[BLKSIZE][BLKSIZE];
    __local float tileB[BLKSIZE][BLKSIZE];
    int i = get_global_id(0);
    int j = get_global_id(1);
    int li = get_local_id(0);
    int lj = get_local_id(1);
    float s = 0.0f;
    for (int t = 0; t < (inner + BLKSIZE - 1) / BLKSIZE; ++t) {
        int ka = t * BLKSIZE + lj;
        int kb = t * BLKSIZE + li;
        tileA[li][lj] = (i < rows && ka < inner) ? A[i * inner + ka] : 0.0f;
        tileB[li][lj] = (kb < inner && j < cols) ? B[kb * cols + j] : 0.0f;
        barrier(CLK_LOCAL_MEM_FENCE);
        for (int k = 0; k < BLKSIZE; ++k) {
            s += tileA[li][k] * tileB[k][lj];
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (i < rows && j < cols) {
        C[i * cols + j] = s;
    }
}

__kernel void Kernel2AB(__global const float* A1, __global const float* B1, __global float* C1,
                        __global const float* A2, __global const float* B2, __global float* C2, int rows, int inner,
                        int cols)
{
    int which = get_global_id(2);
    int i = get_global_id(0);
    int j = get_global_id(1);
    if (i >= rows || j >= cols) {
        return;
    }
    __global const float* A = which == 0 ? A1 : A2;
    __global const float* B = which == 0 ? B1 : B2;
    float s = 0.0f;
    for (int k = 0; k < inner; ++k) {
        s += A[i * inner + k] * B[k * cols + j];
    }
    if (which == 0) {
        C1[i * cols + j] = s;
    } else {
        C2[i * cols + j] = s;
    }
}

// ---------------------------------------------------------------- tasks

__kernel void KernelEffectiveTask(__global const float* task, __global const float* J, __global const float* dq,
                                  __global float* out, int rows, int cols)
{
    // e' = e - J dq, per frame.
    int i = get_global_id(0);
    int frame = get_global_id(1);
    if (i >= rows) {
        return;
    }
    float s = 0.0f;
    for (int k = 0; k < cols; ++k) {
        s += J[frame * rows * cols + i * cols + k] * dq[frame * cols + k];
    }
    out[frame * rows + i] = task[frame * rows + i] - s;
}

__kernel void KernelCopyNextEffectiveTask(__global const float* nextTasks, __global const int* best,
                                          __global float* out, int rows, int dampings)
{
    int i = get_global_id(0);
    int frame = get_global_id(1);
    if (i < rows) {
        out[frame * rows + i] = nextTasks[(frame * dampings + best[frame]) * rows + i];
    }
}

__kernel void KernelEffectiveTaskNorm(__global const float* task, __global float* norms, int rows)
{
    int frame = get_global_id(0);
    float s = 0.0f;
    for (int i = 0; i < rows; ++i) {
        float v = task[frame * rows + i];
        s += v * v;
    }
    norms[frame] = sqrt(s);
}

__kernel void KernelCopyMatsModifyW(__global const float* W, __global const float* bounds,
                                    __global const float* smallest, __global float* out, int count, int dampings)
{
    // Damped copies s / (s^2 + lambda^2) of the singular values, one per candidate.
    int i = get_global_id(0);
    int d = get_global_id(1);
    int frame = get_global_id(2);
    if (i >= count || d >= dampings) {
        return;
    }
    float x = bounds[frame * dampings + d];
    float sMin = smallest[frame];
    float lambda = sMin >= x ? 0.0f : (x * 0.5f > sMin ? x * 0.5f : sqrt((x - sMin) * sMin));
    float s = W[frame * count + i];
    float denominator = s * s + lambda * lambda;
    out[(frame * dampings + d) * count + i] = denominator > 0.0f ? s / denominator : 0.0f;
}

// ---------------------------------------------------------------- kinematics

__kernel void KernelA24x4(__global const float* parameters, __global const int* jointTypes,
                          __global const int* offsets, __global const float* frames, __global float* locals,
                          int jointCount, int parameterCount, int dampings)
{
    // Local matrix of every joint from its anatomical values, per damping candidate.
    int joint = get_global_id(0);
    int d = get_global_id(1);
    int frame = get_global_id(2);
    if (joint >= jointCount || d >= dampings) {
        return;
    }
    int batch = frame * dampings + d;
    __global const float* p = parameters + batch * parameterCount + offsets[joint];
    int type = jointTypes[joint];
    float4 q = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    float3 t = (float3)(0.0f);
    if (type == 1) {
        q = (float4)(0.0f, 0.0f, sin(p[0] * 0.5f), cos(p[0] * 0.5f));
    } else if (type == 3) {
        q = QuatMul(RotationVectorToQuat((float3)(p[0], 0.0f, 0.0f)), RotationVectorToQuat((float3)(0.0f, 0.0f, p[1])));
    } else if (type == 4) {
        q = RotationVectorToQuat((float3)(p[0], p[1], 0.0f));
    } else if (type == 5 || type == 7) {
        q = RotationVectorToQuat((float3)(p[0], p[1], p[2]));
        if (type == 7) {
            t = (float3)(p[3], p[4], p[5]);
        }
    }
    float r[9];
    QuatToMatrix(q, r);
    __global const float* f = frames + joint * 9;
    // Rotation expressed in the parent: F^T R F.
    float m[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    s += f[a * 3 + i] * r[a * 3 + b] * f[b * 3 + j];
                }
            }
            m[i * 3 + j] = s;
        }
    }
    __global float* out = locals + (batch * jointCount + joint) * 16;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[i * 4 + j] = m[i * 3 + j];
        }
        out[i * 4 + 3] = 0.0f;
    }
    float3 tp = (float3)(t.x * f[0] + t.y * f[3] + t.z * f[6], t.x * f[1] + t.y * f[4] + t.z * f[7],
                         t.x * f[2] + t.y * f[5] + t.z * f[8]);
    out[12] = tp.x;
    out[13] = tp.y;
    out[14] = tp.z;
    out[15] = 1.0f;
}

__kernel void KernelAddJPPastMmJV(__global const float* jointPositions, __global const float* pastMm,
                                  __global const float* velocities, __global float* out, int parameterCount,
                                  int dampings)
{
    int p = get_global_id(0);
    int d = get_global_id(1);
    int frame = get_global_id(2);
    if (p >= parameterCount || d >= dampings) {
        return;
    }
    int index = (frame * dampings + d) * parameterCount + p;
    out[index] = jointPositions[frame * parameterCount + p] + pastMm[frame * parameterCount + p] + velocities[index];
}

__kernel void KernelFK(__global const float* locals, __global const float* centers, __global const int* chains,
                       __global const int* chainStarts, __global float* worlds, int chainCount, int jointCount)
{
    // Forward kinematics along each leaf chain (root first), per batch.
    int chain = get_global_id(0);
    int batch = get_global_id(1);
    if (chain >= chainCount) {
        return;
    }
    float parent[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = chainStarts[chain]; k < chainStarts[chain + 1]; ++k) {
        int joint = chains[k];
        float own[16];
        for (int i = 0; i < 16; ++i) {
            own[i] = locals[(batch * jointCount + joint) * 16 + i];
        }
        own[12] += centers[joint * 3];
        own[13] += centers[joint * 3 + 1];
        own[14] += centers[joint * 3 + 2];
        float result[16];
        Affine4x4(own, parent, result);
        for (int i = 0; i < 16; ++i) {
            worlds[(batch * jointCount + joint) * 16 + i] = result[i];
            parent[i] = result[i];
        }
    }
}

__kernel void KernelPFIKLTs2GTs(__global const float* locals, __global const float* centers,
                                __global const int* parents, __global float* worlds, int jointCount)
{
    // Joints are ordered parents first, so one pass per frame gives every result matrix.
    int frame = get_global_id(0);
    for (int joint = 0; joint < jointCount; ++joint) {
        float own[16];
        for (int i = 0; i < 16; ++i) {
            own[i] = locals[(frame * jointCount + joint) * 16 + i];
        }
        own[12] += centers[joint * 3];
        own[13] += centers[joint * 3 + 1];
        own[14] += centers[joint * 3 + 2];
        float parent[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        int p = parents[joint];
        if (p >= 0) {
            for (int i = 0; i < 16; ++i) {
                parent[i] = worlds[(frame * jointCount + p) * 16 + i];
            }
        }
        float result[16];
        Affine4x4(own, parent, result);
        for (int i = 0; i < 16; ++i) {
            worlds[(frame * jointCount + joint) * 16 + i] = result[i];
        }
    }
}

__kernel void KernelUpdatePastMmAndP(__global float* pastMm, __global const float* step, __global float* P,
                                     __global const float* projector, int parameterCount)
{
    int i = get_global_id(0);
    int j = get_global_id(1);
    int frame = get_global_id(2);
    if (i >= parameterCount || j >= parameterCount) {
        return;
    }
    int index = frame * parameterCount * parameterCount + i * parameterCount + j;
    P[index] -= projector[index];
    if (j == 0) {
        pastMm[frame * parameterCount + i] += step[frame * parameterCount + i];
    }
}

// ---------------------------------------------------------------- errors and choices

__kernel void KernelComputeErrs(__global const float* worlds, __global const int* effectorJoints,
                                __global const int* effectorKinds, __global const float* positionTargets,
                                __global const float* orientationTargets, __global float* errors, int effectorCount,
                                int jointCount, int candidates)
{
    int effector = get_global_id(0);
    int candidate = get_global_id(1);
    int frame = get_global_id(2);
    if (effector >= effectorCount || candidate >= candidates) {
        return;
    }
    __global const float* w = worlds + ((frame * candidates + candidate) * jointCount + effectorJoints[effector]) * 16;
    float error = 0.0f;
    if (effectorKinds[effector] == 12) {
        __global const float* t = positionTargets + (frame * effectorCount + effector) * 3;
        float3 d = (float3)(t[0] - w[12], t[1] - w[13], t[2] - w[14]);
        error = length(d);
    } else {
        __global const float* t = orientationTargets + (frame * effectorCount + effector) * 9;
        // Angle of R^T T from its trace.
        float trace = 0.0f;
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) {
                trace += w[k * 4 + i] * t[k * 3 + i];
            }
        }
        error = acos(clamp((trace - 1.0f) * 0.5f, -1.0f, 1.0f));
    }
    errors[(frame * candidates + candidate) * effectorCount + effector] = error;
}

__kernel void KernelErrsAndNextTask(__global const float* worlds, __global const int* effectorJoints,
                                    __global const float* positionTargets, __global float* errors,
                                    __global float* nextTasks, int effectorCount, int jointCount, int dampings)
{
    int effector = get_global_id(0);
    int d = get_global_id(1);
    int frame = get_global_id(2);
    if (effector >= effectorCount || d >= dampings) {
        return;
    }
    int batch = frame * dampings + d;
    __global const float* w = worlds + (batch * jointCount + effectorJoints[effector]) * 16;
    __global const float* t = positionTargets + (frame * effectorCount + effector) * 3;
    float3 e = (float3)(t[0] - w[12], t[1] - w[13], t[2] - w[14]);
    nextTasks[(batch * effectorCount + effector) * 3] = e.x;
    nextTasks[(batch * effectorCount + effector) * 3 + 1] = e.y;
    nextTasks[(batch * effectorCount + effector) * 3 + 2] = e.z;
    errors[batch * effectorCount + effector] = length(e);
}

__kernel void KernelSumErrs(__global const float* errors, __global const float* weights, __global float* sums,
                            int effectorCount)
{
    int candidate = get_global_id(0);
    float s = 0.0f;
    for (int k = 0; k < effectorCount; ++k) {
        float e = errors[candidate * effectorCount + k];
        s += weights[k] * e * e;
    }
    sums[candidate] = sqrt(s);
}

__kernel void KernelPastMmJointWeight(__global float* pastMm, __global const float* rotationWeights,
                                      __global const float* translationWeights, __global const int* parameterJoint,
                                      __global const int* parameterIsTranslation, int parameterCount)
{
    int p = get_global_id(0);
    int frame = get_global_id(1);
    if (p >= parameterCount) {
        return;
    }
    int joint = parameterJoint[p];
    float w = parameterIsTranslation[p] ? translationWeights[joint] : rotationWeights[joint];
    pastMm[frame * parameterCount + p] *= w;
}

__kernel void KernelCopyMats(__global const float* source, __global float* target, int count)
{
    int i = get_global_id(0);
    int copy = get_global_id(1);
    if (i < count) {
        target[copy * count + i] = source[i];
    }
}

__kernel void KernelCopyModifyW(__global const float* W, __global const float* lambdas, __global float* out,
                                int count, int dampings)
{
    int i = get_global_id(0);
    int d = get_global_id(1);
    int frame = get_global_id(2);
    if (i >= count || d >= dampings) {
        return;
    }
    float s = W[frame * count + i];
    float lambda = lambdas[frame * dampings + d];
    float denominator = s * s + lambda * lambda;
    out[(frame * dampings + d) * count + i] = denominator > 0.0f ? s / denominator : 0.0f;
}

__kernel void KernelCopyUVMats(__global const float* U, __global const float* V, __global float* outU,
                               __global float* outV, int countU, int countV, int dampings)
{
    int i = get_global_id(0);
    int d = get_global_id(1);
    int frame = get_global_id(2);
    if (d >= dampings) {
        return;
    }
    if (i < countU) {
        outU[(frame * dampings + d) * countU + i] = U[frame * countU + i];
    }
    if (i < countV) {
        outV[(frame * dampings + d) * countV + i] = V[frame * countV + i];
    }
}

// ---------------------------------------------------------------- kept for the GPU solve

__kernel void KernelAddJPPastMm(__global const float* jointPositions, __global const float* pastMm,
                                __global float* out, int count)
{
    int i = get_global_id(0);
    if (i < count) {
        out[i] = jointPositions[i] + pastMm[i];
    }
}

__kernel void KernelModifyUV(__global float* UV, __global const float* W, int rows, int cols)
{
    int i = get_global_id(0);
    int j = get_global_id(1);
    int frame = get_global_id(2);
    if (i < rows && j < cols && fabs(W[frame * cols + j]) <= SMALLEPSILON) {
        UV[frame * rows * cols + i * cols + j] = 0.0f;
    }
}

__kernel void KernelEffectiveTaskAndNorm(__global const float* task, __global const float* J,
                                         __global const float* dq, __global float* out, __global float* norms,
                                         int rows, int cols)
{
    int frame = get_global_id(0);
    float n = 0.0f;
    for (int i = 0; i < rows; ++i) {
        float s = 0.0f;
        for (int k = 0; k < cols; ++k) {
            s += J[frame * rows * cols + i * cols + k] * dq[frame * cols + k];
        }
        float v = task[frame * rows + i] - s;
        out[frame * rows + i] = v;
        n += v * v;
    }
    norms[frame] = sqrt(n);
}

__kernel void KernelLocalQuatFromSplines(__global const float* keyTimes, __global const float* keyQuats,
                                         __global const int* keyStarts, __global const float* sampleTimes,
                                         __global float* out, int jointCount)
{
    // Local quaternion of every joint at every time sample, by slerp of the bracketing keys.
    int joint = get_global_id(0);
    int sample = get_global_id(1);
    if (joint >= jointCount) {
        return;
    }
    int first = keyStarts[joint];
    int end = keyStarts[joint + 1];
    float4 q = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    float time = sampleTimes[sample];
    if (end > first) {
        if (time <= keyTimes[first]) {
            q = vload4(first, keyQuats);
        } else if (time >= keyTimes[end - 1]) {
            q = vload4(end - 1, keyQuats);
        } else {
            for (int k = first; k + 1 < end; ++k) {
                if (time < keyTimes[k + 1]) {
                    float t = (time - keyTimes[k]) / (keyTimes[k + 1] - keyTimes[k]);
                    q = QuatSlerp(vload4(k, keyQuats), vload4(k + 1, keyQuats), t);
                    break;
                }
            }
        }
    }
    vstore4(q, sample * jointCount + joint, out);
}
