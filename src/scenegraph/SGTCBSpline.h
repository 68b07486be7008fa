#pragma once

#include "maths/Real3.h"
#include "scenegraph/SGSpline.h"
#include "spline/TCBSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A translation curve over a TCB spline: `CurrentT` is the spline's value at `Frame` blended with `ParentT`.
// Its keys are translation keys (SGTCBControlPoint).
class SGTCBSpline : public SGSpline {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGTCBSpline(spline::TCBSpline* spline);
    ~SGTCBSpline() override;

    void OnInputConnected(SGBaseAttribute* attribute) override;
    void OnInputDisconnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;
    std::string GetName() override;

    // The spline's value at every whole frame from first to last; empty when last < first.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
    spline::TCBSpline* GetSpline() const { return m_Spline.get(); }

protected:
    std::unique_ptr<spline::TCBSpline> m_Spline;
    maths::Real3 m_ParentT { 0.0, 0.0, 0.0 };
    int m_NbKeys = 0;

private:
    SGAttribute<maths::Real3>* m_ParentTIn = nullptr;
    SGAttribute<maths::Real3>* m_CurrentTOut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
