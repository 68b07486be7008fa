/*
 * Turns calls on the renderer into lines of text, appended in the order they take the mutex, and
 * reads them back as copies. Calls that owe an answer give a neutral value or what a setter stored
 * earlier; the setters of answers leave no line. Two paths do more: an update copies the stroke
 * being sketched, and a pick of a node type other than 0 searches the scene's nodes. One
 * non-recursive mutex guards the lines, answers and flags, so each method records first, which
 * takes and releases it, and only then locks it again for its own state.
 */
#include "command/RecordingRendererFacade.h"

#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace velk::command {

namespace {

// The comma goes in only once the text is non-empty: "a", "", "b" gives "a,,b", but a leading
// empty item leaves no trace, so "", "a" gives "a". No items give an empty text.
std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        text += text.empty() ? item : "," + item;
    }
    return text;
}

// Uses the stream's default format, which expected lines must match: a bool becomes 1 or 0, and a
// double keeps six significant digits, so 0.1234567 is written 0.123457.
template <typename T> std::string Text(const T& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace

// Must be called without m_Mutex held, since locking it twice on one thread would hang or worse.
void RecordingRendererFacade::Record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.push_back(line);
}

// Returns a copy, so the caller can walk it while another thread goes on recording.
std::vector<std::string> RecordingRendererFacade::Calls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Calls;
}

std::vector<std::string> RecordingRendererFacade::CallsTo(const std::string& name) const
{
    std::vector<std::string> calls;
    // The bracket ends the name: without it "SetBackgroundColor" would also match the lines of
    // SetBackgroundColorA and SetBackgroundColorB.
    const std::string prefix = name + "(";
    for (const std::string& call : Calls()) {
        if (call.compare(0, prefix.size(), prefix) == 0) {
            calls.push_back(call);
        }
    }
    return calls;
}

// Empties the record only; the stored answers, the flags and the sketch polyline stay as they are.
void RecordingRendererFacade::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.clear();
}

void RecordingRendererFacade::AddPendings(const std::vector<std::string>& uuids)
{
    Record("AddPendings(" + Join(uuids) + ")");
}

void RecordingRendererFacade::RemoveResource(const std::string& uuid)
{
    Record("RemoveResource(" + uuid + ")");
}

void RecordingRendererFacade::RemoveResources(const std::vector<std::string>& uuids)
{
    Record("RemoveResources(" + Join(uuids) + ")");
}

void RecordingRendererFacade::ClearScene(bool final)
{
    Record("ClearScene(" + Text(final) + ")");
}

void RecordingRendererFacade::Init(int width, int height)
{
    Record("Init(" + Text(width) + "," + Text(height) + ")");
}

void RecordingRendererFacade::Render()
{
    Record("Render()");
}

void RecordingRendererFacade::Cleanup()
{
    Record("Cleanup()");
}

void RecordingRendererFacade::ResizeView(int panelHeight)
{
    Record("ResizeView(" + Text(panelHeight) + ")");
}

void RecordingRendererFacade::UpdateRenderer()
{
    Record("UpdateRenderer()");
    // Comes after Record has released the mutex, because the copy locks it itself.
    CopySketchPolyline();
}

void RecordingRendererFacade::UpdateNumIKManagers()
{
    Record("UpdateNumIKManagers()");
}

void RecordingRendererFacade::SetAnimationPlaying(bool playing)
{
    Record("SetAnimationPlaying(" + Text(playing) + ")");
}

void RecordingRendererFacade::SetCameraUid(const std::string& uuid)
{
    Record("SetCameraUid(" + uuid + ")");
}

void RecordingRendererFacade::SetCaptureRequest(int frame)
{
    Record("SetCaptureRequest(" + Text(frame) + ")");
}

void RecordingRendererFacade::AddStroke3D(const std::string& annotationUuid, const std::string& strokeName)
{
    Record("AddStroke3D(" + annotationUuid + "," + strokeName + ")");
}

// No strokes are kept here, so the count is 0 even after AddStroke3D.
int RecordingRendererFacade::ClearStrokes3D(const std::string& annotationUuid)
{
    Record("ClearStrokes3D(" + annotationUuid + ")");
    return 0;
}

void RecordingRendererFacade::SetSelectionRectangle(const std::vector<maths::Real3>& corners)
{
    std::vector<std::string> points;
    for (const maths::Real3& corner : corners) {
        points.push_back(Text(corner));
    }
    Record("SetSelectionRectangle(" + Join(points) + ")");
}

void RecordingRendererFacade::HideSelectionRectangle()
{
    Record("HideSelectionRectangle()");
}

void RecordingRendererFacade::GetManipulationMode(
    double mouseX, double mouseY, int& translation, int& rotation, int& scale)
{
    Record("GetManipulationMode(" + Text(mouseX) + "," + Text(mouseY) + ")");
    // The three codes are read under one lock, so a SetGizmoAnswer on another thread cannot mix
    // old and new ones. The mouse position only goes into the record and does not affect the
    // answer.
    std::lock_guard<std::mutex> lock(m_Mutex);
    translation = m_GizmoTranslation;
    rotation = m_GizmoRotation;
    scale = m_GizmoScale;
}

bool RecordingRendererFacade::IsGizmoHovered()
{
    Record("IsGizmoHovered()");
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GizmoHovered;
}

double RecordingRendererFacade::FitDisplaySizesToScene()
{
    Record("FitDisplaySizesToScene()");
    return 0.0;
}

void RecordingRendererFacade::FrameKeys()
{
    Record("FrameKeys()");
}

void RecordingRendererFacade::SetBackgroundColor(const scene::Color& color)
{
    Record("SetBackgroundColor(" + Text(color) + ")");
}

void RecordingRendererFacade::SetBackgroundColorA(const scene::Color& color)
{
    Record("SetBackgroundColorA(" + Text(color) + ")");
}

void RecordingRendererFacade::SetBackgroundColorB(const scene::Color& color)
{
    Record("SetBackgroundColorB(" + Text(color) + ")");
}

void RecordingRendererFacade::Trigger1()
{
    Record("Trigger1()");
}

void RecordingRendererFacade::Trigger2()
{
    Record("Trigger2()");
}

void RecordingRendererFacade::Trigger3()
{
    Record("Trigger3()");
}

void RecordingRendererFacade::Trigger4()
{
    Record("Trigger4()");
}

std::string RecordingRendererFacade::GetDisplaySettingsSummary()
{
    Record("GetDisplaySettingsSummary()");
    return std::string();
}

// Nodes, skeletons, cameras, transforms, joint properties and the reference pose.

// Selection, selection groups, influence flags, node creation, lines, strokes, annotations and views.
void RecordingRendererFacade::FrameJoints(const std::string& cameraUuid)
{
    Record("FrameJoints(" + cameraUuid + ")");
}

// Deletion, postures, copy and paste, poses, trails and dragging.

// Animation layers, keys and the curve view.

RendererFacade::PickedKey RecordingRendererFacade::Pick(double x, double y, int nodeType, double tolerance)
{
    Record("Pick(" + Text(x) + "," + Text(y) + "," + Text(nodeType) + "," + Text(tolerance) + ")");
    // Only type 0 gets the stored answer. The search by projection runs without m_Mutex but relies
    // on the caller's scene mutex.
    if (nodeType != 0) {
        return PickByProjection(x, y, nodeType, tolerance);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PickAnswer;
}

std::vector<RendererFacade::PickedKey> RecordingRendererFacade::SelectKeysInRect(
    double left, double top, double right, double bottom, bool dragging)
{
    Record("SelectKeysInRect(" + Text(left) + "," + Text(top) + "," + Text(right) + "," + Text(bottom) + ","
        + (dragging ? "true" : "false") + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A drag step gets no keys and leaves the stored answer in place for the call that ends the
    // drag.
    return dragging ? std::vector<PickedKey>() : m_KeysInRectAnswer;
}

void RecordingRendererFacade::SetPickAnswer(const PickedKey& answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PickAnswer = answer;
}

void RecordingRendererFacade::SetKeysInRectAnswer(const std::vector<PickedKey>& answer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_KeysInRectAnswer = answer;
}

// Scene settings and lights.

void RecordingRendererFacade::RequestGhostsUpdate()
{
    Record("RequestGhostsUpdate()");
}

// Scene files.

void RecordingRendererFacade::SetSketching(bool sketching)
{
    Record("SetSketching(" + Text(sketching) + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Ending a sketch does not clear the polyline, so the last copy can still be read afterwards.
    m_Sketching = sketching;
}

bool RecordingRendererFacade::IsSketching() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Sketching;
}

scene::Polyline RecordingRendererFacade::SketchPolyline() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SketchPolyline;
}

void RecordingRendererFacade::CopySketchPolyline()
{
    if (!IsSketching()) {
        return;
    }
    // The stroke is fetched before locking, so m_Mutex is held just for the move and never while
    // SketchImpl runs.
    scene::Polyline copy = SketchImpl::GetStroke();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SketchPolyline = std::move(copy);
}

// Picking, tool modes, undo and redo, camera navigation.

void RecordingRendererFacade::RequestScreenshot()
{
    Record("RequestScreenshot()");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ScreenshotRequested = true;
}

void RecordingRendererFacade::SetManipulating(bool manipulating)
{
    // Spelled out as true or false, unlike the flags written through Text, which appear as 1 or 0.
    Record(std::string("SetManipulating(") + (manipulating ? "true" : "false") + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Manipulating = manipulating;
}

bool RecordingRendererFacade::IsManipulating() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Manipulating;
}

bool RecordingRendererFacade::IsScreenshotRequested() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ScreenshotRequested;
}

RendererFacade::PickedKey RecordingRendererFacade::PickByProjection(
    double x, double y, int nodeType, double tolerance) const
{
    PickedKey nearest;
    // Starting from the tolerance makes it the outer limit, itself included. With a tolerance of 5
    // and nodes at distances 4, 6 and 4, the first is taken, the second refused and the third
    // replaces the first, as a tie goes to the later node. With none in reach the uuid stays
    // empty.
    double nearestDistance = tolerance;
    for (const std::string& node : SceneImpl::GetNodes(nodeType)) {
        const maths::Vec2 pixel = SceneImpl::NDCToScreen(NodeImpl::GetWorldPosition(node));
        const double distance = std::hypot(pixel.x - x, pixel.y - y);
        if (distance <= nearestDistance) {
            nearestDistance = distance;
            nearest.uuid = node;
        }
    }
    return nearest;
}

// Replaces all three codes: leaving out the scale puts it back to 7.
void RecordingRendererFacade::SetGizmoAnswer(int translation, int rotation, int scale)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GizmoTranslation = translation;
    m_GizmoRotation = rotation;
    m_GizmoScale = scale;
}

// Kept apart from the handle codes, so a test can have a gizmo hovered with no handle under the
// mouse.
void RecordingRendererFacade::SetGizmoHovered(bool hovered)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GizmoHovered = hovered;
}

} // namespace velk::command
