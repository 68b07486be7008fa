#pragma once

#include "scenegraph/SGSpline.h"
#include "spline/IntSpline.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// An integer curve: `CurrentInt` is the spline's value at `Frame`. It has no parent input and does not blend.
// Its keys are integer keys (SGIntControlPoint).
class SGIntSpline : public SGSpline {
public:
    // Takes ownership of the spline; the node is named after it.
    explicit SGIntSpline(spline::IntSpline* spline);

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

    spline::IntSpline* GetSpline() const { return m_Spline.get(); }

private:
    std::unique_ptr<spline::IntSpline> m_Spline;
    int m_NbKeys = 0;
    SGAttribute<int>* m_CurrentIntOut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
