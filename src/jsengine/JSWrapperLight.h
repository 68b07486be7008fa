#pragma once

#include "jsengine/JSWrapperNode.h"

namespace velk::jsengine {

// A light for the light properties panel: type, colour and its two switches.
class JSWrapperLight : public JSWrapperNode {
    Q_OBJECT

public:
    JSWrapperLight(JSEngine* engine, const std::string& uuid);
    ~JSWrapperLight() override;

    Q_INVOKABLE void setType(int lightType);
    Q_INVOKABLE void setColor(double r, double g, double b);
    Q_INVOKABLE void setCastShadows(bool castShadows);
    Q_INVOKABLE void setCastLight(bool castLight);
};

} // namespace velk::jsengine
