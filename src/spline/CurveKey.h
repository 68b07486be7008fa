#pragma once

#include "scene/BaseNode.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace velk::spline {

// What every key kind holds: an id from a counter of its kind, the curve it belongs to (not owned) and its
// time, -1 until set. Member bodies live in CurveKeyImpl.h and are instantiated once per kind.
template <class Curve> class CurveKey : public scene::BaseNode {
public:
    CurveKey(const CurveKey&) = delete;
    CurveKey& operator=(const CurveKey&) = delete;

    std::int32_t GetId() const { return m_Id; }
    Curve* GetSpline() const { return m_Owner; }
    // Sets the owner pointer only; curves call it when they take or release the key.
    void SetSpline(Curve* spline) { m_Owner = spline; }

    double GetTime() const { return m_Time; }
    // Writes the time, then the owner redoes its order (and, for kinds that keep tangents up to date, every
    // tangent).
    void SetTime(double time);

protected:
    CurveKey(const std::string& name, const scene::NodeType& type);
    ~CurveKey() override = default;

    // For the kind's destructor, while `self` is still whole: an attached key leaves its curve.
    template <class Key> void LeaveSpline(Key* self)
    {
        if (m_Owner != nullptr) {
            m_Owner->RemoveControlPoint(self);
        }
    }

    std::int32_t m_Id;
    Curve* m_Owner = nullptr;
    double m_Time = -1.0;

private:
    static std::atomic<std::uint32_t> gNextId;
};

} // namespace velk::spline
