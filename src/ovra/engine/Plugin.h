#pragma once

#include "ovra/pluginapi/PluginAbi.h"

#include <string>

namespace ovra::engine {

// A loaded plug-in file. Made and unloaded by the kernel only.
class Plugin {
public:
    Plugin(int id, void* handle, const OvraPluginInfo* info, std::string path);

    int get_id() const { return m_Id; }
    // The plug-in's own name (not the file's).
    const char* get_name() const { return m_Info->name ? m_Info->name : ""; }
    const OvraPluginInfo& info() const { return *m_Info; }
    // The kind-specific function table, cast by the family that knows the kind.
    template <class Api> const Api* api() const { return static_cast<const Api*>(m_Info->api); }
    const std::string& path() const { return m_Path; }
    void* handle() const { return m_Handle; }

private:
    int m_Id;
    void* m_Handle;
    const OvraPluginInfo* m_Info;
    std::string m_Path;
};

} // namespace ovra::engine
