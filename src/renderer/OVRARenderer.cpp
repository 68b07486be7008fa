/*
 * Starts the renderer on the host's current GL context, takes it down again and answers the debug
 * triggers. Init checks the GL version, starts ovra, loads the plug-ins and then makes the
 * cameras, fonts, meshes, gizmos and viewports. Cleanup releases the scene and these objects first
 * and stops ovra last, clearing the stored ids on the way. m_State holds what the renderer's
 * classes share, such as the window size, the shape instances and the display flags. Init and
 * Cleanup hold the renderer lock from start to end, and the texture decoder's hooks reach the
 * window only through queued events.
 */
#include "renderer/OVRARenderer.h"

#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/ElapsedTimer.h"
#include "common/PlatformLibraries.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "jsengine/bus/GlobalSignals.h"
#include "ovra/ovra.h"
#include "renderer/AncurveClass.h"
#include "renderer/GLVersion.h"
#include "renderer/JointClass.h"
#include "renderer/LightClass.h"
#include "renderer/RenderPoseClass.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scene/Material.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <epoxy/gl.h>

#include <cstring>

namespace velk::renderer {

namespace {

constexpr int kViewportCount = 5;

QString GLText(GLenum name)
{
    // glGetString returns null when no context is current or the name is not accepted; the caller
    // then gets an empty text instead of a crash.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? QString::fromUtf8(text) : QString();
}

// The engine and its image plug-in say why they refuse a file (its type, its size, the memory it needs); their
// lines join the program's log, where the user looks, beside the engine's own file.
void WriteEngineLogLine(const char* line, void*)
{
    command::gLogger.WriteLogLine(QString::fromUtf8(line), 1);
}

// Beside the program's log; empty, for no engine log, when there is no folder to write in.
std::string EngineLogPath()
{
    const QString log = command::gLogger.GetLogFilePath();
    return log.isEmpty() ? std::string() : QFileInfo(log).absolutePath().toStdString() + "/ovra.log.txt";
}

// Runs `call` on the thread of the application's events, after what waits there; nothing without an application.
template <typename Call> void OnEventThread(Call call)
{
    QCoreApplication* application = QCoreApplication::instance();
    // The application object is the context, so the call runs in that object's thread. The caller
    // has usually moved on by then, so `call` must own what it uses and capture nothing by
    // reference.
    if (application != nullptr)
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

// The panel shows a file operation's own progress while one is open.
bool NoOperationShown()
{
    return command::SceneImpl::OpenOperations().OutermostOfThisThread() == nullptr;
}

// What the texture decoder tells the window, from its own thread: a picture ready asks for a frame, whose update
// takes it; long work shows on the progress panel.
TextureDecoder::Hooks WindowHooks()
{
    // The hooks capture nothing of the renderer, so an event still queued when the renderer goes
    // away touches only the global signals.
    TextureDecoder::Hooks hooks;
    hooks.decoded = [] { OnEventThread([] { emit jsengine::GlobalSignals::GetInstance()->glViewportChanged(); }); };
    hooks.progress = [](double percent, const std::string& words) {
        // `words` is a reference that may end with the hook, so the text is copied into the queued
        // call.
        OnEventThread([percent, text = QString::fromStdString(words)] {
            // Tested when the event is delivered, not when it is posted, so an operation opened in
            // the meantime still keeps the panel to itself.
            if (NoOperationShown())
                emit jsengine::GlobalSignals::GetInstance()->backgroundProgressChanged(percent, text);
        });
    };
    hooks.finished = [] {
        OnEventThread([] {
            if (NoOperationShown())
                emit jsengine::GlobalSignals::GetInstance()->progressFinished();
        });
    };
    return hooks;
}

} // namespace

// The new shape belongs to m_State.shapeInstances, whose entries Cleanup deletes. The returned
// pointer is only borrowed, which is why Cleanup also nulls the sphere and box members.
ShapeInstance* OVRARenderer::MakeStartupShape(int meshId)
{
    auto* shape = new ShapeInstance(meshId, std::string(), std::string());
    shape->m_Visible = false;
    shape->m_IsAnimated = false;
    m_State.shapeInstances.push_back(shape);
    return shape;
}

OVRARenderer::OVRARenderer()
    : OVRARenderer(QString())
{
}

OVRARenderer::OVRARenderer(const QString& applicationFolder)
    : m_SceneTextures(WindowHooks())
    , m_Gizmos(m_State)
{
    m_State.applicationFolder = applicationFolder.toStdString();
    m_BackgroundColorA = scene::Color(0.1, 0.1, 0.1, 1.0);
    m_BackgroundColorB = scene::Color(0.6, 0.6, 0.7, 1.0);
    // Trigger3 divides the counter by this frequency, so it is set up before any timing is done.
    common::ElapsedTimer::InitFrequency();
}

OVRARenderer::~OVRARenderer()
{
    // Cleanup released every engine object; what is left here holds none (a renderer that never started).
    for (JointClass* joint : m_Joints)
        delete joint;
    for (RenderPoseClass* pose : m_GhostPoses)
        delete pose;
    for (LightClass* light : m_Lights) {
        // With -1 the light's destructor skips its render_target_kill, which must not be called
        // here: ovra may never have started, or Cleanup has already ended it.
        light->m_ShadowTarget = -1;
        delete light;
    }
    for (AncurveClass* curve : m_Ancurves)
        delete curve;
    for (RdNodeClass* curve : m_Scurves)
        delete curve;
}

void OVRARenderer::Init(int width, int height)
{
    common::Profiler profiler("velk::renderer::OVRARenderer::Init");
    common::ElapsedTimer timer("velk::renderer::OVRARenderer::Init");
    common::PrintMessage(3, "\nRenderer Init -> Ovra version %s\n", ovra::version_get_str());
    const auto lock = LockRenderer();

    const auto* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // No version text means no usable context. This case is handed on before any other GL string
    // is read or logged.
    if (!versionText)
        RequireUsableGLVersion(nullptr);

    m_BoneMatrices = nullptr;
    const QString vendor = GLText(GL_VENDOR), rendererName = GLText(GL_RENDERER), version = GLText(GL_VERSION),
                  glsl = GLText(GL_SHADING_LANGUAGE_VERSION);
    common::PrintMessage(3, "Vendor: %s\n", qPrintable(vendor));
    common::PrintMessage(3, "Renderer: %s\n", qPrintable(rendererName));
    common::PrintMessage(3, "Version: %s\n", qPrintable(version));
    common::PrintMessage(3, "Glsl_ver: %s\n", qPrintable(glsl));
    LogLine(QStringLiteral("\nVendor: %1").arg(vendor));
    LogLine(QStringLiteral("Renderer: %1").arg(rendererName));
    LogLine(QStringLiteral("Version: %1").arg(version));
    LogLine(QStringLiteral("Glsl_ver: %1").arg(glsl));
    LogLine(QStringLiteral("Ovra version: %1").arg(QString::fromLatin1(ovra::version_get_str())));

    // The version accepted here is the one the render window is asked for below, so the check has
    // to come before render_window_init.
    const GLVersion asked = RequireUsableGLVersion(versionText);
    m_GLMajor = asked.major;
    m_GLMinor = asked.minor;

    const std::string engineLog = EngineLogPath();
    m_OvraReady = ovra::initialize_v2(engineLog.c_str(), &WriteEngineLogLine, nullptr);
    // Stored before the helpers below run, because CreateOverlayCameras takes its extents from
    // this size.
    m_State.windowWidth = width;
    m_State.windowHeight = height;
    ovra::render_window_init(nullptr, nullptr, width, height, "Off", false, m_GLMajor, m_GLMinor, true);
    ovra::renderer_msaa(true);
    m_State.renderStates.Reset();
    m_State.renderStates.SetCullAndWinding(true, 2305, 1029);

    LogCapabilities();
    const std::string application = m_State.ApplicationFolder();
    // Loaded before LoadFonts, which makes the first ftgl calls.
    ovra::load_plugin((application + "/plugin_tvk_ftgl_x64.dll").c_str(), false);
    LoadFonts(24);
    const bool codec = ovra::load_plugin((application + "/plugin_tvk_freeimage_x64.dll").c_str(), false);
    // Without the FreeImage plug-in the start goes on, and images are read through stb.
    ovra::texture_set_current_loader(codec ? "FreeImage" : "stb");
#if defined(__SANITIZE_ADDRESS__)
    // The plug-ins go at each stop, and with them the image libraries they brought (FreeImage, and through it
    // OpenMP's runtime, which keeps a block of its own from every load in a global). Kept loaded from here,
    // those libraries stay scanned and named by the leak check at exit; the plug-ins themselves, ours, still go.
    common::KeepPlatformLibrariesLoaded();
#endif

    InitShaders(m_State.AssetsPath() + "/shaders");
    CreateGrid();
    CreateOverlayCameras();
    CreateLightCameras();

    m_MouseX = 0;
    m_MouseY = 0;
    m_State.WritePalette();
    // Five points draw a closed rectangle: the four corners and the first one again.
    m_State.selectionRectangle = ovra::polyline_create(5);
    for (unsigned long long i = 0; i < 5; ++i)
        ovra::polyline_set_vertex_color(m_State.selectionRectangle, i, 1.0f, 1.0f, 1.0f, 1.0f);
    m_State.selectionRectangleVisible = false;
    m_PlaneMeshId = ovra::mesh_create_plane(50, 50, 50, 50, 0, 0, 0);
    m_AnnotationPlaneMeshId = ovra::mesh_create_plane(10, 10, 1, 1, 0, 0, 0);
    // A plane of 1 × 1 segments has 2 × 2 = 4 vertices, so the loop colours the whole plane. More
    // segments would need a longer loop.
    for (unsigned long long i = 0; i < 4; ++i)
        ovra::mesh_set_vertex_color(m_AnnotationPlaneMeshId, i, 1.0f, 1.0f, 1.0f, 0.2f);

    LoadEngineMeshes();
    m_Gizmos.LoadGizmos();
    CreateStartupShapes();
    // The viewports are appended, so this relies on the list being empty, as Cleanup leaves it.
    // The list owns them.
    for (int i = 0; i < kViewportCount; ++i)
        m_Viewports.push_back(new ViewportClass(m_State));
    m_ProjectionDirty = true;
    m_State.sketchLine = ovra::polyline_wideline_create(10000, 1.0f);
    LogLine(QStringLiteral("Done Renderer initialisation."));
}

void OVRARenderer::CreateGrid()
{
    m_GridId = ovra::grid_create();
    ovra::grid_set_lines_color(m_GridId, 0.7f, 0.7f, 0.7f, 1.0f);
    ovra::grid_set_main_lines_color(m_GridId, 1.0f, 1.0f, 1.0f, 1.0f);
    ovra::grid_set_main_x_axis_color(m_GridId, 1.0f, 0.0f, 0.0f, 1.0f);
    ovra::grid_set_main_z_axis_color(m_GridId, 0.0f, 0.0f, 1.0f, 1.0f);
    ovra::grid_set_render_params(m_GridId, 100, 100, 100, 100, true, true);
    ovra::object_set_position(m_GridId, 0.0f, 0.0f, 0.0f);
}

void OVRARenderer::CreateOverlayCameras()
{
    // The halves are whole numbers: a 1281 × 720 window gives w = 640 and h = 360, and the screen
    // camera then spans -641 to 641 and -361 to 361. One unit is about one pixel, with the origin
    // in the middle and a margin of one unit on each side.
    const float w = static_cast<float>(m_State.windowWidth / 2), h = static_cast<float>(m_State.windowHeight / 2);
    float position[3] = { 0.0f, 0.0f, 1.0f };
    float lookAt[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    // Seen from z = 1 towards the origin, near 1 and far 10 keep z = 0 down to -9, so flat drawing
    // at z = 0 lies on the near plane. The other two cameras, with -1 to 1, keep z = 2 down to 0.
    m_ScreenCamera = ovra::camera_create_ortho(-w - 1.0f, w + 1.0f, -h - 1.0f, h + 1.0f, 1.0f, 10.0f);
    m_OrthoCamera = ovra::camera_create_ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    m_OverlayCamera = ovra::camera_create_ortho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    for (int camera : { m_ScreenCamera, m_OrthoCamera, m_OverlayCamera })
        ovra::camera_set_view_params(camera, position, lookAt);
}

void OVRARenderer::CreateLightCameras()
{
    float position[3] = { 0.0f, 0.0f, 0.0f };
    float lookAt[3] = { 0.0f, 0.0f, 0.0f };
    // The 512 × 512 size and the ±256 extent below equal LightClass::kShadowMapSize but are
    // written out here, so a new shadow map size has to be changed in both places. Position and
    // target are both the origin, so the camera has no direction of its own yet.
    m_LightPerspectiveCamera = ovra::camera_create_perspective(90.0f, 512, 512, 0.1f, 20.0f, position, lookAt);
    m_LightOrthoCamera = ovra::camera_create_ortho(-256.0f, 256.0f, -256.0f, 256.0f, 0.1f, 20.0f);
}

void OVRARenderer::CreateStartupShapes()
{
    m_SphereInstance = MakeStartupShape(ovra::mesh_create_sphere(1.0f, 32.0f, 32.0f));
    m_BoxInstance = MakeStartupShape(ovra::mesh_create_box(1.0f, 1.0f, 1.0f, 1, 1, 1));
}

// A font that fails to load leaves its id at 0 and a warning in the log; the start goes on without
// it. The small font has a fixed size of 11, and only the big one follows the argument.
void OVRARenderer::LoadFonts(int bigSize)
{
    const std::string small = m_State.AssetsPath() + "/Engine/arial.ttf";
    const std::string big = m_State.AssetsPath() + "/Engine/arialbd.ttf";
    m_State.smallFontId = ovra::ftgl_load_font(small.c_str(), 11);
    m_BigFontId = ovra::ftgl_load_font(big.c_str(), bigSize);
    if (m_State.smallFontId == 0)
        common::PrintMessage(3, "WARNING: Couldn't load the font %s.\n", small.c_str());
    if (m_BigFontId == 0)
        common::PrintMessage(3, "WARNING: Couldn't load the font %s.\n", big.c_str());
}

void OVRARenderer::LogCapabilities()
{
    unsigned long long count = 0;
    ovra::renderer_get_num_capabilities(&count);
    for (unsigned long long i = 0; i < count; ++i) {
        // Zeroed on each pass, so a name that is not filled in reads as empty rather than as the
        // previous one.
        char name[128] = {};
        ovra::renderer_get_capability_name(i, name);
        int x = 0, y = 0, z = 0, w = 0;
        ovra::renderer_get_capability(name, &x, &y, &z, &w);
        common::PrintMessage(2, "Capa %02d %s\t %d %d %d %d\n", static_cast<int>(i), name, x, y, z, w);
        LogLine(QStringLiteral("Capa: %1 %2\t %3 %4 %5 %6")
                    .arg(i)
                    .arg(QString::fromLatin1(name))
                    .arg(x)
                    .arg(y)
                    .arg(z)
                    .arg(w));
        // The 29 characters are the name without its terminator, so a longer name with the same
        // start matches too. Each vector has four components and a 4 × 4 matrix takes four
        // vectors, so 1024 of them hold 256 matrices at most. A smaller limit is only reported.
        if (std::strncmp(name, "GL_MAX_VERTEX_UNIFORM_VECTORS", 29) == 0 && x < 1024)
            common::PrintMessage(2, "%s = %d, this is problem.\n", name, x);
    }
}

// The order matters. The scene and the decoder go first, since they may still use engine objects;
// then the objects held by the renderer, then whole ovra families, and only then the plug-ins, the
// window and ovra itself. Any new kind of ovra object needs its release before unload_all_plugins.
void OVRARenderer::Cleanup()
{
    const auto lock = LockRenderer();
    // The lock is already held here, hence the variants whose names end in Locked.
    ClearSceneLocked(true);
    DeletePendingsLocked();
    // Ends a texture decode under way, its reader with it: quitting waits for no picture.
    m_SceneTextures.Stop();
    ovra::polyline_killall();
    ReleaseCurveObjects();
    for (ViewportClass* viewport : m_Viewports)
        delete viewport;
    m_Viewports.clear();
    for (ShapeInstance* shape : m_State.shapeInstances)
        delete shape;
    m_State.shapeInstances.clear();
    m_SphereInstance = nullptr;
    m_BoxInstance = nullptr;
    m_Gizmos.Forget();
    for (scene::Material* material : m_State.engineMaterials)
        delete material;
    m_State.engineMaterials.clear();
    delete[] m_BoneMatrices;
    m_BoneMatrices = nullptr;
    ovra::ftgl_kill_all();
    m_State.smallFontId = 0;
    m_BigFontId = 0;

    // ovra's shut-down frees nothing on the host's context: every family is released here, while it is current.
    ovra::mesh_killall();
    ovra::camera_killall();
    ovra::gpu_program_killall();
    ovra::texture_killall();
    ovra::render_target_killall();
    ovra::grid_killall();
    ovra::bone_killall();
    ovra::circle_killall();
    ovra::sphere_killall();
    ovra::pyramid_killall();
    // The caches, lists and program ids from here on refer to objects that were just released.
    // They are emptied so that nothing draws with, or releases, an id that no longer exists.
    m_State.textureCache.clear();
    m_State.capturedFrames.clear();
    m_State.opaqueMeshes.clear();
    m_State.transparentMeshes.clear();
    m_State.skinnedMeshes.clear();
    m_EngineMeshes.m_Ids.clear();
    m_EngineShapes.clear();
    m_State.programs.ids.fill(0);
    m_State.programs.current = 0;
    m_State.programs.defaultTexture = 0;
    m_GroundMeshId = 0;
    m_DebugViewsSetAside = false;
    m_ProjectionDirty = true;
    ReleaseFrameObjects();

    ovra::unload_all_plugins();
    ovra::render_window_cleanup();
    ovra::terminate();
    m_OvraReady = false;
}

// Acts on each viewport under the mouse. A disabled one is enabled whatever the brush; an enabled
// one is disabled and stops following when a brush is active, and otherwise its follow flag flips.
// The borders count as inside, so a point on an edge shared by two viewports changes both.
void OVRARenderer::Trigger1()
{
    const auto lock = LockRenderer();
    for (ViewportClass* viewport : m_Viewports) {
        const float mx = static_cast<float>(m_MouseX), my = static_cast<float>(m_MouseY);
        if (mx < viewport->m_X || mx > viewport->m_X + viewport->m_Width || my < viewport->m_Y
            || my > viewport->m_Y + viewport->m_Height)
            continue;
        if (viewport->m_Disabled) {
            viewport->m_Disabled = false;
        } else if (m_Brush != 0) {
            viewport->m_Disabled = true;
            viewport->m_Follow = false;
        } else {
            viewport->m_Follow = !viewport->m_Follow;
        }
    }
}

void OVRARenderer::Trigger2()
{
    bool inTopRightCorner = false;
    {
        const auto lock = LockRenderer();
        // Cycles through 0, 1, 2, 3 and back to 0.
        m_State.debugState = (m_State.debugState + 1) % 4;
        common::PrintMessage(2, "m_DebugState = %d\n", m_State.debugState);
        // The corner is 47 pixels wide and 32 high: in a window 1920 wide, x from 1873 and y from
        // 0 to 31. It is tested under the lock, but the table is printed after the block has
        // released it.
        inTopRightCorner = m_MouseY < 32 && m_MouseX > m_State.windowWidth - 48;
    }
    if (inTopRightCorner)
        PrintInfluenceTable();
}

void OVRARenderer::Trigger3()
{
    const auto lock = LockRenderer();
    ViewportClass* viewport = GetViewportAt(m_MouseX, m_MouseY);
    // The top 20 pixels of a viewport hold the replay zones. A click that hits one returns at
    // once, so it changes neither the debug text nor the background; a click that misses them goes
    // on to the tests below.
    if (viewport && m_MouseY < viewport->m_Y + 20.0f) {
        if (m_MouseX < viewport->m_X + 25.0f) {
            // The start time in milliseconds: a counter of 30,000,000 at 10,000,000 ticks a second
            // gives 3000. Converting to double first keeps the fraction and avoids integer
            // overflow in the multiplication.
            viewport->m_ReplayStart = static_cast<double>(common::ElapsedTimer::GetCounter()) * 1000.0
                / static_cast<double>(common::ElapsedTimer::GetFrequency());
            viewport->m_ReplayPicture = -2;
            return;
        }
        if (m_MouseX >= 51 && m_MouseX <= 74 && !m_Viewports.empty()) {
            m_Viewports.front()->m_ReplayStart = -2.0;
            return;
        }
    }
    if (m_MouseY < 20) {
        m_ShowDebugText = !m_ShowDebugText;
    } else if (viewport) {
        ++viewport->m_BackgroundPicture;
        // Wraps after the last cached texture: with three of them the index goes 0, 1, 2, 0. With
        // an empty cache it goes straight back to 0.
        if (viewport->m_BackgroundPicture >= static_cast<int>(m_State.textureCache.size()))
            viewport->m_BackgroundPicture = 0;
    }
}

void OVRARenderer::Trigger4()
{
    m_DebugFlag = !m_DebugFlag;
}

void OVRARenderer::SetAnimationPlaying(bool playing)
{
    m_JointUpdateFlag = playing;
}

void OVRARenderer::SetManipulating(bool manipulating)
{
    m_Manipulating = manipulating;
}

std::string OVRARenderer::GetDisplaySettingsSummary()
{
    // The usage statistics ask from the GUI thread while the render thread's update step may write the flags.
    const auto lock = LockRenderer();
    const DisplayFlags& f = m_State.displayFlags;
    // Each flag is written in this fixed order whether it is on or off, so the text has the same
    // length every time. With only the grid and the joints on it starts "gr1_jo1_me0". The
    // underscore belongs to the tag and is the separator, and it also tells the grid's "gr" from
    // the ground's "_gr".
    const std::pair<const char*, bool> tags[]
        = { { "gr", f.grid }, { "_jo", f.joints }, { "_me", f.meshes }, { "_wi", f.wireframe }, { "_sh", f.shadows },
              { "_we", f.skinWeights }, { "_ef", f.effectors }, { "_li", f.lights }, { "_fa", f.flashlight },
              { "_gr", f.ground }, { "_tr", f.effectorTripods }, { "_te", f.textures } };
    std::string summary;
    for (const auto& [tag, on] : tags)
        summary += std::string(tag) + (on ? "1" : "0");
    return summary;
}

} // namespace velk::renderer
