#pragma once

#include "scenegraph/SGSpline.h"
#include "spline/DoubleSpline.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A scalar curve over a double spline: `CurrentValue` is the spline's value at `Frame` blended with
// `ParentValue`. Its keys are double keys (SGDoubleControlPoint).
class SGDoubleSpline : public SGSpline {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGDoubleSpline(spline::DoubleSpline* spline);
    ~SGDoubleSpline() override;

    void OnInputConnected(SGBaseAttribute* attribute) override;
    void OnInputDisconnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override = 0;
    bool Process() override = 0;
    std::string GetName() override;

    spline::DoubleSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::DoubleSpline> m_Spline;
    double m_ParentValue = 0.0;
    int m_NbKeys = 0;
    SGAttribute<double>* m_ParentValueIn = nullptr;
    SGAttribute<double>* m_CurrentValueOut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
