#pragma once

#include "maths/MatrixNxM.h"

namespace velk::numik {

// One priority level of the solve: the Jacobian and task that the effectors of one
// priority fill together, and the work matrices the prioritised step keeps for it.
class Layer {
public:
    Layer(int level, int rows, int columns, double reach);
    virtual ~Layer() = default;

    int GetLevel() const { return m_Level; }
    int GetRows() const { return static_cast<int>(m_Jacobian.GetRows()); }
    int GetColumns() const { return m_Jacobian.GetCols(); }

    maths::MatrixNxM& GetJacobian() { return m_Jacobian; }
    const maths::MatrixNxM& GetJacobian() const { return m_Jacobian; }
    maths::MatrixNxM& GetTask() { return m_Task; }
    const maths::MatrixNxM& GetTask() const { return m_Task; }
    maths::MatrixNxM& GetProjectedJacobian() { return m_ProjectedJacobian; }
    maths::MatrixNxM& GetPseudoInverse() { return m_PseudoInverse; }
    maths::MatrixNxM& GetProjector() { return m_Projector; }
    maths::MatrixNxM& GetResidualTask() { return m_ResidualTask; }

    double GetWeightSum() const { return m_WeightSum; }
    void SetWeightSum(double sum) { m_WeightSum = sum; }
    void AddToWeightSum(double value) { m_WeightSum += value; }
    double GetReach() const { return m_Reach; }
    void SetReach(double reach) { m_Reach = reach; }

private:
    int m_Level;
    maths::MatrixNxM m_Jacobian;
    maths::MatrixNxM m_Task;
    maths::MatrixNxM m_ProjectedJacobian;
    maths::MatrixNxM m_PseudoInverse;
    maths::MatrixNxM m_Projector;
    maths::MatrixNxM m_ResidualTask;
    double m_WeightSum = 0.0;
    double m_Reach;
};

} // namespace velk::numik
