/*
 * Retimes and selects a group of keys as one timeline marker. setTime and DragTo share MoveTo and
 * differ only in the command::Key function they hand it. The time is cached in m_Time and must
 * agree with the keys, whereas selection is kept in command::AnimLayer and asked for on each read.
 */
#include "jsengine/JSWrapperKeyframe.h"

#include "command/AnimLayer.h"
#include "command/Key.h"
#include "common/FatalCheck.h"

#include <cmath>
#include <utility>

namespace velk::jsengine {

namespace jswrapper_keyframe {
constexpr double kTimeTolerance = 1e-6;

// The base class is built before m_KeyUuids and needs a uuid at once. Calling front() on an empty
// vector is undefined, so an empty list yields an empty uuid.
std::string FirstKey(const std::vector<std::string>& keyUuids)
{
    return keyUuids.empty() ? std::string() : keyUuids.front();
}
} // namespace jswrapper_keyframe

JSWrapperKeyframe::JSWrapperKeyframe(
    JSEngine* engine, double time, const std::vector<std::string>& keyUuids, bool fullBody)
    : JSWrapperNode(engine, jswrapper_keyframe::FirstKey(keyUuids))
    , m_Time(time)
    , m_KeyUuids(keyUuids)
    , m_FullBody(fullBody)
{
}

JSWrapperKeyframe::~JSWrapperKeyframe() = default;

void JSWrapperKeyframe::setTime(double time)
{
    MoveTo(time, &command::Key::SetTime);
}

void JSWrapperKeyframe::DragTo(double time)
{
    MoveTo(time, &command::Key::SetTimeInDrag);
}

void JSWrapperKeyframe::MoveTo(double time, bool (*retime)(const std::vector<std::string>&, double))
{
    VELK_CHECK(!m_KeyUuids.empty(), "Keyframe should have on key at least.");
    if (m_KeyUuids.empty() || std::fabs(time - m_Time) <= jswrapper_keyframe::kTimeTolerance)
        return;
    // The retime's signals find the new time here; one that stood back leaves the keys, and so the timeline's
    // mark, where they were.
    const double previous = std::exchange(m_Time, time);
    // On refusal the old time returns and timeChanged is not emitted, so the marker still agrees
    // with its keys.
    if (!retime(m_KeyUuids, time)) {
        m_Time = previous;
        return;
    }
    emit timeChanged();
}

bool JSWrapperKeyframe::isSelected() const
{
    VELK_CHECK(!m_KeyUuids.empty(), "JSWrapperKeyframe MUST contain at least one SG Key.");
    return !m_KeyUuids.empty() && command::AnimLayer::IsKeySelected(m_KeyUuids.front());
}

void JSWrapperKeyframe::setSelected(bool selected)
{
    // The two false arguments keep the rest of the selection and do not toggle, so selecting a
    // selected keyframe leaves it selected.
    if (selected)
        command::AnimLayer::SelectKeyframe(m_KeyUuids, false, false);
    else
        command::AnimLayer::DeselectKeyframe(m_KeyUuids);
}

void JSWrapperKeyframe::selectAllKeys(bool eraseGroup, bool toggleIfSelected)
{
    command::AnimLayer::SelectKeyframe(m_KeyUuids, eraseGroup, toggleIfSelected);
}

void JSWrapperKeyframe::deselectAllKeys()
{
    command::AnimLayer::DeselectKeyframe(m_KeyUuids);
}

} // namespace velk::jsengine
