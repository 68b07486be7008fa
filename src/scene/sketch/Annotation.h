#pragma once

#include "scene/BaseNode.h"
#include "scene/Color.h"
#include "scene/sketch/Stroke.h"

#include <string>
#include <utility>
#include <vector>

namespace velk::scene {

// A note on the scene: strokes on the screen, strokes placed in the scene (each with its own UUID text),
// the nodes it concerns, a colour and a comment.
class Annotation : public BaseNode {
public:
    explicit Annotation(const std::string& name);

    std::vector<Stroke> GetStrokes2D() const { return m_Strokes2D; }
    void SetStrokes2D(const std::vector<Stroke>& strokes) { m_Strokes2D = strokes; }
    std::vector<std::pair<std::string, Stroke>> GetStrokes3D() const { return m_Strokes3D; }
    void SetStrokes3D(const std::vector<std::pair<std::string, Stroke>>& strokes) { m_Strokes3D = strokes; }
    std::vector<std::string> GetAffectedNodes() const { return m_AffectedNodes; }
    void SetAffectedNodes(const std::vector<std::string>& nodes) { m_AffectedNodes = nodes; }
    Color GetColor() const { return m_Color; }
    void SetColor(const Color& color) { m_Color = color; }
    std::string GetComment() const { return m_Comment; }
    void SetComment(const std::string& comment) { m_Comment = comment; }
    std::string GetAuthor() const { return m_Author; }
    void SetAuthor(const std::string& author) { m_Author = author; }
    std::string GetDate() const { return m_Date; }
    void SetDate(const std::string& date) { m_Date = date; }
    bool GetStoredCameraSet() const { return m_StoredCameraSet; }
    void SetStoredCameraSet(bool set) { m_StoredCameraSet = set; }
    bool GetPlaneVisibility() const { return m_PlaneVisibility; }
    void SetPlaneVisibility(bool visible) { m_PlaneVisibility = visible; }
    bool GetStrokesVisibility() const { return m_StrokesVisibility; }
    void SetStrokesVisibility(bool visible) { m_StrokesVisibility = visible; }

private:
    std::vector<Stroke> m_Strokes2D;
    std::vector<std::pair<std::string, Stroke>> m_Strokes3D;
    std::vector<std::string> m_AffectedNodes;
    Color m_Color { 1.0, 1.0, 1.0, 1.0 };
    std::string m_Comment;
    std::string m_Author;
    std::string m_Date;
    // The annotation node writes these from its attributes before anything reads them.
    bool m_StoredCameraSet = false;
    bool m_PlaneVisibility = true;
    bool m_StrokesVisibility = true;
};

} // namespace velk::scene
