#pragma once

#include "scene/sketch/Annotation.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A sketched note with a stored view. Each evaluation fades the colour its strokes are drawn with toward a
// dim grey as the current camera turns away from the stored view, and asks the renderer to redraw them.
class SGAnnotation : public SGBaseNode {
public:
    // Takes ownership of the annotation; the node is named after it.
    explicit SGAnnotation(scene::Annotation* annotation);
    ~SGAnnotation() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override { return m_Annotation->GetName(); }

    // CurrentColor from Color and the two camera transforms; raises RefreshStrokes.
    void UpdateCurrentColor();

    scene::Annotation* GetAnnotation() const { return m_Annotation.get(); }

private:
    std::unique_ptr<scene::Annotation> m_Annotation;
};

} // namespace velk::scenegraph
