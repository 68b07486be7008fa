#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The commands of one annotation node: its drawn strokes, its stored camera and what it shows.
namespace velk::jsonengine::annotation {

class AddStroke final : public Callback {
public:
    AddStroke();
    std::string Execute(const Parameters& parameters) override;
};

class ClearStrokes final : public Callback {
public:
    ClearStrokes();
    std::string Execute(const Parameters& parameters) override;
};

class SaveCameraPosition final : public Callback {
public:
    SaveCameraPosition();
    std::string Execute(const Parameters& parameters) override;
};

class ShowAnnotationPlane final : public Callback {
public:
    ShowAnnotationPlane();
    std::string Execute(const Parameters& parameters) override;
};

class ShowAnnotationStrokes final : public Callback {
public:
    ShowAnnotationStrokes();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::annotation
