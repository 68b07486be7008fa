#pragma once

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"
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
// (UpdateExternals), which records them for undo.
class SGJoint : public SGBaseNode {
public:
    // Takes ownership; every default is read from the joint, so an imported skeleton keeps its pose.
    explicit SGJoint(skeleton::Joint* joint);
    ~SGJoint() override;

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

    // Writes the skeleton joint's solved values into the inputs and records the change for undo.
    void UpdateExternals();

    // Whether the inputs still hold what the last UpdateExternals wrote: nothing but the solve has set them since.
    bool HoldsSolvedValues() const { return m_HoldsSolvedValues; }
    // A rotation or translation that nothing drives and that holds a solve's write-back goes into a document as
    // its start value, the one the next frame's solve starts from: a file reopens to the scene's pose at every
    // frame, whichever frame was on screen when it was written.
    std::optional<SGDocumentValue> DocumentValue(const SGBaseAttribute& attribute) const override;
    // Takes the rotation and translation that nothing drives back to their start values, the ones last set by
    // anything but a solve, and copies the inputs into the skeleton joint. A solve at another frame starts from
    // there, never from where the solve of the last frame left the joint. True when an input changed.
    bool RestoreStartValues();
    // A driven rotation that an undo or a file gave back as its source's map takes the source's value to the bit:
    // the record keeps the map alone, and a quaternion a hair off would start the solve elsewhere.
    void SettleDrivenRotation();
    // Back to where a solve of the frame starts: a joint that holds a solve's values as RestoreStartValues takes
    // it; one set since (a command, an undo, a file) keeps what was set, which is its start.
    void RestartFrame();
    // The values the joint holds become its start, as if set by a command: what a released edit left. The frame's
    // pose before the release is remembered with its start until the frame changes, so that an undo back to it
    // finds the start it came from.
    void KeepAsStart();
    // Whether an input read since the last release gave back the frame's pose from before it (an undo past it).
    bool IsBackBeforeRelease() const { return m_BackBeforeRelease; }

    // The inputs as the last UpdateExternals left them.
    struct SolvedInputs {
        maths::QuatExpMap rotation;
        maths::Real3 center;
        maths::Real3 translation;
        maths::Real3 scale;
    };
    // Where a solve starts from: the rotation and translation it reads, and what the joint knows of where they
    // came from. Taken before a solve, given back to solve once more from the same place with other settings.
    struct SolveStart {
        maths::QuatExpMap rotation;
        maths::Real3 translation;
        maths::QuatExpMap startRotation;
        maths::Real3 startTranslation;
        SolvedInputs solved;
        bool holdsSolvedValues = false;
    };
    SolveStart TakeSolveStart() const;
    // Whether the inputs hold what the first solve from the start values wrote: the pose the frame reached
    // before any drag, which an undo of the drag gives back.
    bool HoldsFramePose() const;
    // Writes the start's values into the inputs exactly, connected or not, and copies them into the skeleton joint.
    void ResumeSolveStart(const SolveStart& start);

    // The joint as the frame's solve starts it, shown for a while: its start values, or its source's value for a
    // driven one. ShowStartPose returns what the joint held; GiveBack puts that back to the bit, flags included.
    struct HeldPose {
        maths::QuatExpMap rotation;
        maths::Real3 translation;
        maths::QuatExpMap localRotation;
        maths::QuatExpMap startRotation;
        maths::Real3 startTranslation;
        SolvedInputs solved;
        bool holdsSolvedValues = false;
        SolvedInputs framePose;
        bool framePoseKnown = false;
    };
    HeldPose ShowStartPose();
    void GiveBack(const HeldPose& held);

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
    // Whether the inputs, as they read now, hold what a solve wrote back rather than a value set since.
    bool InputsHoldSolveResult() const;
    // The values a save would keep of the inputs the joint writes itself.
    std::vector<QJsonValue> SavedInputs();
    // Held around the joint's own writes into its inputs: they change the document only where SavedInputs moved.
    class OwnWrite;

    std::unique_ptr<skeleton::Joint> m_Joint;
    bool m_HeldBySolve = false;
    int m_UpInfluence = 0;
    int m_DownInfluence = 0;
    std::string m_Effector;
    // The last LocalRotation read; a solved rotation is merged into it so the exponential map stays continuous.
    maths::QuatExpMap m_LocalRotation;
    // The rotation and translation as last set by anything but a solve (a file, a command, an undo, a source).
    maths::QuatExpMap m_StartRotation;
    maths::Real3 m_StartTranslation;
    // The inputs as the last UpdateExternals left them, and whether they still hold them.
    SolvedInputs m_Solved;
    bool m_HoldsSolvedValues = false;
    // The inputs as the first write-back from the start values left them, while those start values hold.
    SolvedInputs m_FramePose;
    bool m_FramePoseKnown = false;
    struct BeforeRelease {
        maths::QuatExpMap startRotation;
        maths::Real3 startTranslation;
        SolvedInputs framePose;
    };
    std::optional<BeforeRelease> m_BeforeRelease;
    bool m_BackBeforeRelease = false;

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
    SGAttribute<maths::Matrix4x4>* m_WorldTransformOut = nullptr;
    SGAttribute<maths::QuatExpMap>* m_WorldRotationOut = nullptr;
    SGAttribute<int>* m_EffectiveUpInfluenceOut = nullptr;
    SGAttribute<int>* m_EffectiveDownInfluenceOut = nullptr;
    SGAttribute<maths::QuatExpMap>* m_LocalRotationOut = nullptr;
    SGAttribute<maths::Real3>* m_LocalTranslationOut = nullptr;
    SGAttribute<maths::Real3>* m_LocalScaleOut = nullptr;
};

} // namespace velk::scenegraph
