#pragma once

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/JointStart.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "skeleton/Joint.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velk::scenegraph {

// The node of one skeleton joint. Inputs are copied into the skeleton joint before evaluation, outputs are
// computed from it, and after an IK solve the manager node copies the solved values back into the inputs
// (UpdateExternals). The joint keeps its start (JointStart) apart from such a write-back.
class SGJoint : public SGBaseNode {
public:
    // Takes ownership; every default is read from the joint, so an imported skeleton keeps its pose.
    explicit SGJoint(skeleton::Joint* joint);
    ~SGJoint() override;

    // A rotation or translation written by anything but the joint itself is its start, as every input holds it
    // then: also when the write leaves the value the joint shows, a solve's, as it was (the pose baked).
    void OnInputWritten(SGBaseAttribute& attribute) override;
    // Connecting Parent makes this skeleton joint a child of the parent node's skeleton joint.
    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    skeleton::Joint* GetJoint() const { return m_Joint.get(); }
    // Consecutive joint ancestors.
    int GetDepth() const;
    // Ancestors up to and including the nearest branching joint: the bound of UpInfluence.
    int GetMaxUpInfluence() const;
    // Height of the joint subtree: the bound of DownInfluence.
    int GetMaxDownInfluence() const;

    // Writes the skeleton joint's solved values into the inputs. An evaluation, not an edit: it records nothing for
    // undo and leaves what a save keeps of the joint, its start, as it was.
    void UpdateExternals();

    // Whether the inputs still hold what the last UpdateExternals wrote: nothing but the solve has set them since.
    bool HoldsWriteBack() const { return m_Start.HoldsWriteBack(Inputs()); }
    // Whether one of them does: the frame's start is not what they show.
    bool HoldsAnyWriteBack() const { return m_Start.HoldsAnyWriteBack(Inputs()); }
    // The frame's solve starts from the joint's start, which a document and undo keep instead of a write-back.
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    std::shared_ptr<const SGValueSnapshot> KeptValue(const SGBaseAttribute& attribute) const override;
    // The inputs back to where the frame's solve starts, exactly (not within the tolerance of an ordinary write,
    // or the pose would depend on the frames visited before), copied into the skeleton joint.
    void RestartFrame();
    // The pose the inputs hold becomes the joint's start, as if set by a command: what a released drag of the
    // joint's chain left. Recorded for undo; the scene is modified when the start moved.
    void KeepPose();
    // The rotation whose bend the solve holds the joint on the side of (numik::SideNormal): the side is where it
    // points the joint's child bone.
    maths::QuatExpMap GetPreferredRotation() const;
    // Whether a preferred rotation gives a side at all: the identity, which every joint starts with and files that
    // never set one hold, gives none, whatever the rig's rest bend.
    static bool KeepsSide(const maths::QuatExpMap& preferred);

    // The joint shown at the frame's start for a while, then given back to the bit with what it knows of it.
    struct Shown {
        JointValues inputs;
        JointStart start;
    };
    Shown ShowStart();
    // The joint as it stands, for a sweep that moves the frame and must leave every joint as it found it: given
    // back with GiveBack, a solve's write-back stays a write-back and the start stays the start.
    Shown Standing() const { return Shown { Inputs(), m_Start }; }
    void GiveBack(const Shown& shown);

    // While a solve that lets events run holds the skeleton joints it moves, an evaluation of one of their nodes
    // (a query among those events) leaves the skeleton joint to the solve: its outputs then show the solve's
    // pose so far.
    class SolveHold {
    public:
        explicit SolveHold(const std::vector<SGJoint*>& joints);
        ~SolveHold();
        SolveHold(const SolveHold&) = delete;
        SolveHold& operator=(const SolveHold&) = delete;

    private:
        std::vector<SGJoint*> m_Joints;
    };

private:
    // While it lives, the joint writes its own inputs: a solve's values, or its start given back.
    class OwnWrite {
    public:
        explicit OwnWrite(SGJoint& joint);
        ~OwnWrite();
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;

    private:
        SGJoint& m_Joint;
        bool m_Was;
    };

    // The rotation and translation the inputs hold now.
    JointValues Inputs() const;
    // The same as held, nothing pulled: for a writer that may be the document's reader or an undo.
    JointValues HeldInputs() const;
    // Writes both exactly, connected or not.
    void WriteInputs(const JointValues& values);

    std::unique_ptr<skeleton::Joint> m_Joint;
    bool m_HeldBySolve = false;
    bool m_OwnWrite = false;
    int m_UpInfluence = 0;
    int m_DownInfluence = 0;
    std::string m_Effector;
    // The last LocalRotation read; a solved rotation is merged into it so the exponential map stays continuous.
    maths::QuatExpMap m_LocalRotation;
    JointStart m_Start;

    SGAttribute<std::string>* m_NameIn = nullptr;
    SGAttribute<maths::Matrix4x4>* m_ParentTransformIn = nullptr;
    SGAttribute<maths::QuatExpMap>* m_ParentRotationIn = nullptr;
    SGAttribute<maths::QuatExpMap>* m_LocalRotationIn = nullptr;
    SGAttribute<maths::Real3>* m_CenterIn = nullptr;
    SGAttribute<maths::Real3>* m_LocalTranslationIn = nullptr;
    SGAttribute<maths::Real3>* m_LocalScaleIn = nullptr;
    SGAttribute<int>* m_AnatomicalTypeIn = nullptr;
    SGAttribute<int>* m_UpInfluenceIn = nullptr;
    SGAttribute<int>* m_DownInfluenceIn = nullptr;
    SGAttribute<double>* m_RotWeightIn = nullptr;
    SGAttribute<double>* m_TransWeightIn = nullptr;
    SGAttribute<std::string>* m_EffectorIn = nullptr;
    SGAttribute<maths::QuatExpMap>* m_PreferredRotationIn = nullptr;
    SGAttribute<maths::Matrix4x4>* m_WorldTransformOut = nullptr;
    SGAttribute<maths::QuatExpMap>* m_WorldRotationOut = nullptr;
    SGAttribute<int>* m_EffectiveUpInfluenceOut = nullptr;
    SGAttribute<int>* m_EffectiveDownInfluenceOut = nullptr;
    SGAttribute<maths::QuatExpMap>* m_LocalRotationOut = nullptr;
    SGAttribute<maths::Real3>* m_LocalTranslationOut = nullptr;
    SGAttribute<maths::Real3>* m_LocalScaleOut = nullptr;
};

} // namespace velk::scenegraph
