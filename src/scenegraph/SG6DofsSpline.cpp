/*
 * Gathers connected keys into a translation spline and a rotation spline, and puts out the
 * translation at the current frame. Connecting an input fills the splines; UpdateInternals and
 * Process then run the translation through the base class's blending, while the sampling methods
 * hand either spline's values straight to the caller.
 */
#include "scenegraph/SG6DofsSpline.h"

#include "scene/NodeType.h"
#include "scenegraph/SG6DofsControlPoint.h"
#include "scenegraph/SGTCBControlPoint.h"

namespace velk::scenegraph {

SG6DofsSpline::SG6DofsSpline(spline::TCBSpline* translations, spline::QuatSpline* rotations)
    : SGBlendedSpline(
        scene::NodeTypes::Trajectory, translations->GetName(), "ParentT", "CurrentT", maths::Real3(0.0, 0.0, 0.0))
    , m_Translations(translations)
    , m_Rotations(rotations)
{
}

void SG6DofsSpline::OnInputConnected(SGBaseAttribute* attribute)
{
    SGBaseNode* node = ConnectedKey(attribute);
    // A null node fails both casts, so an attribute without a key adds nothing.
    if (auto* wayPoint = dynamic_cast<SG6DofsControlPoint*>(node)) {
        AddKeyOnce(*m_Translations, wayPoint->GetTranslationControlPoint());
        AddKeyOnce(*m_Rotations, wayPoint->GetRotationControlPoint());
        return;
    }
    // A translation key (the trajectory command keys new trajectories with them) shapes the path only; it has
    // no rotation to give. Any other node is left out.
    if (auto* key = dynamic_cast<SGTCBControlPoint*>(node)) {
        // The splines may thus hold different numbers of keys: two way points with one translation
        // key between them make three translation keys but two rotation keys.
        AddKeyOnce(*m_Translations, key->GetControlPoint());
    }
}

bool SG6DofsSpline::UpdateInternals()
{
    return UpdateBlended(*m_Translations);
}

bool SG6DofsSpline::Process()
{
    return WriteBlended(m_Translations->Evaluate(GetFrame()), "VELKSceneGraph/SG6DofsSpline", 144);
}

std::string SG6DofsSpline::GetName()
{
    return m_Translations->GetName();
}

std::vector<maths::Real3> SG6DofsSpline::SampleRotations(int first, int last) const
{
    // The quaternion logarithm turns each rotation into a three-component vector, so that
    // rotations can be sampled in the same form as translations.
    return SampleFrames(first, last, [this](double frame) { return m_Rotations->Evaluate(frame).Log(); });
}

std::vector<maths::Real3> SG6DofsSpline::SampleTranslations(int first, int last) const
{
    return SampleFrames(first, last, [this](double frame) { return m_Translations->Evaluate(frame); });
}

} // namespace velk::scenegraph
