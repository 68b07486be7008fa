#pragma once

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGSpline.h"

#include <string>

namespace velk::scenegraph {

// A curve whose value of type T blends with the value arriving from the layer below. It declares, after the
// base attributes, `ControlPoints`, its parent input, its current output and `NbKeys`, and keeps the parent
// value and the key count its UpdateInternals reads. Instantiated for Real3, Quaternion, QuatExpMap and double.
template <class T> class SGBlendedSpline : public SGSpline {
protected:
    SGBlendedSpline(
        int nodeType, const std::string& name, const char* parentInput, const char* currentOutput, const T& neutral);

    // UpdateInternals of a blended curve: the shared step, the key count of `spline`, the parent value, then
    // every ControlPoints element read.
    template <class Spline> bool UpdateBlended(const Spline& spline)
    {
        SGSpline::UpdateInternals();
        m_NbKeys = static_cast<int>(spline.GetControlPoints().size());
        m_Parent = m_ParentIn->GetValue();
        PullControlPoints();
        return true;
    }

    // Process of a blended curve: the current output from the layer's blend of the parent value and `value`,
    // then NbKeys. An unknown blending type is reported as from `source` and `line` and passes the parent
    // value on.
    bool WriteBlended(const T& value, const char* source, int line);

    T m_Parent;
    int m_NbKeys = 0;

private:
    SGAttribute<T>* m_ParentIn = nullptr;
    SGAttribute<T>* m_CurrentOut = nullptr;
    SGAttribute<int>* m_NbKeysOut = nullptr;
};

} // namespace velk::scenegraph
