#include "ovra/engine/Renderer.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using velk::test::GlTestContext;

namespace {

struct DepthPassStates {
    std::array<GLboolean, 4> colorMask {};
    GLboolean depthTest = GL_FALSE;
    GLboolean depthMask = GL_FALSE;

    static DepthPassStates current()
    {
        DepthPassStates states;
        glGetBooleanv(GL_COLOR_WRITEMASK, states.colorMask.data());
        states.depthTest = glIsEnabled(GL_DEPTH_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &states.depthMask);
        return states;
    }
    void apply() const
    {
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        if (depthTest == GL_TRUE)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(depthMask);
    }
    bool operator==(const DepthPassStates& other) const
    {
        return colorMask == other.colorMask && depthTest == other.depthTest && depthMask == other.depthMask;
    }
};

} // namespace

// Two renderers, each on a context of its own, keep what their depth passes replaced apart: the end of one pass
// gives its own context back the states it found there, whatever the other renderer began or ended meanwhile.
TEST(OvraRenderer, EachRendererGivesBackTheStatesItsOwnDepthPassReplaced)
{
    using Profile = GlTestContext::Profile;
    const DepthPassStates firstStates { { GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE }, GL_FALSE, GL_FALSE };
    const DepthPassStates secondStates { { GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE }, GL_TRUE, GL_TRUE };

    ASSERT_TRUE(GlTestContext::make_current(Profile::Core)) << GlTestContext::error();
    auto first = std::make_unique<ovra::engine::Renderer>();
    ASSERT_TRUE(first->start());
    firstStates.apply();
    first->enable_zpass_states();

    ASSERT_TRUE(GlTestContext::make_current(Profile::Compatibility)) << GlTestContext::error();
    auto second = std::make_unique<ovra::engine::Renderer>();
    ASSERT_TRUE(second->start());
    secondStates.apply();
    second->enable_zpass_states();
    second->disable_zpass_states();
    EXPECT_TRUE(DepthPassStates::current() == secondStates);
    // Its pass is over: a second end has nothing to give back.
    firstStates.apply();
    second->disable_zpass_states();
    EXPECT_TRUE(DepthPassStates::current() == firstStates);
    second.reset();

    ASSERT_TRUE(GlTestContext::make_current(Profile::Core));
    EXPECT_EQ(DepthPassStates::current().colorMask, (std::array<GLboolean, 4> {}));
    first->disable_zpass_states();
    EXPECT_TRUE(DepthPassStates::current() == firstStates);
    first.reset();
}
