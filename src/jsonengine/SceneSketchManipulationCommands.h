#pragma once

#include "jsonengine/Callback.h"

#include <QVariant>

#include <string>

// The scene commands of the posing tools that work in screen space: the sketch stroke, scene lines and line
// previews, the drag of the selection, the brush and its threshold, and the camera stored in an annotation.
namespace velk::jsonengine::scene {

class Clicked final : public Callback {
public:
    Clicked();
    std::string Execute(const Parameters& parameters) override;
};

class AddLine final : public Callback {
public:
    AddLine();
    std::string Execute(const Parameters& parameters) override;
};

class EndSketch final : public Callback {
public:
    EndSketch();
    std::string Execute(const Parameters& parameters) override;
};

// Registered as "clearStroke".
class ClearSketch final : public Callback {
public:
    ClearSketch();
    std::string Execute(const Parameters& parameters) override;
};

class AddSceneLine final : public Callback {
public:
    AddSceneLine();
    std::string Execute(const Parameters& parameters) override;
};

class ClearSceneLines final : public Callback {
public:
    ClearSceneLines();
    std::string Execute(const Parameters& parameters) override;
};

class Draw3DLine final : public Callback {
public:
    Draw3DLine();
    std::string Execute(const Parameters& parameters) override;
};

// Its signal is declared for listeners of the command object; the interface learns of a drag from the bus, so
// nothing emits it.
class ManipulateSelectedNodes final : public Callback {
    Q_OBJECT

public:
    ManipulateSelectedNodes();
    std::string Execute(const Parameters& parameters) override;

signals:
    void NodeTranslationChanged(QVariant UUID, QVariant tx, QVariant ty, QVariant tz);
};

class RotateSelectedNodes final : public Callback {
public:
    RotateSelectedNodes();
    std::string Execute(const Parameters& parameters) override;
};

class SetBrush final : public Callback {
public:
    SetBrush();
    std::string Execute(const Parameters& parameters) override;
};

class SetBrushThreshold final : public Callback {
public:
    SetBrushThreshold();
    std::string Execute(const Parameters& parameters) override;
};

class MoveCameraToStoredPosition final : public Callback {
public:
    MoveCameraToStoredPosition();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
