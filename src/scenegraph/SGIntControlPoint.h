#pragma once

#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNodeAttributes.h"
#include "spline/IntControlPoint.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// An integer key: wraps one integer control point whose value is `Value` and whose time is `KnotValue`.
class SGIntControlPoint : public SGBaseNode {
public:
    // Takes ownership of the control point; the node is named after it.
    explicit SGIntControlPoint(spline::IntControlPoint* controlPoint);
    ~SGIntControlPoint() override;

    bool UpdateInternals() override;
    bool Process() override = 0;
    std::string GetName() override { return m_Name; }

    spline::IntControlPoint* GetControlPoint() const { return m_ControlPoint.get(); }

private:
    std::string m_Name;
    std::unique_ptr<spline::IntControlPoint> m_ControlPoint;
    SGAttribute<int>* m_ValueIn = nullptr;
    SGAttribute<double>* m_KnotValueIn = nullptr;
    SGAttribute<int>* m_ValueOut = nullptr;
    HeldParentTransform m_Parent;
};

} // namespace velk::scenegraph
