#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scenegraph/SGSpline.h"
#include "spline/ExpMapSpline.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::scenegraph {

// A rotation curve over an exponential-map spline: like the quaternion curve, but its values keep a rotation
// vector continuous from one frame to the next. Its keys are exponential-map keys (SGExpMapControlPoint).
class SGExpMapSpline : public SGSpline {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGExpMapSpline(spline::ExpMapSpline* spline);
    ~SGExpMapSpline() override;

    void OnInputConnected(SGBaseAttribute* attribute) override;
    void OnInputDisconnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;
    std::string GetName() override;

    // The rotation vector of the spline's value at every whole frame from first to last.
    std::vector<maths::Real3> SampleValues(int first, int last) const;
    spline::ExpMapSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::ExpMapSpline> m_Spline;
    maths::QuatExpMap m_ParentR;
    int m_NbKeys = 0;
    SGAttribute<maths::QuatExpMap>* m_ParentRIn = nullptr;
    SGAttribute<maths::QuatExpMap>* m_CurrentROut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
