#pragma once

#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "spline/QuatSpline.h"
#include "spline/TCBSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A path with position and orientation: a translation spline and a quaternion spline keyed together by way
// points. Only the translation is evaluated and blended (`CurrentT`), as a translation curve does; the
// rotation spline serves drawing.
class SG6DofsSpline : public SGBlendedSpline<maths::Real3> {
public:
    // Takes ownership of both splines; the node is named after the translation spline.
    SG6DofsSpline(spline::TCBSpline* translations, spline::QuatSpline* rotations);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;
    void LetGoOfModelObjects() override
    {
        if (m_Translations != nullptr) {
            m_Translations->Clear();
        }
        if (m_Rotations != nullptr) {
            m_Rotations->Clear();
        }
    }

    // The rotation vectors and the translations at every whole frame from first to last.
    std::vector<maths::Real3> SampleRotations(int first, int last) const;
    std::vector<maths::Real3> SampleTranslations(int first, int last) const;
    spline::TCBSpline* GetTranslationSpline() const { return m_Translations.get(); }
    spline::QuatSpline* GetRotationSpline() const { return m_Rotations.get(); }

private:
    std::unique_ptr<spline::TCBSpline> m_Translations;
    std::unique_ptr<spline::QuatSpline> m_Rotations;
};

} // namespace velk::scenegraph
