/*
 * Renders the engine and gizmo meshes from the asset folder into an offscreen target and saves one
 * picture per mesh. The light and most material values are set once on the Phong program; the loop
 * then reads a mesh, uploads it, places a camera from its bounds, sets the diffuse colour and eye
 * position, draws, and reads the pixels back. The GPU mesh and the camera live for one pass of the
 * loop, while the target and the program are shared by all passes.
 */
#include "RendererFixture.h"

#include "maths/Sphere.h"
#include "renderer/EngineMeshFile.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/assetwriter/EngineAssets.h"
#include "scene/Material.h"
#include "scene/Mesh.h"

#include <QDir>
#include <QImage>

#include <epoxy/gl.h>

namespace {

using namespace velk::renderer;

class EngineMeshPictures : public velk::test::StartedRenderer { };

// Every engine and gizmo mesh the build wrote, read back and drawn lit with the renderer's own Phong program,
// saved as a picture for a person to look at; each must cover part of the picture and be lit.
TEST_F(EngineMeshPictures, EveryEngineMeshIsDrawnLitAndSaved)
{
    constexpr int kSize = 256;
    const int target = ovra::render_target_create(kSize, kSize, 1, "U8_RGBA", false, true, true, 0);
    ASSERT_GT(target, 0);
    const QString folder = QStringLiteral(VELK_SCREENSHOT_DIR "/engine-meshes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int phong = m_Renderer.State().programs.Id(Program::Phong);
    ASSERT_TRUE(m_Renderer.State().programs.Bind(phong));
    const std::pair<const char*, std::array<float, 4>> uniforms[] = { { "LightPos", { 0.4f, 0.8f, 0.6f, 0.0f } },
        { "LightColour", { 1, 1, 1, 1 } }, { "LightDir", { 0, 0, 1, 0 } },
        { "LightAttenuation", { 0, 3.1416f, 3.1416f, 0 } }, { "SceneAmbient", { 0.25f, 0.25f, 0.25f, 1 } },
        { "MatAmbient", { 0, 0, 0, 0 } }, { "MatAmbientFactor", { 1, 1, 1, 1 } }, { "MatSpecular", { 1, 1, 1, 0.3f } },
        { "MatEmissive", { 0, 0, 0, 0 } }, { "MatEmissiveFactor", { 0, 0, 0, 0 } }, { "TextureUsage", { 0, 0, 0, 0 } },
        { "uvTiling", { 1, 1, 1, 1 } }, { "DebugParam", { 0, 0, 0, 0 } } };
    // Uniform values stay with the program, so these hold for all the meshes. MatDiffuse and
    // CamWorldPos depend on the mesh and are set in the loop.
    for (const auto& [name, v] : uniforms)
        ovra::gpu_program_set_uniform_4f(phong, name, v[0], v[1], v[2], v[3]);
    ovra::gpu_program_set_uniform_1f(phong, "MatShininess", 32.0f);
    ovra::gpu_program_set_uniform_1i(phong, "Shadowed", 0);
    // Sampler0 to Sampler3 are given the values 1 to 4, one above their own number.
    for (int unit = 0; unit < 4; ++unit)
        ovra::gpu_program_set_uniform_1i(phong, ("Sampler" + std::to_string(unit)).c_str(), unit + 1);

    for (const auto& list : { MakeEngineMeshes(), MakeGizmoMeshes() })
        for (const auto& entry : list) {
            const QString& file = entry.first;
            SCOPED_TRACE(file.toStdString());
            velk::scene::Mesh mesh("picture", {}, {}, {}, {}, {});
            velk::maths::Sphere bounds;
            // Appends the mesh's material to the renderer's list; the diffuse colour further down
            // is taken from the end of that list, so no other read may come between.
            ASSERT_TRUE(ReadEngineMeshFile(m_Renderer.State().AssetsPath() + "/Engine/" + file.toStdString(), mesh,
                bounds, m_Renderer.State().engineMaterials));
            const int id = CreateEngineMesh(mesh);
            ASSERT_GT(id, 0);
            const velk::maths::Real3 c = bounds.GetCenter();
            // The direction (0.45, 0.35, 0.82) has a length of almost 1, so the eye is about 2.8
            // radii from the centre. From there the sphere fills a half angle of asin(1 / 2.8),
            // about 20.9°, and fits inside the 22.5° of the 45° camera.
            const float d = static_cast<float>(bounds.GetRadius() * 2.8);
            float eye[3] = { static_cast<float>(c.x) + 0.45f * d, static_cast<float>(c.y) + 0.35f * d,
                static_cast<float>(c.z) + 0.82f * d };
            float lookAt[3] = { static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z) };
            // The planes scale with the mesh: near is 0.14 radii and far 11.2, around a sphere
            // that reaches from 1.8 to 3.8 radii away.
            const int camera = ovra::camera_create_perspective(45.0f, kSize, kSize, d * 0.05f, d * 4.0f, eye, lookAt);
            ovra::camera_set_viewport(camera, 0, 0, kSize, kSize);
            const velk::scene::Color diffuse = m_Renderer.State().engineMaterials.back()->GetDiffuse();
            ovra::gpu_program_set_uniform_4f(phong, "MatDiffuse", static_cast<float>(diffuse.GetR()),
                static_cast<float>(diffuse.GetG()), static_cast<float>(diffuse.GetB()), 1.0f);
            ovra::gpu_program_set_uniform_4f(phong, "CamWorldPos", eye[0], eye[1], eye[2], 1.0f);

            ovra::render_target_bind(target);
            ovra::camera_bind(camera);
            ovra::renderer_clear_color_depth_buffers(0.1f, 0.1f, 0.12f, 1.0f, 1.0f);
            ovra::renderer_depth_test(true);
            m_Renderer.State().programs.Bind(phong);
            ovra::object_render(id);
            QImage picture(kSize, kSize, QImage::Format_RGBA8888);
            // Four bytes per pixel make rows of 1024 bytes without padding, so the image's memory
            // can be filled directly.
            glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
            // OpenGL returns the bottom row first and QImage starts at the top, so the picture is
            // flipped before it is saved.
            picture = picture.mirrored();
            EXPECT_TRUE(picture.save(
                folder + QLatin1Char('/') + QString(file).replace(QStringLiteral(".bin"), QStringLiteral(".png"))));

            int covered = 0, brightest = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const QColor pixel = picture.pixelColor(x, y);
                    if (pixel != QColor::fromRgbF(0.1, 0.1, 0.12))
                        ++covered;
                    brightest = std::max(brightest, std::max({ pixel.red(), pixel.green(), pixel.blue() }));
                }
            EXPECT_GT(covered, kSize * kSize / 100);
            // The clear colour's largest channel is about 31 of 255, so a picture of nothing but
            // background cannot pass.
            EXPECT_GT(brightest, 150);
            ovra::camera_kill(camera);
            ovra::mesh_kill(id);
        }
    ovra::render_target_bind(0);
}

} // namespace
