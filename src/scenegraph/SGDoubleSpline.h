#pragma once

#include "scenegraph/SGBlendedSpline.h"
#include "spline/DoubleSpline.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A scalar curve over a double spline: `CurrentValue` is the spline's value at `Frame` blended with
// `ParentValue`. Its keys are double keys (SGDoubleControlPoint).
class SGDoubleSpline : public SGBlendedSpline<double> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGDoubleSpline(spline::DoubleSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;
    std::string GetName() override;
    void LetGoOfModelObjects() override
    {
        if (m_Spline != nullptr) {
            m_Spline->Clear();
        }
    }

    spline::DoubleSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::DoubleSpline> m_Spline;
};

} // namespace velk::scenegraph
