/*
 * Decides at which frames ghosts appear and samples the scene there. A request only raises
 * m_GhostsDirty; the next UpdateGhosts that finds the ghosts visible lowers it, builds
 * m_GhostFrames either at a fixed step or at the keys of the animation curves, and calls
 * SampleGhosts. That moves the scene's current frame through the list, stores transforms and
 * palettes in the shapes, puts the frame back and runs a nested update.
 */
#include "renderer/OVRARenderer.h"

#include "command/AnimLayerImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "maths/Matrix4x4.h"
#include "renderer/RendererState.h"
#include "renderer/SceneAccess.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

namespace velk::renderer {

void OVRARenderer::RequestGhostsUpdate()
{
    // Several requests before the next update collapse into one sampling, since this is a flag and
    // not a counter.
    m_GhostsDirty = 1;
}

void OVRARenderer::ReadGhostSettings()
{
    const std::string node = command::SceneImpl::GetDefaultGhostsSettings();
    GhostSettings& s = m_GhostSettings;
    // The enum is read into a local with a defined start value and then stored as an int, which is
    // the form the view mode tests in UpdateGhosts compare.
    scene::GhostsViewMode mode = scene::GhostsViewMode::OnFrames;
    Read(node, "ViewMode", mode);
    s.viewMode = static_cast<int>(mode);
    Read(node, "StartFrame", s.startFrame);
    Read(node, "EndFrame", s.endFrame);
    Read(node, "Snapping", s.step);
    Read(node, "Intensity", s.intensity);
    Read(node, "PrecedingStartColor", s.precedingStart);
    Read(node, "PrecedingEndColor", s.precedingEnd);
    Read(node, "FollowingStartColor", s.followingStart);
    Read(node, "FollowingEndColor", s.followingEnd);
}

void OVRARenderer::UpdateGhosts()
{
    common::Profiler profiler("UpdateGhosts");
    bool visible = false;
    Read(command::SceneImpl::GetDefaultGhostsSettings(), "Visibility", visible);
    m_GhostSettings.visible = visible;
    // Returning before the flag is taken keeps a request made while the ghosts are hidden; it is
    // served once they are shown.
    if (!visible)
        return;
    // The settings are read on every visible update, even without a request, so a changed colour
    // or intensity reaches the next drawn frame without new sampling.
    ReadGhostSettings();
    // The flag is taken and cleared in one step before sampling starts. This order also ends the
    // recursion: SampleGhosts runs a nested update, which must find the flag already at 0.
    if (m_GhostsDirty.exchange(0) == 0)
        return;
    // View mode 1 places ghosts at keys and ignores the snapping, so its range is measured with a
    // step of one frame.
    const double step = m_GhostSettings.viewMode == 1 ? 1.0 : m_GhostSettings.step;
    if (GhostFrames::IsCut(m_GhostSettings.startFrame, m_GhostSettings.endFrame, step))
        command::gLogger.Report(
            QStringLiteral("Ghosts show only the first %1 frames of the ghost range").arg(GhostFrames::kMaxFrames),
            QStringLiteral("Please shorten the ghost range or set a larger ghosts snapping."),
            command::Logger::Warning);
    if (m_GhostSettings.viewMode == 1) {
        CollectGhostKeyFrames();
    } else {
        if (!GhostFrames::IsUsableStep(m_GhostSettings.step))
            command::gLogger.Report(QStringLiteral("Ghosts snapping %1 cannot step the ghosts: a ghost is shown at "
                                                   "every frame.")
                                        .arg(QString::number(m_GhostSettings.step, 'g', 6)),
                QStringLiteral("Please set a ghosts snapping of at least 0.01."), command::Logger::Warning);
        m_GhostFrames
            = GhostFrames::FixedStep(m_GhostSettings.startFrame, m_GhostSettings.endFrame, m_GhostSettings.step);
    }
    // Shapes may still hold samples of an earlier run here, but RenderGhosts draws nothing while
    // the frame list is empty.
    if (m_GhostFrames.empty())
        return;
    common::PrintMessage(2, "Updating Ghosts WT.\n");
    SampleGhosts();
}

void OVRARenderer::SampleGhosts()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    const std::string time = command::SceneImpl::GetDefaultTime();
    // Kept so that the scene can be put back after the loop has written every ghost frame into it.
    double current = 0.0;
    Read(time, "CurrentFrame", current);
    const std::vector<std::string> managers = graph->GetNodesOfType(scene::NodeTypes::NumIKManager);
    const std::size_t count = m_GhostFrames.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The animation curves and layers evaluate at the written frame, and reading each manager's output
        // solves the IK there.
        graph->SetAttributeValue(time, "CurrentFrame", m_GhostFrames[i]);
        for (const std::string& manager : managers) {
            bool value = false;
            graph->GetAttributeValue(manager, "ForceUpdate", value);
        }
        for (ShapeInstance& instance : m_State.opaqueMeshes) {
            // The old samples go at the first frame, before the visibility test, so a hidden shape
            // ends up with an empty list instead of outdated ghosts.
            if (i == 0) {
                instance.m_GhostTransforms.clear();
                instance.m_GhostTransforms.reserve(count);
            }
            if (!instance.m_Visible)
                continue;
            maths::Matrix4x4 world;
            graph->GetAttributeValue(instance.m_Name, "WorldTransform", world);
            instance.m_GhostTransforms.push_back(world);
        }
        for (ShapeInstance& instance : m_State.skinnedMeshes) {
            const std::size_t joints = instance.m_JointUuids.size();
            if (i == 0) {
                // One empty palette per frame is created up front, because the joints below are
                // appended to the palette with index i.
                instance.m_GhostPalettes.assign(count, {});
                for (auto& palette : instance.m_GhostPalettes)
                    palette.reserve(joints);
            }
            for (std::size_t k = 0; k < joints; ++k) {
                maths::Matrix4x4 world;
                graph->GetAttributeValue(instance.m_JointUuids[k], "WorldTransform", world);
                const maths::Matrix4x4 bindInverse
                    = k < instance.m_BindInverses.size() ? instance.m_BindInverses[k] : maths::Matrix4x4();
                // The inverse bind matrix comes first: it takes a vertex from the bind pose into
                // the joint's space, and the joint's world matrix then places it at the sampled
                // frame. A joint without a stored inverse uses a default matrix.
                instance.m_GhostPalettes[i].push_back(bindInverse * world);
            }
        }
    }
    // Dereferencing the two iterators needs a list that is not empty, which UpdateGhosts has
    // checked. Frames 10, 20 and 30 give 10 and 30.
    const auto [first, last] = std::minmax_element(m_GhostFrames.begin(), m_GhostFrames.end());
    m_GhostFirstFrame = *first;
    m_GhostLastFrame = *last;
    graph->SetAttributeValue(time, "CurrentFrame", current);
    // Writing the frame changed the graph: the nested update brings every render object back to the current
    // frame, and its own ghost step finds nothing to sample. The lock is already held.
    RunUpdate();
}

bool OVRARenderer::IsGhostKeyFrame(double frame) const
{
    // One key on one curve is enough, so the search stops at the first hit. The rotation curve is
    // asked only when the translation curve gave no key at this frame.
    for (const auto& [translation, rotation] : m_GhostKeyCurves) {
        std::string key;
        if (!translation.empty())
            key = command::AnimLayerImpl::GetKey(translation, frame);
        if (key.empty() && !rotation.empty())
            key = command::AnimLayerImpl::GetKey(rotation, frame);
        if (!key.empty())
            return true;
    }
    return false;
}

void OVRARenderer::CollectGhostKeyCurves()
{
    m_GhostKeyCurves.clear();
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (int type : { int(scene::NodeTypes::Joint), int(scene::NodeTypes::NumIKEffector),
             int(scene::NodeTypes::NumIKPositionEffector), int(scene::NodeTypes::NumIKOrientationEffector) }) {
        for (const std::string& uuid : graph->GetNodesOfType(type)) {
            std::pair<std::string, std::string> curves { GetTranslationCurve(uuid, type),
                GetRotationCurve(uuid, type) };
            // A node with just one of the two curves is kept, which is why IsGhostKeyFrame tests
            // each name for being empty.
            if (!curves.first.empty() || !curves.second.empty())
                m_GhostKeyCurves.push_back(std::move(curves));
        }
    }
}

void OVRARenderer::CollectGhostKeyFrames()
{
    // The curves must be gathered first, since the predicate passed to AtKeys looks them up in
    // m_GhostKeyCurves. They are gathered anew each time, so added or removed curves are noticed.
    CollectGhostKeyCurves();
    m_GhostFrames = GhostFrames::AtKeys(
        m_GhostSettings.startFrame, m_GhostSettings.endFrame, [this](double frame) { return IsGhostKeyFrame(frame); });
}

} // namespace velk::renderer
