#pragma once

#include "numik/Convergence.h"

#include "maths/MatrixNxM.h"
#include "scene/BaseNode.h"

#include <climits>
#include <memory>
#include <vector>

namespace velk::skeleton {
class Joint;
}

namespace velk::numik {

class IKManager;

// One task of the solver, attached to one skeleton joint. While attached to a manager
// it owns three rows of the Jacobian and task of one priority layer.
class Effector : public scene::BaseNode {
public:
    Effector(const std::string& name, const scene::NodeType& type);
    ~Effector() override;

    virtual bool AttachToManager(IKManager* manager);
    virtual double SetUpInfluence(double upInfluence, bool force);
    virtual void Refresh();
    // Only an effector with an attached joint has a point or frame to evaluate.
    virtual bool IsEnabled() const { return m_AttachedJoint != nullptr; }
    // The live pose's rows from `firstRow`; a frame's rows (frame >= 0) at the effector's row offset.
    virtual void ComputeJacobian(maths::MatrixNxM& J, int firstRow);
    virtual void ComputeFrameJacobian(int frame, maths::MatrixNxM& J);
    virtual Convergence* ComputeTask(maths::MatrixNxM& e) = 0;
    virtual void ComputeFrameTask(int frame, maths::MatrixNxM& e) = 0;
    virtual void UpdateInfluences();
    // The joints the effector may move, taken again from the skeleton as it stands: taken while a file's
    // joints were still being linked, they would miss every joint above the first link made.
    void RefreshInfluences();
    virtual void UpdateMaxStep() = 0;

    void Update();
    // Update without the Jacobian rows, for a layer whose Jacobian is still current.
    void UpdateTask();
    void UpdateFrame(int frame, maths::MatrixNxM& J, maths::MatrixNxM& e);
    void ApplyWeight();
    void ApplyFrameWeight(maths::MatrixNxM& J, maths::MatrixNxM& e) const;
    void ComputeTaskOnly(maths::MatrixNxM& e) { ComputeTask(e); }
    bool Detach();
    bool Reattach();
    void SetManager(IKManager* manager);

    IKManager* GetManager() const { return m_Manager; }
    IKManager* GetLastManager() const { return m_LastManager; }
    skeleton::Joint* GetAttachedJoint() const { return m_AttachedJoint; }
    void SetAttachedJoint(skeleton::Joint* joint) { m_AttachedJoint = joint; }

    int GetRows() const { return m_Rows; }
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority) { m_Priority = priority; }
    int GetLayerIndex() const { return m_LayerIndex; }
    void SetLayerIndex(int index) { m_LayerIndex = index; }
    int GetRowOffset() const { return m_RowOffset; }
    void SetRowOffset(int offset) { m_RowOffset = offset; }
    bool IsConverged() const { return m_Converged; }
    double GetWeight() const { return m_Weight; }
    void SetWeight(double weight) { m_Weight = weight; }
    int GetUpInfluence() const { return m_UpInfluence; }
    const std::vector<bool>& GetInfluenceBits() const { return m_InfluenceBits; }
    const std::vector<int>& GetStructuralInfluence() const { return m_StructuralInfluence; }
    Convergence* GetConvergence() const { return m_Convergence.get(); }

    // The effector may move joint-list entry k.
    bool Influences(std::size_t k) const
    {
        return k < m_StructuralInfluence.size() && k < m_InfluenceBits.size() && m_StructuralInfluence[k] != 0
            && m_InfluenceBits[k];
    }

protected:
    // The effector's three Jacobian rows from `firstRow`, for the live pose (frame < 0) or a frame's stored one.
    virtual void FillJacobian(maths::MatrixNxM& J, int firstRow, int frame) = 0;
    // Gives `copy` this effector's place and state in the solve (priority, layer and rows,
    // weight, influences, convergence record), attached to `joint` and listed by `manager`
    // without a layer rebuild.
    void CopySolveStateTo(Effector& copy, skeleton::Joint* joint, IKManager* manager) const;
    // Scale of this effector's rows inside a layer whose weight sum is `weightSum`.
    double WeightScale(double weightSum) const;
    // Whether an effector's three rows from `firstRow` lie inside `M`.
    static bool RowsFit(const maths::MatrixNxM& M, int firstRow)
    {
        return firstRow >= 0 && static_cast<unsigned>(firstRow) + 3 <= M.GetRows();
    }

    int m_Rows = 3;
    int m_Priority = 1;
    int m_LayerIndex = 0;
    int m_RowOffset = 0;
    bool m_Converged = false;
    double m_Weight = 1.0;
    int m_UpInfluence = INT_MAX;
    // The count last asked for: m_UpInfluence holds the joints found, fewer where the chain ended sooner.
    int m_RequestedUpInfluence = INT_MAX;
    std::vector<bool> m_InfluenceBits;
    std::vector<int> m_StructuralInfluence;
    std::unique_ptr<Convergence> m_Convergence;
    IKManager* m_Manager = nullptr;
    IKManager* m_LastManager = nullptr;
    skeleton::Joint* m_AttachedJoint = nullptr;
};

} // namespace velk::numik
