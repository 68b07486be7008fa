#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "spline/ExpMapSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A rotation curve over an exponential-map spline: like the quaternion curve, but its values keep a rotation
// vector continuous from one frame to the next. Its keys are exponential-map keys (SGExpMapControlPoint).
class SGExpMapSpline : public SGBlendedSpline<maths::QuatExpMap> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGExpMapSpline(spline::ExpMapSpline* spline);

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

    // The rotation vector of the spline's value at every whole frame from first to last.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
    spline::ExpMapSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::ExpMapSpline> m_Spline;
};

} // namespace velk::scenegraph
