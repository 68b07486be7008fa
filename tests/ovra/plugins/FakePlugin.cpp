// A plug-in that only names itself, built once per name the tests need.
#include "ovra/pluginapi/PluginAbi.h"

namespace {

int gStarted = 0;

int start(const OvraPluginHost*, int)
{
    ++gStarted;
    return 1;
}

void stop()
{
    --gStarted;
}

const OvraPluginInfo kInfo = { OVRA_PLUGIN_ABI_VERSION, FAKE_PLUGIN_NAME, &start, &stop, nullptr };

} // namespace

extern "C" __attribute__((visibility("default"))) const OvraPluginInfo* ovra_plugin_info(void)
{
    return &kInfo;
}
