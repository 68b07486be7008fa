#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SGBlendedSpline.h"
#include "spline/QuatSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A rotation curve over a quaternion spline: `CurrentR` is the spline's rotation at `Frame`, weighted from the
// identity and applied on the left of `ParentR`. Its keys are quaternion keys (SGQuatControlPoint).
class SGQuatSpline : public SGBlendedSpline<maths::Quaternion> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGQuatSpline(spline::QuatSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;
    void LetGoOfModelObjects() override
    {
        if (m_Spline != nullptr) {
            m_Spline->Clear();
        }
    }

    // The rotation vector of the spline's value at every whole frame from first to last.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
    spline::QuatSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::QuatSpline> m_Spline;
};

} // namespace velk::scenegraph
