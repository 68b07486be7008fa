/*
 * Checks which plug-in files the loader agrees to hold and how it finds them, using small fake
 * libraries from a test folder. What is held and the search path are shared state, so the order of
 * loads decides the results, and the fixture clears both after each test.
 */
#include "ovra/ovra.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string test_plugin(const char* file)
{
    return std::string(OVRA_TEST_PLUGIN_DIR) + "/" + file;
}

class OvraPlugins : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ovra::initialize(nullptr)); }
    void TearDown() override
    {
        // Unloading comes before terminate, while the library is still initialized.
        ovra::unload_all_plugins();
        ovra::plugin_clear_search_path();
        ovra::terminate();
    }
};

} // namespace

TEST_F(OvraPlugins, HoldsTheFirstImageCodecAndTheFirstTextPluginOnly)
{
    // The steps run in order and build on each other: the same file is held the first time and
    // refused the second.
    const struct {
        std::string path;
        bool held;
    } steps[] = {
        { test_plugin("fake_other.so"), false }, // loads, but is neither kind
        { test_plugin("fake_image_codec.so"), true }, // the first "FreeImage"
        { test_plugin("fake_image_codec.so"), false }, // a second one is not held
        { test_plugin("fake_text.so"), true }, // the first "FreeTypeGL"
        { test_plugin("fake_text.so"), false }, { test_plugin("missing.so"), false },
        { test_plugin("not_a_plugin.so"), false }, // no entry point
    };
    for (const auto& s : steps)
        EXPECT_EQ(ovra::load_plugin(s.path.c_str(), false), s.held) << s.path;
    EXPECT_FALSE(ovra::load_plugin(nullptr, false));

    // Once unloaded, a plug-in of the same kind is held again.
    EXPECT_TRUE(ovra::unload_all_plugins());
    EXPECT_TRUE(ovra::load_plugin(test_plugin("fake_image_codec.so").c_str(), true));
}

TEST_F(OvraPlugins, RelativePathsUseTheSearchPathAndDllNamesTheirSharedObjects)
{
    EXPECT_FALSE(ovra::load_plugin("fake_text.so", false));
    EXPECT_FALSE(ovra::plugin_add_search_path(nullptr));
    EXPECT_TRUE(ovra::plugin_add_search_path("/nonexistent-folder"));
    EXPECT_TRUE(ovra::plugin_add_search_path(OVRA_TEST_PLUGIN_DIR));
    // The first folder doesn't exist, so the search has to go on to the second, where the .dll
    // name finds the .so file.
    EXPECT_TRUE(ovra::load_plugin("fake_text.dll", false));
    EXPECT_TRUE(ovra::load_plugin(test_plugin("fake_image_codec.dll").c_str(), false));
    EXPECT_TRUE(ovra::plugin_clear_search_path());
}
