#pragma once

#include <memory>
#include <string>
#include <utility>

namespace velk::scenegraph {

// What every curve node does with its spline model, whatever the spline's type: it owns the spline, is named
// after it, and empties it when the whole graph goes, so that the keys need not each tell it of their deletion.
// Base is the curve's node class (SGSpline or a blended curve over it).
template <class Base, class Spline> class SGSplineOwner : public Base {
public:
    std::string GetName() override { return m_Spline->GetName(); }
    void LetGoOfModelObjects() override
    {
        if (m_Spline != nullptr) {
            m_Spline->Clear();
        }
    }

    Spline* GetSpline() const { return m_Spline.get(); }

protected:
    // Takes ownership of the spline; Base is built from the node type, the spline's name and the rest.
    template <class... Arguments>
    SGSplineOwner(Spline* spline, int nodeType, Arguments&&... arguments)
        : Base(nodeType, spline->GetName(), std::forward<Arguments>(arguments)...)
        , m_Spline(spline)
    {
    }

    std::unique_ptr<Spline> m_Spline;
};

} // namespace velk::scenegraph
