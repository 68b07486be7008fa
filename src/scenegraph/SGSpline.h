#pragma once

#include "maths/Real3.h"
#include "motionedit/AnimLayer.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// Base of every animation curve. A curve evaluates its model spline at `Frame` and blends the result with the
// value coming from the layer below (its parent input) by the blending type and weight of its layer. Keys join
// a curve by connecting their `Self` output to the curve's `ControlPoints` hub.
class SGSpline : public SGBaseNode {
public:
    SGSpline(int nodeType, const std::string& name, bool undoTracked);

    ~SGSpline() override;

    // Empties a ControlPoints element that lost its key; the control point stays in the spline.
    void OnInputDisconnected(SGBaseAttribute* attribute) override;
    void OnInputWritten(SGBaseAttribute& attribute) override;

    double GetFrame() const { return m_Frame; }
    motionedit::AnimLayer::BlendingType GetBlendingType() const { return m_BlendingType; }
    double GetWeight() const { return m_Weight; }
    // Reads every dirty ControlPoints element, so each changed key hands its settings to its control point before
    // the spline is evaluated; a clean key has handed them already. A key's tangents follow its neighbours'
    // values: once every key has handed its own, the spline's tangents are the curve's, whichever order the keys
    // were evaluated in.
    void PullControlPoints();
    // The uuid of the first key, in the order of the ControlPoints elements, whose element is connected and whose
    // KnotValue lies within `tolerance` of `frame`; "" when there is none. Found by a search of the keys' times,
    // which are sorted again only after a key or a connection changed.
    std::string KeyAt(double frame, double tolerance);

protected:
    // Frame, blending type and weight into their caches.
    bool UpdateInternals() override;

    // The uuid a ControlPoints element carries (reading it evaluates the key first), or "" for any other
    // attribute.
    static std::string ConnectedKeyUuid(SGBaseAttribute* attribute);
    // The key node a ControlPoints element names, or null.
    static SGBaseNode* ConnectedKey(SGBaseAttribute* attribute);
    // One value per whole frame from first to last inclusive; nothing when last comes before first.
    template <class Evaluate> static std::vector<maths::Real3> SampleFrames(int first, int last, Evaluate evaluate)
    {
        std::vector<maths::Real3> samples;
        if (last < first) {
            return samples;
        }
        samples.reserve(static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1);
        for (int frame = first; frame <= last; ++frame) {
            samples.push_back(evaluate(static_cast<double>(frame)));
        }
        return samples;
    }
    // A blending type outside 0..2 cannot blend: reported in the invariant form with the kind's source and
    // line; the caller then writes its parent value.
    static void ReportBlendingType(const char* source, int line);

    // A control point belongs to one spline and occurs in it once: a key the spline holds already is not
    // added again. The spline itself refuses a null key and a negative time.
    template <class Spline, class Key> static bool AddKeyOnce(Spline& spline, Key* key)
    {
        if (key == nullptr) {
            return false;
        }
        // Only a key that names this spline as its owner can be in its list; a spline that holds its upkeep
        // reads membership from the key alone, without a search.
        const auto& keys = spline.GetControlPoints();
        if (key->GetSpline() == &spline
            && (spline.IsUpkeepHeld() || std::find(keys.begin(), keys.end(), key) != keys.end())) {
            return false;
        }
        return spline.AddControlPoint(key);
    }

    // The control point of the key a ControlPoints element names joins `spline` (once) when that key is a
    // `KeyNode`; any other node is left out.
    template <class KeyNode, class Spline> static void AddConnectedKey(SGBaseAttribute* attribute, Spline& spline)
    {
        if (auto* key = dynamic_cast<KeyNode*>(ConnectedKey(attribute))) {
            AddKeyOnce(spline, key->GetControlPoint());
        }
    }

    template <typename T> SGAttribute<T>* Typed(const std::string& name) const
    {
        return dynamic_cast<SGAttribute<T>*>(GetAttribute(name));
    }

    // Called by each kind once it has declared ControlPoints.
    void BindControlPoints() { m_ControlPoints = GetAttribute("ControlPoints"); }

private:
    // The connected keys' times in order, each with its element's place in the hub.
    struct KeyTime {
        double time;
        std::size_t place;
        SGBaseAttribute* element;
    };
    struct KeyTimes {
        std::vector<KeyTime> sorted;
        // ElementChanges when they were read.
        std::uint32_t readAt = 0;
    };
    // The key a connected element names and its KnotValue, or null.
    static SGAttribute<double>* KnotOf(SGBaseAttribute* element);
    void ReadKeyTimes();

    double m_Frame = 0.0;
    motionedit::AnimLayer::BlendingType m_BlendingType = motionedit::AnimLayer::Additive;
    double m_Weight = 1.0;
    SGAttribute<double>* m_FrameIn = nullptr;
    SGAttribute<motionedit::AnimLayer::BlendingType>* m_BlendingTypeIn = nullptr;
    SGAttribute<double>* m_WeightIn = nullptr;
    SGBaseAttribute* m_ControlPoints = nullptr;
    // Made by the first KeyAt.
    std::unique_ptr<KeyTimes> m_KeyTimes;
};

} // namespace velk::scenegraph
