#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SGSpline.h"
#include "spline/QuatSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A rotation curve over a quaternion spline: `CurrentR` is the spline's rotation at `Frame`, weighted from the
// identity and applied on the left of `ParentR`. Its keys are quaternion keys (SGQuatControlPoint).
class SGQuatSpline : public SGSpline {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGQuatSpline(spline::QuatSpline* spline);
    ~SGQuatSpline() override;

    void OnInputConnected(SGBaseAttribute* attribute) override;
    void OnInputDisconnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    // The rotation vector of the spline's value at every whole frame from first to last.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
    spline::QuatSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::QuatSpline> m_Spline;
    maths::Quaternion m_ParentR;
    int m_NbKeys = 0;
    SGAttribute<maths::Quaternion>* m_ParentRIn = nullptr;
    SGAttribute<maths::Quaternion>* m_CurrentROut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
