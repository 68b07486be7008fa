#pragma once

#include "jsengine/JSWrapperNode.h"

namespace velk::jsengine {

// An inverse-kinematics effector for the effector properties panel.
class JSWrapperEffector : public JSWrapperNode {
    Q_OBJECT

public:
    JSWrapperEffector(JSEngine* engine, const std::string& uuid);
    ~JSWrapperEffector() override;

    Q_INVOKABLE void setPinningMode(int newPinningMode);
    // 0 none, 1 translation, 2 rotation, 3 both; read from the node, never cached.
    Q_INVOKABLE int getPinningMode();
    Q_INVOKABLE void setUpInfluence(int newUpInfluence);
    Q_INVOKABLE void setPriority(int newPriority);
};

} // namespace velk::jsengine
