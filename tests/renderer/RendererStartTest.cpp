/*
 * Starts the renderer on the test GL context and checks what a start, a layout, a frame and a
 * clean-up leave in its state, in the pixels, on standard output and in the log. Tests of the
 * fixture class receive a renderer already started and have it cleaned up for them; the others
 * build their own, to give it a damaged folder or to look at the Ovra library once it is gone.
 * That library is one object shared by the process, so one renderer is cleaned up before the next
 * is started. Clean-up empties the renderer's containers, so tests copy the ids they need before
 * calling it. The last tests need no renderer: they pass driver texts straight to the version
 * functions.
 */
#include "RendererFixture.h"

#include "command/logger/Logger.h"
#include "ovra/Library.h"
#include "renderer/GLVersion.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scene/Material.h"

#include <QFile>
#include <QTextStream>

#include <epoxy/gl.h>

#include <array>
#include <filesystem>
#include <vector>

namespace {

using namespace velk::renderer;
using velk::test::GlTestContext;
using velk::test::StartedRenderer;

// Gives these tests their own suite name; start and clean-up come from the base class, with its
// default application folder.
class RendererStart : public StartedRenderer { };

// Binds the program through the renderer and then asks Ovra which GL program is current, since the
// renderer's own id is not a GL handle. The program stays bound afterwards. A failed bind is
// reported but does not stop the caller.
GLuint GlHandleOf(ShaderPrograms& programs, int program)
{
    EXPECT_TRUE(programs.Bind(program));
    return ovra::gpu_program_gl_get_current_program();
}

TEST_F(RendererStart, EveryProgramBuildsWithItsUniformsAndAttributeLocations)
{
    // The uniforms each program reads (its contract with the passes, case included) and one it must not have.
    const std::vector<std::pair<Program, std::vector<const char*>>> uniforms = {
        { Program::Color, {} },
        { Program::Phong,
            { "LightPos", "LightColour", "LightDir", "LightAttenuation", "SceneAmbient", "CamWorldPos", "uvTiling",
                "MatAmbient", "MatAmbientFactor", "MatDiffuse", "MatSpecular", "MatEmissive", "MatEmissiveFactor",
                "MatShininess", "TextureUsage", "Shadowed", "shadowMap0", "Sampler0", "Sampler1", "Sampler2",
                "Sampler3", "DebugParam" } },
        { Program::ZPass, {} },
        { Program::Wireframe, { "wireframeColor" } },
        { Program::GizmoShader, { "CamPos_MS", "materialDiffuse", "Param00" } },
        { Program::BillboardShader, { "Param00", "tex0" } },
        { Program::BonesShader, { "ModelPos", "VertParam00", "materialDiffuse", "FragParam" } },
        { Program::SkinDepthShader, { "VertParam00" } },
        { Program::SkinShader,
            { "VertParam00", "ClosestJoint", "OverlayColor", "UvTiling", "LightPos", "LightColour", "CamWorldPos",
                "SceneAmbient", "MatDiffuse", "MatSpecular", "MatShininess", "TextureUsage", "Sampler0", "Sampler1",
                "Sampler2", "Sampler3", "Sampler4", "DebugParam" } },
        { Program::Icons3d, { "VertParam00", "IconMat0", "IconMat1" } },
        { Program::SimpleTexId, { "Sampler0" } },
        { Program::SkinWireframe, { "VertParam00", "WireframeColor" } },
        { Program::Icons3dTextured, { "VertParam00", "Sampler0" } },
        { Program::CursorsShader, { "FragParam00" } },
        { Program::ScurveTube, {} },
        { Program::UnlitShader,
            { "uvTiling", "SceneAmbient", "MatAmbient", "MatDiffuse", "MatEmissive", "TextureUsage" } },
        { Program::FlashlightMeshShader, { "CamDir", "SceneAmbient", "MatDiffuse", "TextureUsage", "Sampler0" } },
        { Program::FlashlightSkinShader, { "VertParam00", "CamDir", "LightColour", "MatDiffuse" } },
        { Program::FootPivotShader, { "CamWorldPos", "SceneAmbient", "DebugParam" } },
        { Program::GhostsMeshShader, { "CamWorldPos", "SceneAmbient", "FragParam00" } },
        { Program::GhostsSkinShader, { "VertParam00", "CamWorldPos", "SceneAmbient", "FragParam00" } },
        { Program::Icons3dInstanced, { "VertParam00" } },
    };
    // The table must have as many rows as there are programs, so a program added without its
    // uniforms stops the test here. The order of the rows is free, as each carries its own Program
    // value.
    ASSERT_EQ(uniforms.size(), static_cast<std::size_t>(kProgramCount));
    for (const auto& [program, names] : uniforms) {
        // The enum value is the index into the program table, so the two must keep the same order.
        const ProgramRow& row = kProgramTable[static_cast<std::size_t>(program)];
        SCOPED_TRACE(row.name);
        // A program that was not built has no positive id; stopping here avoids asking GL about a
        // program that could not be bound.
        ASSERT_GT(m_Renderer.State().programs.Id(program), 0);
        const GLuint handle = GlHandleOf(m_Renderer.State().programs, m_Renderer.State().programs.Id(program));
        // GL gives -1 for a name that is not an active uniform, which includes one that is
        // declared but has no effect on the output. A location of 0 or more therefore shows that
        // the program really uses it.
        for (const char* name : names)
            EXPECT_GE(glGetUniformLocation(handle, name), 0) << name;
        // The ghosts read no texture coordinates: an attribute a program does not read has no location.
        const int read = program == Program::GhostsSkinShader ? 4 : row.skinnedAttributes;
        // The place of a name in kSkinnedAttributes is its location: the first must be at 0, the
        // second at 1 and so on. For the skinned ghosts the loop checks locations 0 to 3 only.
        for (int location = 0; location < read; ++location)
            EXPECT_EQ(glGetAttribLocation(handle, kSkinnedAttributes[static_cast<std::size_t>(location)]), location);
    }
    // GL names are case sensitive: Phong uses uvTiling and the skin shader UvTiling. These two
    // checks make sure that neither answers to the other's spelling, where a pass setting the
    // wrong one would have no effect.
    EXPECT_LT(glGetUniformLocation(
                  GlHandleOf(m_Renderer.State().programs, m_Renderer.State().programs.Id(Program::Phong)), "UvTiling"),
        0);
    EXPECT_LT(
        glGetUniformLocation(
            GlHandleOf(m_Renderer.State().programs, m_Renderer.State().programs.Id(Program::SkinShader)), "uvTiling"),
        0);
}

TEST_F(RendererStart, BindingProgramZeroUnbindsWithoutAWarning)
{
    // Both binds run under one capture, so the single line expected below also proves that program
    // 0 printed nothing.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Renderer.State().programs.Bind(0));
    EXPECT_FALSE(m_Renderer.State().programs.Bind(9999));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Warning: Couldn't bind shader 9999 to the gpu\n");
}

TEST_F(RendererStart, StartupMakesTheViewportsMeshesMaterialsAndDefaultTexture)
{
    // The main viewport comes first, followed by four others.
    EXPECT_EQ(m_Renderer.GetViewports().size(), 5u);
    // The sizes are asserted, not just expected, because the checks that follow depend on them.
    ASSERT_EQ(m_Renderer.GetEngineMeshes().size(), 18u);
    for (int id : m_Renderer.GetEngineMeshes())
        EXPECT_GT(id, 0);
    // The five engine materials, then one per engine mesh file and one per gizmo file.
    ASSERT_EQ(m_Renderer.State().engineMaterials.size(), 5u + 18u + 13u);
    // Indices 0 and 4 are the first and last of the five engine materials, which pins their place
    // ahead of the materials made for the files.
    EXPECT_EQ(m_Renderer.State().engineMaterials[0]->GetName(), "EngineMatos0");
    EXPECT_EQ(m_Renderer.State().engineMaterials[4]->GetName(), "SelectedGizmo");
    EXPECT_DOUBLE_EQ(m_Renderer.State().engineMaterials[0]->GetShininess(), 2048.0);
    EXPECT_GT(m_Renderer.State().programs.defaultTexture, 0);
    // The default texture is cached under its path, so a later request for the same file can
    // return the same id.
    EXPECT_EQ(m_Renderer.State().textureCache.count("/Engine/Black2x2.png"), 1u);
    EXPECT_FALSE(m_Renderer.State().selectionRectangleVisible);
    EXPECT_EQ(m_Renderer.GetGLMajor(), 3); // Mesa reports 4.5 for the core context: asked as 3.2
    EXPECT_EQ(m_Renderer.GetGLMinor(), 2);
    // The whole text is compared, so a changed default, a new entry or another order fails here.
    EXPECT_EQ(m_Renderer.GetDisplaySettingsSummary(), "gr1_jo1_me1_wi0_sh1_we1_ef1_li1_fa0_gr1_tr1_te1");
}

TEST_F(RendererStart, AGroundIsMadeOnceWithItsThreeCobblestoneMaps)
{
    // The count is taken first because the start may already have made shape instances; only the
    // difference matters.
    const std::size_t shapes = m_Renderer.State().shapeInstances.size();
    m_Renderer.CreateGround();
    m_Renderer.CreateGround();
    ASSERT_EQ(m_Renderer.State().shapeInstances.size(), shapes + 1);
    // The ground is the only opaque mesh, so two calls must still leave exactly one, and front()
    // below is the ground.
    ASSERT_EQ(m_Renderer.State().opaqueMeshes.size(), 1u);
    const ShapeInstance& ground = m_Renderer.State().opaqueMeshes.front();
    // Slots 0 to 2 hold the three maps; a texture that failed to load would leave 0 there.
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_GT(ground.m_Textures[static_cast<std::size_t>(slot)], 0) << slot;
    EXPECT_FLOAT_EQ(ground.m_UvTiling[0], 48.0f);
    const int cached = GetTexture(m_Renderer.State(), false, "/Engine/Black2x2.png");
    EXPECT_EQ(cached, m_Renderer.State().programs.defaultTexture); // from the cache, not loaded again
}

TEST_F(RendererStart, AResizeToTheSameSizeKeepsTheTargetsAndAnotherSizeRemakesThem)
{
    m_Renderer.LayoutViewports(64, 64);
    ViewportClass* main = m_Renderer.GetViewports().front();
    // The ids are copied now because the viewport's fields change when its targets are remade.
    const int msaa = main->m_MsaaTarget, resolve = main->m_ResolveTarget;
    // Without these two checks, a target that was never made would pass as unchanged below, 0
    // being equal to 0.
    ASSERT_GT(msaa, 0);
    ASSERT_GT(resolve, 0);
    m_Renderer.LayoutViewports(64, 64);
    EXPECT_EQ(main->m_MsaaTarget, msaa);
    EXPECT_EQ(main->m_ResolveTarget, resolve);
    m_Renderer.State().windowWidth = 48;
    m_Renderer.LayoutViewports(48, 64);
    // A new id shows that the target was made again for the width of 48, and not merely drawn into
    // at another size.
    EXPECT_NE(main->m_ResolveTarget, resolve);
    EXPECT_FLOAT_EQ(main->m_Width, 48.0f);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(m_Renderer.GetViewports()[i]->m_Index, 1);
}

TEST_F(RendererStart, HitTestCountsTheEdgesAndNothingWhileDisabled)
{
    // The layout gives the main viewport its extent of 64 by 64, which the points below are
    // measured against.
    m_Renderer.LayoutViewports(64, 64);
    ViewportClass* main = m_Renderer.GetViewports().front();
    const struct {
        double x, y;
        bool disabled;
        int expected;
    } cases[] = {
        { 10, 10, false, 0 },
        { 64, 64, false, 0 }, // right and bottom edges are inside
        { 0, 0, false, 0 },
        { 64.5, 10, false, -1 },
        { 10, -0.5, false, -1 },
        { 10, 10, true, -1 },
    };
    // A hit gives 0 and a miss -1. At x = 64 the point still counts, at 64.5 it does not, and (10,
    // 10) turns from 0 to -1 once the viewport is disabled. The flag is set for each case, so none
    // inherits it from the one before.
    for (const auto& c : cases) {
        main->m_Disabled = c.disabled;
        EXPECT_EQ(main->HitTest(c.x, c.y), c.expected) << c.x << ", " << c.y << (c.disabled ? " disabled" : "");
    }
    // Enabled again, so that the fixture's clean-up meets the viewport as the layout left it.
    main->m_Disabled = false;
}

TEST_F(RendererStart, BackgroundColoursWaitForTheFirstLayoutThenRecolourTheViews)
{
    // Only the background: the grid would cross the sampled pixels.
    m_Renderer.State().displayFlags.grid = false;
    m_Renderer.SetBackgroundColor(velk::scene::Color(1, 0, 0, 1)); // no background quad yet: ignored
    // What the first update's camera step does for the window size.
    m_Renderer.LayoutViewports(GlTestContext::kWidth, GlTestContext::kHeight);
    // This frame must still show the default gradient. Had the red set above been kept for the
    // layout, the red channel would be 255 on both sides.
    m_Renderer.Render();
    // The left edge takes the lower colour and the right edge the upper one (the quad's vertex order).
    const auto left = GlTestContext::pixel(1, 32), right = GlTestContext::pixel(62, 32);
    // Channels are the colour times 255: 0.6 gives 153, 0.7 gives 178.5 and 0.1 gives 25.5. The
    // tolerance of 6 covers rounding and the small step along the gradient at the sampled pixel.
    EXPECT_NEAR(left[0], 153, 6); // (0.6, 0.6, 0.7), a pixel in from the edge of the gradient
    EXPECT_NEAR(left[2], 179, 6);
    EXPECT_NEAR(right[0], 26, 6); // (0.1, 0.1, 0.1)

    // The quad exists now, so the colour is taken, and it replaces both ends of the gradient.
    m_Renderer.SetBackgroundColor(velk::scene::Color(0, 1, 0, 1));
    m_Renderer.Render();
    for (const auto& pixel : { GlTestContext::pixel(1, 32), GlTestContext::pixel(62, 32) }) {
        // Exact values this time: with the same green at both ends there is no gradient left to
        // allow for.
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
    }
}

TEST_F(RendererStart, ASecondRendererStartsFromFreshValuesAndDrawsTheGrid)
{
    // What the first renderer's updates and triggers left behind.
    m_Renderer.State().displayFlags.grid = false;
    // Each value set here differs from the one a new renderer must have, 48 against 640 for the
    // width, so anything carried over between renderers would show below.
    m_Renderer.State().windowWidth = 48;
    m_Renderer.SetManipulating(true);
    m_Renderer.Trigger4();
    // The first renderer must let go of the shared Ovra library before the second one starts it
    // again.
    m_Renderer.Cleanup();

    OVRARenderer second(QStringLiteral(VELK_APP_DIR));
    // Checked before Init, so these values have to come from construction alone.
    EXPECT_TRUE(second.State().displayFlags.grid);
    EXPECT_EQ(second.State().windowWidth, 640);
    EXPECT_FALSE(second.IsManipulating());
    EXPECT_FALSE(second.IsDebugFlagSet());
    second.Init(GlTestContext::kWidth, GlTestContext::kHeight);
    second.LayoutViewports(GlTestContext::kWidth, GlTestContext::kHeight);
    // Draws one frame with the grid on or off and returns every second pixel in both directions,
    // enough to tell two frames apart.
    const auto frame = [&second](bool grid) {
        second.State().displayFlags.grid = grid;
        second.Render();
        std::vector<std::array<int, 4>> pixels;
        for (int y = 0; y < GlTestContext::kHeight; y += 2)
            for (int x = 0; x < GlTestContext::kWidth; x += 2)
                pixels.push_back(GlTestContext::pixel(x, y));
        return pixels;
    };
    // Its first frame shows the grid, which the first renderer had switched off.
    const auto withGrid = frame(true);
    // Only the grid flag differs between the two frames, so a difference in the samples is the
    // grid itself.
    EXPECT_NE(withGrid, frame(false));
    second.Cleanup();
    // The fixture cleans up m_Renderer after the test, so it is started again to give that
    // clean-up a running renderer.
    m_Renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
}

TEST_F(RendererStart, FlagSettersAndTriggers)
{
    m_Renderer.SetAnimationPlaying(true);
    m_Renderer.SetManipulating(true);
    EXPECT_TRUE(m_Renderer.IsAnimationPlaying());
    EXPECT_TRUE(m_Renderer.IsManipulating());
    m_Renderer.SetManipulating(false);
    EXPECT_FALSE(m_Renderer.IsManipulating());
    // The flag is read, not assumed: one Trigger4 must flip it and the second must put it back.
    const bool debug = m_Renderer.IsDebugFlagSet();
    m_Renderer.Trigger4();
    EXPECT_NE(m_Renderer.IsDebugFlagSet(), debug);
    m_Renderer.Trigger4();
    const int state = m_Renderer.State().debugState;
    // Trigger2 steps through the debug states in a cycle, and four steps must end where they
    // began.
    for (int i = 0; i < 4; ++i)
        m_Renderer.Trigger2();
    EXPECT_EQ(m_Renderer.State().debugState, state);
}

// ---- clean-up -------------------------------------------------------------------------------------------------

TEST(RendererCleanup, InitThenCleanupLeavesNoOvraObject)
{
    ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
    {
        // The inner block destroys the renderer before the library is examined, so the checks
        // after it cover both Cleanup and the destructor.
        OVRARenderer renderer(QStringLiteral(VELK_APP_DIR));
        renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
        renderer.UpdateRenderer();
        renderer.CreateGround();
        renderer.Render();
        const ovra::Library& L = ovra::library();
        // These make the later checks mean something: lists that had never been filled would also
        // be empty after the clean-up.
        ASSERT_FALSE(L.meshes.empty());
        ASSERT_FALSE(L.textures.empty());
        ASSERT_FALSE(L.fonts.empty());
        renderer.Cleanup();
        // Read while the renderer still exists, so it is Cleanup that empties these, not the
        // destructor.
        EXPECT_TRUE(renderer.State().shapeInstances.empty());
        EXPECT_TRUE(renderer.State().engineMaterials.empty());
        EXPECT_TRUE(renderer.State().textureCache.empty());
    }
    const ovra::Library& L = ovra::library();
    EXPECT_FALSE(L.initialised);
    EXPECT_EQ(L.renderer, nullptr);
    EXPECT_EQ(L.imageCodec, nullptr);
    EXPECT_EQ(L.textPlugin, nullptr);
    EXPECT_TRUE(L.cameras.empty());
    EXPECT_TRUE(L.programs.empty());
    EXPECT_TRUE(L.meshes.empty());
    EXPECT_TRUE(L.textures.empty());
    EXPECT_TRUE(L.allObjects.empty());
    EXPECT_TRUE(L.grids.empty());
    EXPECT_TRUE(L.polylines.empty());
    EXPECT_TRUE(L.fonts.empty());
    EXPECT_TRUE(L.circles.empty() && L.spheres.empty() && L.pyramids.empty() && L.bones.empty());
}

// ---- a broken application folder ----------------------------------------------------------------------------

TEST(RendererBrokenFolder, UnreadableEngineMeshesKeepTheirSlotsAndTheStartGoesOn)
{
    const std::string folder = velk::test::CopyApplicationFolder("renderer-broken-meshes");
    const std::string engine = folder + "/Assets/Engine/";
    // Three kinds of damage, one per file: missing, cut to 100 bytes, and complete but with a
    // wrong magic.
    std::filesystem::remove(engine + "wBBjoint_selected.bin");
    std::filesystem::resize_file(engine + "wBBlight.bin", 100);
    QFile cam(QString::fromStdString(engine + "wBBcam.bin"));
    ASSERT_TRUE(cam.open(QIODevice::ReadWrite));
    cam.seek(4);
    // The length is given because the text begins with a zero byte, where a write without a length
    // would stop at once. Bytes 4 and 5 are replaced and the rest of the file stays as it was.
    cam.write("\0X", 2); // another magic
    // Closing flushes the change to disk before the renderer reads the file.
    cam.close();

    ASSERT_TRUE(GlTestContext::make_current());
    OVRARenderer renderer(QString::fromStdString(folder));
    testing::internal::CaptureStdout();
    renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<int> meshIds = renderer.GetEngineMeshes();
    // Cleaned up before the assertions, as a failed ASSERT returns at once and would leave the
    // shared library started for the next test.
    renderer.Cleanup();

    ASSERT_EQ(meshIds.size(), 18u);
    // A mesh that fails leaves 0 in its own slot, here 2, 6 and 7, instead of being dropped, so
    // the other fifteen keep the indices by which they are found.
    for (int slot = 0; slot < 18; ++slot)
        EXPECT_EQ(meshIds[static_cast<std::size_t>(slot)] == 0, slot == 2 || slot == 6 || slot == 7) << slot;
    for (const char* file : { "wBBjoint_selected.bin", "wBBlight.bin", "wBBcam.bin" })
        EXPECT_NE(out.find(std::string("ERROR: Couldn't load the engine mesh ") + engine + file), std::string::npos);
}

TEST(RendererBrokenFolder, AMissingShaderFileGivesMinusOneAndTheOthersStillBuild)
{
    const std::string folder = velk::test::CopyApplicationFolder("renderer-missing-shader");
    std::filesystem::remove(folder + "/Assets/shaders/gl3/Gizmo.frag");
    ASSERT_TRUE(GlTestContext::make_current());
    OVRARenderer renderer(QString::fromStdString(folder));
    renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
    // A copy of the ids, which stays valid whatever the clean-up does to the renderer's own.
    const auto ids = renderer.State().programs.ids;
    renderer.Cleanup();
    for (int i = 0; i < kProgramCount; ++i)
        EXPECT_EQ(ids[static_cast<std::size_t>(i)] > 0, i != static_cast<int>(Program::GizmoShader))
            << kProgramTable[static_cast<std::size_t>(i)].name;
    // A failed build is -1 and not 0, because binding 0 is the silent way to unbind, while another
    // unknown id gives a warning.
    EXPECT_EQ(ids[static_cast<std::size_t>(Program::GizmoShader)], -1);
}

TEST(RendererBrokenFolder, WithoutTheImageCodecEveryTextureFailsAndTheGroundStaysPlain)
{
    const std::string folder = velk::test::CopyApplicationFolder("renderer-no-codec");
    std::filesystem::remove(folder + "/plugin_tvk_freeimage_x64.so");
    ASSERT_TRUE(GlTestContext::make_current());
    OVRARenderer renderer(QString::fromStdString(folder));
    renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
    // The ground must still be made without its maps; at(0) below throws if it is not.
    renderer.CreateGround();
    const int defaultTexture = renderer.State().programs.defaultTexture;
    const auto groundTextures = renderer.State().opaqueMeshes.at(0).m_Textures;
    const std::size_t cached = renderer.State().textureCache.size();
    renderer.Cleanup();
    // Accepts 0 as well as a negative id: what counts is that no usable texture is reported.
    EXPECT_LE(defaultTexture, 0);
    EXPECT_EQ(groundTextures, (std::array<int, 5> { 0, 0, 0, 0, 0 }));
    // A failed load must not be cached, or later requests would be answered with a texture that
    // does not exist.
    EXPECT_EQ(cached, 0u);
}

TEST(RendererBrokenFolder, TheStartIsLoggedStepByStep)
{
    const std::string logFolder = velk::test::MakeTempDir("renderer-log");
    // The logger is global and is given its folder before it is initialised, so the log goes to
    // the test's own folder.
    velk::command::gLogger.SetLogFolder(QString::fromStdString(logFolder));
    velk::command::gLogger.Initialize();
    ASSERT_TRUE(GlTestContext::make_current());
    {
        OVRARenderer renderer(QStringLiteral(VELK_APP_DIR));
        renderer.Init(GlTestContext::kWidth, GlTestContext::kHeight);
        renderer.Cleanup();
    }
    // Closed before the file is read back, so that no line is still waiting to be written.
    velk::command::gLogger.Close();
    QFile log(velk::command::gLogger.GetLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(log.readAll());
    QStringList expected = { "Vendor: ", "Renderer: ", "Version: ", "Glsl_ver: ", "Ovra version: ", "Capa: ",
        "Done loading shaders with gJointsNbMax at 200.", "Done loading engine meshes.",
        "Done Renderer initialisation." };
    // Each search begins where the previous text was found, which checks the order as well as the
    // presence. A text that is missing gives -1, and the max then keeps the old position, so the
    // remaining ones are still looked for properly.
    int from = 0;
    for (const QString& line : expected) {
        const int at = text.indexOf(line, from);
        EXPECT_GE(at, 0) << line.toStdString();
        from = std::max(from, at);
    }
    EXPECT_FALSE(text.contains(QStringLiteral("Unable to compile")));
}

// ---- the GL version -----------------------------------------------------------------------------------------

TEST(RendererGLVersion, TheVersionTextGivesTheContextAskedFor)
{
    const struct {
        const char* text;
        bool usable;
        int major, minor;
    } cases[] = {
        { "4.5 (Core Profile) Mesa 22.3.6", true, 3, 2 },
        { "3.3 (Core Profile) Mesa 22.3.6", true, 3, 3 },
        { "3.1 Mesa", true, 3, 1 },
        { "2.0", true, 2, 0 },
        { "1.5 Mesa", false, 1, 5 },
        { "", false, 0, 0 },
        { "OpenGL ES 3.2", false, 0, 0 },
    };
    for (const auto& c : cases) {
        // The text must begin with the version number, so "OpenGL ES 3.2" is unusable. A 4.5
        // driver is asked for 3.2, whereas 3.3, 3.1 and 2.0 are kept as they are, and 1.5 is too
        // old.
        const GLVersion version = ParseGLVersion(c.text);
        EXPECT_EQ(version.usable, c.usable) << c.text;
        // The numbers are compared for usable versions only; those in the other rows are not
        // checked.
        if (c.usable) {
            EXPECT_EQ(version.major, c.major) << c.text;
            EXPECT_EQ(version.minor, c.minor) << c.text;
        }
    }
}

TEST(RendererGLVersion, TheRendererNameTellsAProcessorRasteriserFromAGraphicsCard)
{
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Mesa DRI Intel(R) HD Graphics 620 (KBL GT2)", false },
        { "Software Rasterizer", true },
        { "GDI Generic", true },
        { "Google SwiftShader", true },
        { "zink (llvmpipe (LLVM 15.0.6, 256 bits))", true },
        { "NVIDIA GeForce RTX 3060/PCIe/SSE2", false },
        { "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false },
        { "", false },
        { nullptr, false },
    };
    // The word LLVM alone must not decide: a Radeon driver names it too and is a graphics card,
    // while zink running over llvmpipe is still a software rasteriser. An absent name counts as a
    // graphics card.
    for (const auto& c : cases)
        EXPECT_EQ(IsSoftwareRasteriser(c.name), c.software) << (c.name ? c.name : "no name");
}

TEST(RendererGLVersionDeathTest, AnUnusableDriverEndsTheStartWithAFailureStatus)
{
    // This style runs the test binary afresh for the child process. A plain fork copies only the
    // calling thread, so a lock held by another thread at that moment would never be released in
    // the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function ends the process, so it has to run in a child, whose exit status of 1 is what
    // is checked.
    EXPECT_EXIT(RequireUsableGLVersion("1.5 Mesa"), testing::ExitedWithCode(1), "");
    // glGetString returns null when it fails, for example without a current context, so a null
    // text must end the start in the same way as an old version.
    EXPECT_EXIT(RequireUsableGLVersion(nullptr), testing::ExitedWithCode(1), "");
}

} // namespace
