/*
 * Drives ovra through its public functions and compares the outcome with what GL itself reports in
 * the same context. The start and stop tests call initialize, render_window_init and terminate by
 * hand, since that order is what they check. The renderer tests run on the OvraCore fixture, whose
 * session starts the library before the body, and they change a state through ovra and read it
 * back with GL queries. Version, platform and timer tests need no fixture.
 */
#include "ovra/ovra.h"
#include "support/GlTestContext.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

// The list is static and so outlives a single test: a test that counts lines has to clear it
// first. Its address also serves as the user pointer handed to the library.
std::vector<std::string>& traced()
{
    static std::vector<std::string> lines;
    return lines;
}

// Checks that the library hands back the user pointer it was given. The line is copied into a
// string, so the pointer need not stay valid after the call.
void trace(const char* line, void* user)
{
    EXPECT_EQ(user, &traced());
    traced().push_back(line);
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison and not as an exception.
std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first value of a state query. Some write more than one (GL_POLYGON_MODE writes front and back), so the
// buffer has room for the largest of those asked here.
GLint gl_int(GLenum name)
{
    GLint values[4] = { 0, 0, 0, 0 };
    glGetIntegerv(name, values);
    return values[0];
}

// The session is a member, so it is built before SetUp and destroyed after the test body. A fatal
// failure in SetUp keeps the body from running without a working context.
class OvraCore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Session.ok()) << GlTestContext::error(); }
    OvraSession m_Session;
};

} // namespace

// The same version text appears in the expected start line of the log test below, so a version
// change has to touch both.
TEST(OvraVersion, NumbersAndText)
{
    EXPECT_EQ(ovra::version_get_major(), 0);
    EXPECT_EQ(ovra::version_get_minor(), 8);
    EXPECT_EQ(ovra::version_get_patch(), 1);
    EXPECT_EQ(ovra::version_get_build(), 1);
    EXPECT_STREQ(ovra::version_get_str(), "0.8.1.1");
}

TEST(OvraStart, LogGetsStartAndStopLinesOnceEach)
{
    const std::string path = velk::test::MakeTempDir("ovra-log") + "/ovra.log";
    traced().clear();
    ASSERT_TRUE(ovra::initialize_v2(path.c_str(), &trace, &traced()));
    ASSERT_TRUE(ovra::initialize_v2(path.c_str(), &trace, &traced())); // already started: nothing more
    // The size is asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(traced().size(), 1u);
    EXPECT_EQ(traced()[0], "Initializing OVRA v0.8.1.1 ...");
    EXPECT_TRUE(ovra::terminate());
    ASSERT_EQ(traced().size(), 2u);
    EXPECT_EQ(traced()[1], "OVRA stopped.");
    // The callback gets its lines without a line break, while the file holds the same two lines
    // each ended by one.
    EXPECT_EQ(read_file(path), "Initializing OVRA v0.8.1.1 ...\nOVRA stopped.\n");
}

TEST(OvraStart, TerminateBeforeInitialiseIsTrue)
{
    EXPECT_TRUE(ovra::terminate());
}

// Takes away one precondition at a time: first the library is not initialised, then a native
// window is passed, then no context is current. With all of them met the call succeeds, even with
// null in place of "Off".
TEST(OvraStart, RenderWindowNeedsInitialisationAndAContextAndNoNativeWindow)
{
    ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
    EXPECT_FALSE(ovra::render_window_init(nullptr, nullptr, 64, 64, "Off", false, 3, 3, true));
    ASSERT_TRUE(ovra::initialize(nullptr));
    // The value is irrelevant; its address just gives a window pointer that is not null.
    int nativeWindow = 0;
    EXPECT_FALSE(ovra::render_window_init(nullptr, &nativeWindow, 64, 64, "Off", false, 3, 3, true));
    GlTestContext::release();
    EXPECT_FALSE(ovra::render_window_init(nullptr, nullptr, 64, 64, "Off", false, 3, 3, true));
    ASSERT_TRUE(GlTestContext::make_current());
    EXPECT_TRUE(ovra::render_window_init(nullptr, nullptr, 64, 64, nullptr, false, 3, 3, true));
    EXPECT_TRUE(ovra::render_window_cleanup());
    EXPECT_TRUE(ovra::terminate());
    // After terminate there is no render window left to clean up, so the call reports false.
    EXPECT_FALSE(ovra::render_window_cleanup());
}

TEST(OvraStart, TerminateLeavesTheHostsObjectsInTheirTables)
{
    // The ids are declared outside the block because they are used again after the library has
    // been stopped and restarted.
    int camera = 0, mesh = 0, program = 0;
    {
        ASSERT_TRUE(GlTestContext::make_current());
        ASSERT_TRUE(ovra::initialize(nullptr));
        ASSERT_TRUE(ovra::render_window_init(nullptr, nullptr, 64, 64, "Off", false, 3, 3, true));
        camera = ovra::camera_create_ortho(-1, 1, -1, 1, -1, 1);
        mesh = ovra::mesh_create_quad(1, 1);
        program = ovra::gpu_program_create_from_memory("p", nullptr, nullptr);
        // Stops the library without calling render_window_cleanup first; the three objects must
        // survive this as well.
        EXPECT_TRUE(ovra::terminate());
    }
    OvraSession session;
    ASSERT_TRUE(session.ok());
    float position[4];
    EXPECT_TRUE(ovra::camera_get_position(camera, position));
    // These calls fail on unknown ids, so a true result shows that the id is still in its table
    // after the restart.
    EXPECT_TRUE(ovra::object_set_position(mesh, 1, 2, 3));
    EXPECT_TRUE(ovra::gpu_program_kill(program));
}

TEST_F(OvraCore, RendererInfoNamesTheFourGlStringsOnly)
{
    // The names are matched exactly: "gl_vendor" fails on its case, and
    // GL_SHADING_LANGUAGE_VERSION is refused although GL itself knows it.
    const struct {
        const char* name;
        bool known;
    } cases[] = { { "GL_RENDERER", true }, { "GL_VENDOR", true }, { "GL_VERSION", true }, { "GL_EXTENSIONS", true },
        { "GL_SHADING_LANGUAGE_VERSION", false }, { "gl_vendor", false }, { "", false }, { nullptr, false } };
    for (const auto& c : cases) {
        const char* info = ovra::renderer_get_info(c.name);
        EXPECT_EQ(info != nullptr, c.known) << (c.name ? c.name : "(null)");
        if (c.known && info) {
            EXPECT_GT(std::strlen(info), 0u) << c.name;
        }
    }
    EXPECT_STREQ(ovra::renderer_get_info("GL_VERSION"), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

// The extension list is read with the context, while the library is held alone: threads asking for it at once,
// with no context of their own, all get the context's whole list.
TEST_F(OvraCore, ExtensionsAreTheContextsWholeListForThreadsAskingAtOnce)
{
    // Builds the expected text from GL's indexed query: the names in index order with one space
    // between them and none at the end.
    std::string expected;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        expected += (i ? " " : "");
        expected += reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    }
    ASSERT_FALSE(expected.empty());
    // The array has a fixed size, so the references the threads capture stay valid. Each thread
    // writes its own string, so no lock is needed.
    std::array<std::string, 2> seen;
    std::vector<std::thread> askers;
    for (std::string& text : seen) {
        askers.emplace_back([&text] {
            const char* info = ovra::renderer_get_info("GL_EXTENSIONS");
            text = info ? info : "(null)";
        });
    }
    // The strings may be read only after both threads have ended.
    for (std::thread& asker : askers) {
        asker.join();
    }
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(seen[1], expected);
    EXPECT_STREQ(ovra::renderer_get_info("GL_EXTENSIONS"), expected.c_str());
}

TEST_F(OvraCore, CapabilitiesAreListedNamedAndQueried)
{
    unsigned long long count = 0;
    EXPECT_FALSE(ovra::renderer_get_num_capabilities(nullptr));
    ASSERT_TRUE(ovra::renderer_get_num_capabilities(&count));
    ASSERT_GT(count, 0u);
    bool sawTextureSize = false;
    for (unsigned long long i = 0; i < count; ++i) {
        char name[128];
        // Filled with a visible character so that the padding check below notices a byte the call
        // left untouched: after a 19-character name, bytes 19 to 127 must all be zero.
        std::memset(name, 'x', sizeof name);
        ASSERT_TRUE(ovra::renderer_get_capability_name(i, name));
        const std::size_t length = std::strlen(name);
        for (std::size_t k = length; k < sizeof name; ++k)
            ASSERT_EQ(name[k], '\0') << "not zero-padded at " << k;
        EXPECT_TRUE(ovra::renderer_check_capability(name)) << name;
        int x = -1, y = -1, z = -1, w = -1;
        EXPECT_TRUE(ovra::renderer_get_capability(name, &x, &y, &z, &w)) << name;
        if (std::strcmp(name, "GL_MAX_TEXTURE_SIZE") == 0) {
            sawTextureSize = true;
            EXPECT_EQ(x, gl_int(GL_MAX_TEXTURE_SIZE));
        }
    }
    EXPECT_TRUE(sawTextureSize);
    char name[128];
    // Valid indices run from 0 to count - 1, so count itself is the first one refused.
    EXPECT_FALSE(ovra::renderer_get_capability_name(count, name));
    EXPECT_FALSE(ovra::renderer_get_capability_name(0, nullptr));
    char unknown[] = "GL_NOT_A_CAPABILITY";
    EXPECT_FALSE(ovra::renderer_check_capability(unknown));
    EXPECT_FALSE(ovra::renderer_get_capability("GL_NOT_A_CAPABILITY", nullptr, nullptr, nullptr, nullptr));
}

TEST_F(OvraCore, CullStateSwapsTheFaceNamesAndKeepsTheFaceWhenNoneIsGiven)
{
    // The steps run in order on one context, and some expectations rest on the step before. The
    // third and fourth expect GL_FRONT because the second set it. "back_front" then moves the mode
    // to GL_BACK, which shows that a name merely starting with "back" is not taken as "back".
    const struct {
        bool on;
        const char* face;
        bool enabled;
        GLint culled;
    } steps[] = {
        { true, "front", true, GL_BACK }, // the renderer's "front" culls back faces
        { true, "back", true, GL_FRONT }, // and its "back" culls front faces
        { false, "", false, GL_FRONT }, // off with no face keeps the face
        { true, nullptr, true, GL_FRONT }, // null keeps it too
        { true, "back_front", true, GL_BACK },
        { true, "Back", true, GL_BACK },
    };
    for (const auto& s : steps) {
        ovra::renderer_set_cull_state(s.on, s.face);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, s.enabled) << (s.face ? s.face : "(null)");
        EXPECT_EQ(gl_int(GL_CULL_FACE_MODE), s.culled) << (s.face ? s.face : "(null)");
    }
}

TEST_F(OvraCore, StateSwitchesReachGl)
{
    // Rows that switch a state off and on sit next to each other, so a setter that does nothing
    // fails at least one of them. The blending rows show that 2 arrives as GL_SRC_ALPHA and 5 as
    // GL_ONE_MINUS_SRC_ALPHA. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const struct {
        const char* what;
        void (*apply)();
        GLenum query;
        GLint expected;
    } cases[] = {
        { "blend on", [] { ovra::renderer_set_color_blending(true, 2, 5); }, GL_BLEND, GL_TRUE },
        { "source alpha", [] { ovra::renderer_set_color_blending(true, 2, 5); }, GL_BLEND_SRC_RGB, GL_SRC_ALPHA },
        { "one minus source alpha", [] { ovra::renderer_set_color_blending(true, 2, 5); }, GL_BLEND_DST_RGB,
            GL_ONE_MINUS_SRC_ALPHA },
        { "additive source", [] { ovra::renderer_enable_additive_blending(); }, GL_BLEND_SRC_RGB, GL_ONE },
        { "additive destination", [] { ovra::renderer_enable_additive_blending(); }, GL_BLEND_DST_RGB, GL_ONE },
        { "blend off", [] { ovra::renderer_disable_blending(); }, GL_BLEND, GL_FALSE },
        { "depth test on", [] { ovra::renderer_depth_test(true); }, GL_DEPTH_TEST, GL_TRUE },
        { "depth test off", [] { ovra::renderer_depth_test(false); }, GL_DEPTH_TEST, GL_FALSE },
        { "depth writes off", [] { ovra::renderer_depth_buffer_enable_writing(false); }, GL_DEPTH_WRITEMASK, GL_FALSE },
        { "depth writes on", [] { ovra::renderer_depth_buffer_enable_writing(true); }, GL_DEPTH_WRITEMASK, GL_TRUE },
        { "wireframe", [] { ovra::renderer_wireframe(true); }, GL_POLYGON_MODE, GL_LINE },
        { "filled", [] { ovra::renderer_wireframe(false); }, GL_POLYGON_MODE, GL_FILL },
        { "clockwise", [] { ovra::renderer_set_ccw(false); }, GL_FRONT_FACE, GL_CW },
        { "counter-clockwise", [] { ovra::renderer_set_ccw(true); }, GL_FRONT_FACE, GL_CCW },
        { "msaa off", [] { ovra::renderer_msaa(false); }, GL_MULTISAMPLE, GL_FALSE },
        { "msaa on", [] { ovra::renderer_msaa(true); }, GL_MULTISAMPLE, GL_TRUE },
    };
    for (const auto& c : cases) {
        c.apply();
        GLint value = 0;
        // The value is read by the kind of state: switches through glIsEnabled, the depth mask as
        // a boolean, the rest as integers. All end up in one GLint, where GL_TRUE is 1.
        if (c.query == GL_BLEND || c.query == GL_DEPTH_TEST || c.query == GL_MULTISAMPLE)
            value = glIsEnabled(c.query);
        else if (c.query == GL_DEPTH_WRITEMASK) {
            GLboolean b = GL_FALSE;
            glGetBooleanv(c.query, &b);
            value = b;
        } else
            value = gl_int(c.query);
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

TEST_F(OvraCore, ClearAndPushPopOfAttributes)
{
    ovra::renderer_clear_color_depth_buffers(0.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(GlTestContext::pixel(10, 10), (std::array<int, 4> { 0, 255, 0, 255 }));

    ovra::renderer_depth_test(true);
    ovra::renderer_set_color_blending(true, 2, 5);
    ovra::renderer_push_all_gl_attribs();
    // Each of these three calls changes one of the values checked after the pop. Without them the
    // checks would pass even if the pop restored nothing.
    ovra::renderer_depth_test(false);
    ovra::renderer_enable_additive_blending();
    ovra::renderer_wireframe(true);
    ovra::renderer_pop_all_gl_attribs();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(gl_int(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(gl_int(GL_POLYGON_MODE), GL_FILL);
}

TEST_F(OvraCore, PopRenderStatesUnbindsProgramAndTexture)
{
    const int program
        = ovra::gpu_program_create_from_memory("Color", velk::test::kColorVertexShader, velk::test::kColorPixelShader);
    ASSERT_NE(program, 0);
    ASSERT_TRUE(ovra::gpu_program_bind(program));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // GL_TEXTURE_BINDING_2D is kept per texture unit and the query reads the active one, so the
    // unit is fixed before binding.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_TRUE(ovra::utils::qt_push_render_states());
    EXPECT_TRUE(ovra::utils::qt_pop_render_states());
    EXPECT_EQ(ovra::gpu_program_gl_get_current_program(), 0u);
    EXPECT_EQ(gl_int(GL_TEXTURE_BINDING_2D), 0);
    glDeleteTextures(1, &texture);
}

TEST(OvraUtils, PlatformFacts)
{
    EXPECT_EQ(ovra::utils::get_platform(), 1);
    EXPECT_TRUE(ovra::utils::is_x64());
    EXPECT_STREQ(ovra::utils::get_platform_name(), "Linux");
    const std::string dir = ovra::utils::get_app_directory();
    // Asserted because dir[0] and dir.back() need a text that is not empty.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir[0], '/');
    EXPECT_NE(dir.back(), '/');
    EXPECT_FALSE(ovra::utils::do_screenshot(nullptr, false));
}

TEST(OvraTimer, ElapsedTimeSumsTheSteps)
{
    // The timer keeps its sum between calls, so it is reset before counting.
    ovra::timer_reset();
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        ovra::timer_update();
        EXPECT_GE(ovra::timer_get_time_step(), 0.0f);
        // The step is read twice between updates and must not change. With steps of 0.01, 0.02 and
        // 0.01 seconds the elapsed time has to come out as 0.04, within float rounding.
        sum += ovra::timer_get_time_step();
    }
    EXPECT_FLOAT_EQ(ovra::timer_get_elapsed_time(), sum);
}
