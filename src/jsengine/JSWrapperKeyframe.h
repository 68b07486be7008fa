#pragma once

#include "jsengine/JSWrapperNode.h"

#include <string>
#include <vector>

namespace velk::jsengine {

// One marker of the timeline's keyframe strip: all keys at one time, as the keyframe model found them. A
// snapshot: only writing `time` changes it.
class JSWrapperKeyframe : public JSWrapperNode {
    Q_OBJECT
    Q_PROPERTY(double time READ getTime WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool fullBody READ isFullBody CONSTANT)

public:
    // keyUuids holds at least one key: the wrapper's uuid, name and icon are its first key's.
    JSWrapperKeyframe(JSEngine* engine, double time, const std::vector<std::string>& keyUuids, bool fullBody);
    ~JSWrapperKeyframe() override;

    double getTime() const { return m_Time; }
    // Moves every key to the new time (one undo version); a change of at most 1e-6 frames does nothing.
    void setTime(double time);
    // The same move as a step of a timeline drag, which the drag's end closes as one undo version.
    void DragTo(double time);
    // Whether the first key is selected.
    bool isSelected() const;
    void setSelected(bool selected);
    bool isFullBody() const { return m_FullBody; }
    const std::vector<std::string>& GetKeyUuids() const { return m_KeyUuids; }

    Q_INVOKABLE void selectAllKeys(bool eraseGroup, bool toggleIfSelected);
    Q_INVOKABLE void deselectAllKeys();

signals:
    void timeChanged();
    void selectedChanged();

private:
    void MoveTo(double time, bool (*retime)(const std::vector<std::string>&, double));

    double m_Time = 0.0;
    std::vector<std::string> m_KeyUuids;
    bool m_FullBody = false;
};

} // namespace velk::jsengine
