#pragma once

#include "jsengine/JSWrapperNode.h"

#include <QVariantList>

namespace velk::jsengine {

// An annotation for the annotation tool: its strokes, the visibility of its plane and strokes, and the camera
// stored with it.
class JSWrapperAnnotation : public JSWrapperNode {
    Q_OBJECT

public:
    JSWrapperAnnotation(JSEngine* engine, const std::string& uuid);
    ~JSWrapperAnnotation() override;

    // The text sent for one pen stroke: [[x1,y1,x2,y2],...]; an element that is no list gives [].
    static QString StrokeText(const QVariantList& stroke);

    Q_INVOKABLE void addStroke(QVariantList stroke);
    Q_INVOKABLE void showAnnotationPlane(bool planeVisibility);
    Q_INVOKABLE void showAnnotationStrokes(bool strokesVisibility);
    Q_INVOKABLE void saveCameraPosition();
    Q_INVOKABLE void clearStrokes();
};

} // namespace velk::jsengine
