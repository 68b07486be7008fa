#include "renderer/OVRARenderer.h"

#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

namespace velk::renderer {

void OVRARenderer::ResizeView(int panelHeight)
{
    m_ProjectionDirty = true;
    gPanelHeight = static_cast<float>(panelHeight);
}

void OVRARenderer::LayoutViewports(int windowWidth, int windowHeight)
{
    const unsigned W = static_cast<unsigned>(gWindowWidth), H = static_cast<unsigned>(gWindowHeight);
    const unsigned hw = W / 2, hh = H / 2;
    const float w2 = static_cast<float>(hw) - 2.0f, h2 = static_cast<float>(hh) - 2.0f;
    ovra::camera_update_ortho_projection(m_ScreenCamera, -static_cast<float>(W / 2) - 1.0f,
        static_cast<float>(W / 2) + 1.0f, -static_cast<float>(H / 2) - 1.0f, static_cast<float>(H / 2) + 1.0f, 1.0f,
        10.0f);
    ovra::camera_set_viewport(m_ScreenCamera, 0, 0, static_cast<int>(W), static_cast<int>(H));
    const float a = static_cast<float>(windowWidth), total = static_cast<float>(windowHeight) + gPanelHeight;
    ovra::camera_update_ortho_projection(
        m_OverlayCamera, -a / 2.0f, a / 2.0f, -total / 2.0f, total / 2.0f, 1.0f, 10.0f);
    ovra::camera_set_viewport(m_OverlayCamera, 0, 0, windowWidth, static_cast<int>(total));
    if (m_Viewports.empty())
        return;

    ViewportClass* main = m_Viewports.front();
    main->m_Near = static_cast<float>(m_CameraZNear);
    main->m_Far = static_cast<float>(m_CameraZFar);
    main->m_FieldOfView = static_cast<float>(m_CameraFoV);
    main->SetupViewport(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), maths::Real3(0, 2, 25),
        maths::Real3(0, 0, -1), m_BackgroundColorA, m_BackgroundColorB);
    if (m_Viewports.size() < 5)
        return;

    struct DebugView {
        float x, y;
        maths::Real3 eye, lookAt;
        float fieldOfView;
        float offsetX, offsetY;
    };
    const float fhw = static_cast<float>(hw), fhh = static_cast<float>(hh);
    const DebugView views[4] = {
        { fhw + 1.0f, -1.0f, { 0, 10, 0 }, { 0, -0.9, -0.1 }, 0.0f, -0.5f * w2 - 2.0f, fhh - 0.5f * h2 },
        { 1.0f, fhh + 1.0f, { 5, 2, 0 }, { -5, -2, 0 }, 0.0f, 0.5f * w2 - fhw - 1.0f,
            -0.5f * h2 - (fhh + 1.0f) - 1.0f },
        { 1.0f, -1.0f, { 0, 0, 2 }, { 0, 0, -2 }, 90.0f, 0.5f * w2 - fhw - 1.0f, fhh - 0.5f * h2 },
        { fhw + 1.0f, fhh + 1.0f, { 0, 2, 25 }, { 0, 0, -1 }, 0.0f, -0.5f * w2 - 2.0f,
            -0.5f * h2 - (fhh + 1.0f) - 1.0f },
    };
    for (int i = 0; i < 4; ++i) {
        ViewportClass* viewport = m_Viewports[static_cast<std::size_t>(i + 1)];
        const DebugView& v = views[i];
        viewport->m_Index = 1;
        if (v.fieldOfView > 0.0f)
            viewport->m_FieldOfView = v.fieldOfView;
        viewport->m_OffsetX = v.offsetX;
        viewport->m_OffsetY = v.offsetY;
        viewport->SetupViewport(v.x, v.y, w2, h2, v.eye, v.lookAt, m_BackgroundColorA, m_BackgroundColorB);
    }
}

void OVRARenderer::UpdateBackgroundColors()
{
    for (ViewportClass* viewport : m_Viewports)
        viewport->SetBackgroundColors(m_BackgroundColorA, m_BackgroundColorB);
}

void OVRARenderer::SetBackgroundColorA(const scene::Color& color)
{
    if (m_Viewports.empty() || m_Viewports.front()->m_BackgroundQuad <= 0)
        return;
    m_BackgroundColorA = color;
    UpdateBackgroundColors();
}

void OVRARenderer::SetBackgroundColorB(const scene::Color& color)
{
    if (m_Viewports.empty() || m_Viewports.front()->m_BackgroundQuad <= 0)
        return;
    m_BackgroundColorB = color;
    UpdateBackgroundColors();
}

void OVRARenderer::SetBackgroundColor(const scene::Color& color)
{
    SetBackgroundColorA(color);
    SetBackgroundColorB(color);
}

void OVRARenderer::SetCameraUid(const std::string& uuid)
{
    m_CameraUid = uuid;
}

void OVRARenderer::AddPendings(const std::vector<std::string>& uuids)
{
    m_PendingCreations.insert(m_PendingCreations.end(), uuids.begin(), uuids.end());
}

void OVRARenderer::RemoveResource(const std::string& uuid)
{
    if (uuid.empty()) {
        common::PrintMessage(2, "Trying to remove a null Uid\n");
        return;
    }
    m_PendingDeletions.emplace(uuid, "Unused");
}

void OVRARenderer::RemoveResources(const std::vector<std::string>& uuids)
{
    for (const std::string& uuid : uuids)
        RemoveResource(uuid);
}

void OVRARenderer::ClearScene(bool final)
{
    for (const ShapeInstance& shape : gOpaqueMeshes)
        m_StaticMeshesToDelete.push_back(shape.m_Name);
    for (const ShapeInstance& shape : gTransparentMeshes)
        m_StaticMeshesToDelete.push_back(shape.m_Name);
    for (const ShapeInstance& shape : gSkinnedMeshes)
        m_SkinnedMeshesToDelete.push_back(shape.m_Name);
    for (ViewportClass* viewport : m_Viewports) {
        viewport->m_Disabled = true;
        viewport->m_Follow = false;
    }
    for (const auto& [path, id] : gTextureCache)
        if (final || id != gDefaultTexture)
            m_PendingDeletions.emplace(path, "Texture");
    if (final)
        ReleaseCapturedFrames();
}

void OVRARenderer::DeletePendings()
{
    for (const auto& [key, kind] : m_PendingDeletions) {
        if (kind != "Texture")
            continue;
        const auto cached = gTextureCache.find(key);
        if (cached != gTextureCache.end()) {
            ovra::texture_kill(cached->second);
            gTextureCache.erase(cached);
        }
    }
    m_PendingDeletions.clear();
    const auto killFirst = [](std::vector<ShapeInstance>& list, const std::string& name) {
        const auto it
            = std::find_if(list.begin(), list.end(), [&](const ShapeInstance& s) { return s.m_Name == name; });
        if (it == list.end())
            return false;
        ovra::mesh_kill(it->m_MeshId);
        list.erase(it);
        return true;
    };
    for (const std::string& name : m_StaticMeshesToDelete) {
        const auto opaque = std::find_if(
            gOpaqueMeshes.begin(), gOpaqueMeshes.end(), [&](const ShapeInstance& s) { return s.m_Name == name; });
        if (opaque != gOpaqueMeshes.end() && opaque->m_MeshId == m_GroundMeshId && m_GroundMeshId > 0) {
            const auto owned = std::find_if(gShapeInstances.begin(), gShapeInstances.end(),
                [this](const ShapeInstance* s) { return s->m_MeshId == m_GroundMeshId; });
            if (owned != gShapeInstances.end()) {
                delete *owned;
                gShapeInstances.erase(owned);
            }
            m_GroundMeshId = 0;
        }
        if (!killFirst(gOpaqueMeshes, name))
            killFirst(gTransparentMeshes, name);
    }
    m_StaticMeshesToDelete.clear();
    for (const std::string& name : m_SkinnedMeshesToDelete)
        killFirst(gSkinnedMeshes, name);
    m_SkinnedMeshesToDelete.clear();
}

// The scene synchronisation proper comes with the render objects; until then the update lays the views out,
// releases what was marked, and reads every IK manager's output so that the solve still runs each frame.
void OVRARenderer::UpdateRenderer()
{
    if (m_ProjectionDirty) {
        LayoutViewports(gWindowWidth, gWindowHeight);
        m_ProjectionDirty = false;
    }
    m_PendingCreations.clear();
    DeletePendings();
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    if (!graph->IsChanged())
        return;
    graph->SetChanged(false);
    UpdateNumIKManagers();
}

void OVRARenderer::UpdateNumIKManagers()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const std::string& uuid : graph->GetNodesOfType(scene::NodeTypes::NumIKManager)) {
        bool value = false;
        graph->GetAttributeValue(uuid, "ForceUpdate", value);
    }
}

// Entry points of the passes, picking and captures to come: they answer as a renderer with nothing to show.
void OVRARenderer::AddStroke3D(const std::string&, const std::string&) { }
int OVRARenderer::ClearStrokes3D(const std::string&)
{
    return 0;
}
void OVRARenderer::HideSelectionRectangle()
{
    gSelectionRectangleVisible = false;
}
void OVRARenderer::GetManipulationMode(double, double, int& translation, int& rotation)
{
    translation = 7;
    rotation = 7;
}
void OVRARenderer::FrameKeys() { }
void OVRARenderer::FrameJoints(const std::string&) { }
command::RendererFacade::PickedKey OVRARenderer::Pick(double, double, int, double)
{
    return {};
}
std::vector<command::RendererFacade::PickedKey> OVRARenderer::SelectKeysInRect(double, double, double, double, bool)
{
    return {};
}
void OVRARenderer::SetSketching(bool) { }

} // namespace velk::renderer
