#pragma once

#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "spline/TCBSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A translation curve over a TCB spline: `CurrentT` is the spline's value at `Frame` blended with `ParentT`.
// Its keys are translation keys (SGTCBControlPoint).
class SGTCBSpline : public SGBlendedSpline<maths::Real3> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGTCBSpline(spline::TCBSpline* spline);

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

    // The spline's value at every whole frame from first to last; empty when last < first.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
    spline::TCBSpline* GetSpline() const { return m_Spline.get(); }

protected:
    std::unique_ptr<spline::TCBSpline> m_Spline;
};

} // namespace velk::scenegraph
