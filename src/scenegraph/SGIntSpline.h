#pragma once

#include "scenegraph/SGSpline.h"
#include "scenegraph/SGSplineOwner.h"
#include "spline/IntSpline.h"

namespace velk::scenegraph {

// An integer curve: `CurrentInt` is the spline's value at `Frame`. It has no parent input and does not blend.
// Its keys are integer keys (SGIntControlPoint).
class SGIntSpline : public SGSplineOwner<SGSpline, spline::IntSpline> {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGIntSpline(spline::IntSpline* spline);

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;

private:
    int m_NbKeys = 0;
    SGAttribute<int>* m_CurrentIntOut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
