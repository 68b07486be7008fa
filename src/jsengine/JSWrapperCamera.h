#pragma once

#include "jsengine/JSWrapperNode.h"

#include <QString>
#include <QVariantList>

namespace velk::jsengine {

// A camera node for the view's navigation and the camera properties panel. Also a QML type, hence the
// unbound default constructor.
class JSWrapperCamera : public JSWrapperNode {
    Q_OBJECT

public:
    JSWrapperCamera();
    JSWrapperCamera(JSEngine* engine, const std::string& uuid);
    ~JSWrapperCamera() override;

    Q_INVOKABLE void snap(QString direction);
    // The Name attribute through the camera's own command; the `name` property still reads the node's.
    Q_INVOKABLE QString getName();
    Q_INVOKABLE void orbit(double deltaX, double deltaY);
    Q_INVOKABLE void pan(double deltaX, double deltaY);
    Q_INVOKABLE void setPosition(double x, double y, double z);
    // Degrees, like getOrientation: sent as a rotation vector in radians.
    Q_INVOKABLE void setOrientation(double x, double y, double z);
    // The orientation's rotation vector, in degrees.
    Q_INVOKABLE QVariantList getOrientation();
    Q_INVOKABLE void setLookAt(double x, double y, double z);
    Q_INVOKABLE void zoom(double deltaX, double deltaY);
    Q_INVOKABLE void setProjection(int projection);
    Q_INVOKABLE void setFoV(double fov);
    Q_INVOKABLE void setOrthoWidth(double orthoWidth);
    Q_INVOKABLE void setZNear(double znear);
    Q_INVOKABLE void setZFar(double zfar);
};

} // namespace velk::jsengine
