/*
 * Draws into off-screen framebuffers and asks GL itself for the pixels and states, so the engine's
 * answers are checked against the driver's. The tests cover creating, binding, resolving and
 * killing targets, the colour storage picked by name, and the state changes around a shadow map's
 * depth pass and light pass. Reads take whatever framebuffer is bound, so a target must be bound
 * before its pixels are looked at, and binding 0 goes back to the window. A creation that fails
 * answers 0, which is why good ids are checked to be positive.
 */
#include "ovra/support/FamilyFixture.h"

#include <vector>

using ovra_test::FamilyTest;
using velk::test::GlTestContext;

namespace {

constexpr int kSize = GlTestContext::kWidth;

GLint target_gl_int(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLboolean gl_bool(GLenum name)
{
    GLboolean value = GL_FALSE;
    glGetBooleanv(name, &value);
    return value;
}

// The target to read must be bound first; (0, 0) is the bottom left pixel. Channels come back as 0
// to 255, whatever the attachment stores.
std::array<int, 4> framebuffer_pixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return { rgba[0], rgba[1], rgba[2], rgba[3] };
}

// A sample count of 0 makes a plain target that can be read directly; a higher count makes a
// multisampled one, which has to be resolved first.
int create_target(int samples, const char* format = "U8_RGBA")
{
    return ovra::render_target_create(kSize, kSize, 1, format, false, true, true, samples);
}

using OvraRenderTargets = FamilyTest;

} // namespace

TEST_F(OvraRenderTargets, RedMultisampledTargetResolvesToRed)
{
    const int msaa = create_target(4);
    const int resolved = create_target(0);
    ASSERT_GT(msaa, 0);
    ASSERT_GT(resolved, 0);
    EXPECT_NE(msaa, resolved);

    // The window is green; the multisampled target is cleared to red.
    ASSERT_TRUE(ovra::render_target_bind(0));
    glViewport(0, 0, kSize, kSize);
    ovra::renderer_clear_color_depth_buffers(0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(ovra::render_target_bind(msaa));
    ovra::renderer_clear_color_depth_buffers(1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    // GL refuses glReadPixels on a multisampled framebuffer, so the red is copied into a plain
    // target of the same size before it is read. The last two flags choose colour and depth; only
    // colour is copied here.
    ASSERT_TRUE(ovra::render_target_resolve_msaa(msaa, resolved, 0, 0, true, false));

    ASSERT_TRUE(ovra::render_target_bind(resolved));
    EXPECT_EQ(framebuffer_pixel(0, 0), (std::array<int, 4> { 255, 0, 0, 255 }));
    EXPECT_EQ(framebuffer_pixel(kSize - 1, kSize - 1), (std::array<int, 4> { 255, 0, 0, 255 }));
    ASSERT_TRUE(ovra::render_target_bind(0));
    // Green here shows that the resolve wrote to the target it was given and left the window
    // alone.
    EXPECT_EQ(framebuffer_pixel(kSize / 2, kSize / 2), (std::array<int, 4> { 0, 255, 0, 255 }));

    // The resolved colour is readable as a texture.
    ASSERT_TRUE(ovra::render_target_bind_color_texture(resolved, 2, 0));
    std::vector<unsigned char> texels(kSize * kSize * 4);
    // glGetTexImage reads from the active texture unit, so this works only because the bind call
    // leaves unit 2 active, as checked below.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 0);
    EXPECT_EQ(target_gl_int(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
}

TEST_F(OvraRenderTargets, ColourFormatNamesPickTheStorage)
{
    const struct {
        const char* name;
        GLint internal;
    } cases[] = {
        { "U8_RGBA", GL_RGBA8 },
        { nullptr, GL_RGBA8 },
        { "", GL_RGBA8 },
        { "bogus", GL_RGBA8 },
        { "U8_RGB", GL_RGB8 },
        { "U8_R", GL_R8 },
        { "U8_RG", GL_RG8 },
        { "F32_RGB", GL_RGB32F },
        { "F32_RGBA", GL_RGBA32F },
        { "F32_R", GL_R32F },
    };
    // Null, empty and unknown names fall back to RGBA8 instead of failing, so a positive id is
    // expected in every case.
    for (const auto& c : cases) {
        const int id = create_target(0, c.name);
        ASSERT_GT(id, 0) << (c.name ? c.name : "null");
        ASSERT_TRUE(ovra::render_target_bind_color_texture(id, 0, 0));
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        EXPECT_EQ(internal, c.internal) << (c.name ? c.name : "null");
    }
}

TEST_F(OvraRenderTargets, FailureValues)
{
    // Binding 0 is the window, with or without targets.
    EXPECT_TRUE(ovra::render_target_bind(0));
    EXPECT_EQ(target_gl_int(GL_FRAMEBUFFER_BINDING), 0);

    // All creations run while this table is built. The width 1ull << 40 would turn into 0 if it
    // were cut to 32 bits, and 1 << 20 asks for 1048576 pixels on each side.
    const struct {
        const char* what;
        int id;
    } creations[] = {
        { "zero width", ovra::render_target_create(0, 16, 1, "U8_RGBA", false, true, true, 0) },
        { "zero height", ovra::render_target_create(16, 0, 1, "U8_RGBA", false, true, true, 0) },
        { "huge", ovra::render_target_create(1ull << 40, 16, 1, "U8_RGBA", false, true, true, 0) },
        { "no attachment", ovra::render_target_create(16, 16, 0, "U8_RGBA", false, true, true, 0) },
        { "too many samples", ovra::render_target_create(16, 16, 1, "U8_RGBA", false, true, true, 4096) },
        { "negative samples", ovra::render_target_create(16, 16, 1, "U8_RGBA", false, true, true, -1) },
        { "depth zero", ovra::render_target_create_depth(0, 0) },
        { "depth huge", ovra::render_target_create_depth(1 << 20, 1 << 20) },
    };
    for (const auto& c : creations)
        EXPECT_EQ(c.id, 0) << c.what;

    const int target = create_target(0);
    const int killed = create_target(0);
    ASSERT_TRUE(ovra::render_target_kill(killed));
    // A killed id, a negative one and one never handed out must behave alike. The resolve gets the
    // bad id as destination and then as source, each time beside a live target, so the bad id is
    // the reason to fail.
    for (int id : { killed, -3, 12345 }) {
        EXPECT_FALSE(ovra::render_target_bind(id)) << id;
        EXPECT_FALSE(ovra::render_target_bind_color_texture(id, 0, 0)) << id;
        EXPECT_FALSE(ovra::render_target_bind_depth_texture(id, 0)) << id;
        EXPECT_FALSE(ovra::render_target_kill(id)) << id;
        EXPECT_FALSE(ovra::render_target_resolve_msaa(target, id, 0, 0, true, false)) << id;
        EXPECT_FALSE(ovra::render_target_resolve_msaa(id, target, 0, 0, true, false)) << id;
    }
    // Id 0 can be bound, as the window, but it cannot be killed.
    EXPECT_FALSE(ovra::render_target_kill(0));
    // An attachment the target does not have.
    EXPECT_FALSE(ovra::render_target_bind_color_texture(target, 0, 1));
    EXPECT_FALSE(ovra::render_target_bind_color_texture(target, 0, -1));
    // A multisampled resolve into another size is refused by GL.
    const int small = ovra::render_target_create(8, 8, 1, "U8_RGBA", false, true, true, 0);
    const int msaa = create_target(4);
    EXPECT_FALSE(ovra::render_target_resolve_msaa(msaa, small, 0, 0, true, false));

    EXPECT_TRUE(ovra::render_target_killall());
    EXPECT_FALSE(ovra::render_target_bind(target));
}

TEST_F(OvraRenderTargets, ResolveScalesAndCopiesDepth)
{
    const int big = create_target(0);
    const int small = ovra::render_target_create(8, 8, 1, "U8_RGBA", false, true, true, 0);
    ASSERT_TRUE(ovra::render_target_bind(big));
    glViewport(0, 0, kSize, kSize);
    ovra::renderer_clear_color_depth_buffers(0.0f, 0.0f, 1.0f, 1.0f, 0.25f);
    // Between targets without multisampling a resolve may change the size, here down to 8 × 8. GL
    // copies depth only with nearest filtering and between equal depth formats; if it refused, the
    // depth read below would not give 0.25.
    ASSERT_TRUE(ovra::render_target_resolve_msaa(big, small, 0, 0, true, true));
    ASSERT_TRUE(ovra::render_target_bind(small));
    EXPECT_EQ(framebuffer_pixel(7, 7), (std::array<int, 4> { 0, 0, 255, 255 }));
    float depth = 0.0f;
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-3f);
    ovra::render_target_bind(0);
}

TEST_F(OvraRenderTargets, ShadowPassStatesAreSetAndRestored)
{
    // Green alone is masked off, and depth testing and writing are off too. This mix differs from
    // GL's defaults, so the checks after the pass can tell a real restore from a reset.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    ovra::renderer_depth_test(false);
    ovra::renderer_depth_buffer_enable_writing(false);
    glDepthFunc(GL_LESS); // as a host's own drawing may leave it

    ovra::renderer_shadow_mapping_enable_zpass_states();
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    // The lit passes drawn over the depth pass must pass at equal depth.
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LEQUAL);
    EXPECT_EQ(gl_bool(GL_DEPTH_WRITEMASK), GL_TRUE);

    // GL adds factor times the polygon's depth slope plus units times the smallest resolvable
    // depth step. With 8 and 2.5, a polygon facing the camera has slope 0 and moves back by 2.5
    // steps, a tilted one by more.
    ovra::renderer_set_depth_bias(true, 8.0f, 2.5f);
    EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_TRUE);
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_FLOAT_EQ(factor, 8.0f);
    EXPECT_FLOAT_EQ(units, 2.5f);
    ovra::renderer_set_depth_bias(false, 0.0f, 0.0f);
    EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE);

    ovra::renderer_shadow_mapping_disable_zpass_states();
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[2], GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    EXPECT_EQ(gl_bool(GL_DEPTH_WRITEMASK), GL_FALSE);

    // A second disable has nothing to restore.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // If the mask saved earlier were put back a second time, green would be off again.
    ovra::renderer_shadow_mapping_disable_zpass_states();
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_TRUE);
    // The restore left depth writing off. Clearing the depth buffer obeys that switch too, so it
    // is turned on again for whatever uses the context next.
    ovra::renderer_depth_buffer_enable_writing(true);
}

TEST_F(OvraRenderTargets, LightPassBindsTheShadowMapOnlyWithEverythingFound)
{
    const int shadow = ovra::render_target_create_depth(512, 512);
    ASSERT_GT(shadow, 0);
    float position[3] = { 0.0f, 5.0f, 5.0f };
    float lookat[3] = { 0.0f, 0.0f, 0.0f };
    const int light = ovra::camera_create_perspective(90.0f, 512, 512, 0.1f, 20.0f, position, lookat);
    const int program = color_program();
    const int killedProgram = color_program();
    ASSERT_TRUE(ovra::gpu_program_kill(killedProgram));
    const int killedCamera = ovra::camera_create_ortho(-1, 1, -1, 1, -1, 1);
    ASSERT_TRUE(ovra::camera_kill(killedCamera));

    // Makes the asked unit active and leaves it so. The glBindTexture near the end of the test
    // relies on this to empty unit 6.
    auto unit_binding = [](int unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        return target_gl_int(GL_TEXTURE_BINDING_2D);
    };
    // Each row has exactly one dead or unknown id, so every lookup has to refuse on its own, and
    // none may leave a texture on unit 4.
    const struct {
        int target, camera, program;
    } refused[] = { { shadow, light, killedProgram }, { shadow, killedCamera, program }, { 999, light, program } };
    for (const auto& r : refused) {
        ovra::renderer_shadow_mapping_prepare_light_pass(r.target, 4, r.camera, r.program);
        EXPECT_EQ(unit_binding(4), 0);
    }

    ovra::renderer_shadow_mapping_prepare_light_pass(shadow, 4, light, program);
    EXPECT_NE(unit_binding(4), 0);
    ovra::renderer_shadow_mapping_finish_light_pass(shadow, 4);
    EXPECT_EQ(unit_binding(4), 0);

    ASSERT_TRUE(ovra::render_target_bind_depth_texture(shadow, 6));
    EXPECT_NE(unit_binding(6), 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    ovra::camera_kill(light);
    ovra::gpu_program_kill(program);
}

TEST_F(OvraRenderTargets, DepthPassWritesTheShadowMap)
{
    const int shadow = ovra::render_target_create_depth(kSize, kSize);
    const int camera = ovra_test::make_pixel_camera(-100.0f, 100.0f);
    const int program = color_program();
    const int quad = ovra::mesh_create_quad(32.0f, 32.0f);
    ASSERT_GT(shadow, 0);
    ASSERT_GT(quad, 0);

    ASSERT_TRUE(ovra::render_target_bind(shadow));
    ASSERT_TRUE(ovra::camera_bind(camera));
    ovra::renderer_clear_depth_buffer(1.0f);
    ovra::renderer_shadow_mapping_enable_zpass_states();
    // The bias applies to the shadow draw alone: it is switched off again before the saved states
    // return.
    ovra::renderer_set_depth_bias(true, 8.0f, 2.5f);
    ASSERT_TRUE(ovra::gpu_program_bind(program));
    ASSERT_TRUE(ovra::object_render(quad));
    ovra::renderer_set_depth_bias(false, 0.0f, 0.0f);
    ovra::renderer_shadow_mapping_disable_zpass_states();

    float centre = 0.0f, corner = 0.0f;
    // The shadow target is still bound, so both reads come from it. The quad covers the middle but
    // not pixel (1, 1), so the corner keeps exactly the cleared 1.0 while the centre holds the
    // nearer depth of the quad.
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &centre);
    glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &corner);
    EXPECT_LT(centre, 0.9f);
    EXPECT_FLOAT_EQ(corner, 1.0f);
    ovra::render_target_bind(0);
    ovra::mesh_kill(quad);
    ovra::gpu_program_kill(program);
    ovra::camera_kill(camera);
}
