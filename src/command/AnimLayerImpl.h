#pragma once

#include "command/CommandStatus.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk::command {

// The workers of the animation-layer commands: the layers themselves, keying into the layered curves, and the
// keyframes of the timeline. A worker takes no lock: its caller holds the scene mutex.
//
// Every keyed attribute is driven by a stack of curves, one per layer that holds keys for it, ordered by the
// layers' levels: the top curve feeds the attribute, each curve takes the value of the one below through its
// parent input. Keys are written into the current layer's curves.
class AnimLayerImpl {
public:
    // Layers.

    // A new layer above all others, made current; its uuid.
    static std::string CreateNew(const std::string& name);
    // Makes the layer current (Changed); a uuid that names no layer is Rejected. The current layer after it.
    static std::string Select(const std::string& layerUuid, CommandStatus& status);
    // Unordered, and sorted by ascending level (equal levels by uuid, so the order is always the same).
    static std::vector<std::string> GetAll();
    static std::vector<std::string> GetAllSorted();
    // For a change that keys into the current layer: a scene without a recorded current layer gets one first (its
    // highest layer, else a new "Base Anim Layer"). Empty, with an error for the user, when none could be made.
    static std::string GetCurrent();
    // For a query, which changes nothing: the recorded current layer, else the layer GetCurrent would record, or
    // empty when the scene has no layer yet.
    static std::string FindCurrent();
    static bool IsCurrent(const std::string& layerUuid);
    // -1, 0.0 and 0 when the node or the attribute is missing.
    static int GetBlendingType(const std::string& layerUuid);
    static int SetBlendingType(const std::string& layerUuid, int blendingType, CommandStatus& status);
    static double GetWeight(const std::string& layerUuid);
    static double SetWeight(const std::string& layerUuid, double weight, CommandStatus& status);
    static int GetLevel(const std::string& layerUuid);
    // Whether keys may be written into the layer; tells the user why not.
    static bool CanAddKeysInLayer(const std::string& layerUuid);
    // Wires the layer's outputs into a new curve; false at the first connection that fails.
    static bool ConnectAnimLayerToAnimCurve(const std::string& layerUuid, const std::string& curveUuid);

    // Keying into the current layer. Each answers true when it made a new key, false when it rewrote the key
    // at that frame (two frames closer than 1e-5 are one) or keyed nothing. The key's value is corrected so that
    // the whole stack gives the target at the scene's current frame.
    static bool AddTKey(
        const std::string& nodeUuid, const std::string& attributeName, double frame, const maths::Real3& target);
    static bool AddRKey(
        const std::string& nodeUuid, const std::string& attributeName, double frame, const maths::QuatExpMap& target);
    static bool AddDoubleKey(
        const std::string& nodeUuid, const std::string& attributeName, double frame, double target);
    // As AddTKey and AddRKey at each frame in turn, for frames that rise (a frame that does not rise past the
    // same-frame tolerance is keyed on its own); most keys are made in bulk, the curve sorted and its tangents
    // computed once. The number of keys made.
    static std::size_t AddTKeys(const std::string& nodeUuid, const std::string& attributeName,
        const std::vector<double>& frames, const std::vector<maths::Real3>& targets);
    static std::size_t AddRKeys(const std::string& nodeUuid, const std::string& attributeName,
        const std::vector<double>& frames, const std::vector<maths::QuatExpMap>& targets);
    // The node's PinningMode, on one integer curve outside the layers.
    static bool AddIntKey(const std::string& nodeUuid, int value, double frame);
    // Keys the selection (everything keyable when nothing is selected) at the current frame; the keys made.
    static int KeySelected();

    // An attribute is keyable while unconnected or fed by an animation curve.
    static bool IsKeyable(const std::string& nodeUuid, const std::string& attributeName);
    static bool IsKey(const std::string& nodeUuid);
    static bool IsAnimCurve(const std::string& nodeUuid);
    static std::string GetKey(const std::string& curveUuid, double frame);
    // The first key of the curve's ControlPoints elements standing at the frame, found by a search of the keys'
    // times.
    static std::string FindKeyAtFrame(const std::string& curveUuid, double frame);
    // The pinning key of an effector or smart foot at the frame.
    static std::string GetIntKey(const std::string& nodeUuid, double frame);
    // Puts a new curve of the current layer into the stack of the node's attribute, by level.
    static void InsertAnimCurve(const std::string& curveUuid, const std::string& parentAttribute,
        const std::string& currentAttribute, const std::string& nodeUuid, const std::string& attributeName);
    // Curves wired to the current layer and the time.
    static std::string CreateTAnimCurve();
    static std::string CreateRAnimCurve();
    static std::string CreateDoubleAnimCurve();
    // (transform uuid, key uuid).
    static std::pair<std::string, std::string> CreateTKey(
        const std::string& keyName, double frame, const maths::Real3& translation);
    static std::pair<std::string, std::string> CreateRKey(
        const std::string& keyName, double frame, const maths::QuatExpMap& rotation);
    static std::pair<std::string, std::string> CreateDoubleKey(const std::string& keyName, double frame, double value);
    static std::pair<std::string, std::string> CreateIntKey(const std::string& keyName, double frame, int value);
    // The curve's own values (before blending) at every whole frame from first to last, rotations as rotation
    // vectors; empty for a node that is no translation, rotation or trajectory curve.
    static std::vector<maths::Real3> SampleAnimCurve(const std::string& curveUuid, int first, int last);

    // The timeline's keyframes: per time (ascending), the keys standing there; fullBody when more joint keys
    // stand there than the scene has joints.
    struct Keyframe {
        bool fullBody = false;
        std::vector<std::string> keys;
    };
    using KeyframeMap = std::map<double, Keyframe>;
    // Appends each key to the keyframe of exactly its time.
    // The timeline's keyframes: the keys of the joints (all when nothing is selected, else those the selected
    // joints influence), then of the effectors (all when nothing is selected, else the selected ones), and of
    // the selected lights, cameras and smart feet.
    static KeyframeMap GetKeyframes();
    static void AddKeysToKeyframes(const std::vector<std::string>& keyUuids, KeyframeMap& keyframes);
    // The joints' keyframes, then every other kind's keys joined to them in the order given.
    static KeyframeMap MergeKeyframes(const std::vector<std::string>& jointKeys,
        const std::vector<std::vector<std::string>>& otherKeys, std::size_t jointCount);
    // The keys of a curve, in ControlPoints order.
    static std::vector<std::string> GetKeys(const std::string& curveUuid);
    // The keys of a curve whose ControlPoints element is connected, in ControlPoints order; the node lists
    // of keys (joints, cameras) skip an element left unconnected.
    static std::vector<std::string> GetConnectedKeys(const std::string& curveUuid);

    // The timeline's key selection (apart from the curve view's).
    static std::vector<std::string> GetSelectedKeys();
    static bool IsKeySelected(const std::string& keyUuid);
    static void SelectKey(const std::string& keyUuid, bool eraseGroup, bool toggleIfSelected, CommandStatus& status);
    static void DeselectKey(const std::string& keyUuid, CommandStatus& status);
    static void SelectKeyframe(
        const std::vector<std::string>& keyUuids, bool eraseGroup, bool toggleIfSelected, CommandStatus& status);
    static void DeselectKeyframe(const std::vector<std::string>& keyUuids, CommandStatus& status);
    static void DeselectAllKeys(CommandStatus& status);
    // Deletes a key; its curve goes with its last key, the curve below then taking its place in the stack.
    static void DeleteKey(const std::string& keyUuid, CommandStatus& status);
    // Deletes the selected keys, leaving both key selections.
    static void DeleteSelectedKeys(CommandStatus& status);
    // The key at a frame, or the keys in [start, end], of the curve at the top of a joint's or transform's
    // LocalRotation / LocalTranslation stack.
    static std::string GetRKey(const std::string& nodeUuid, double frame);
    static std::string GetTKey(const std::string& nodeUuid, double frame);
    static std::vector<std::string> GetRKeys(const std::string& nodeUuid, double start, double end);
    static std::vector<std::string> GetTKeys(const std::string& nodeUuid, double start, double end);

    // The curve that `layerUuid` (empty: the current layer as recorded; no layer is made here) holds in the
    // stack driving `attributeName` of the node, or "" when that layer has no curve there. The attribute must
    // be one of the layered ones (LocalTranslation, Position, LookAt, LocalRotation, Orientation, Roll).
    static std::string GetAnimCurve(
        const std::string& nodeUuid, const std::string& attributeName, const std::string& layerUuid);
};

} // namespace velk::command
