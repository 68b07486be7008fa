#pragma once

#include "ovra/engine/Plugin.h"
#include "ovra/engine/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace ovra::engine {

// Process-wide engine services: start and stop, the OpenGL renderer, plug-ins
// loaded with dlopen, the plug-in search path and platform facts.
class Kernel {
public:
    static Kernel& get();

    void start();
    void stop();
    bool is_started() const { return m_Started; }

    // The renderer is built in; it counts as a plug-in with its own id.
    Renderer* load_core_opengl_renderer_plugin();
    int renderer_plugin_id() const { return m_Renderer ? m_RendererPluginId : 0; }
    Renderer* renderer() const { return m_Renderer.get(); }

    // Loads a plug-in file. A relative path is tried as given, then under each
    // search-path folder in order; a path ending in ".dll" that cannot be opened
    // is tried with ".so" in its place. Null when the file cannot be opened, has
    // no entry point, has another ABI version or its start fails (logged).
    Plugin* load_plugin(const std::string& path, bool start, bool flag);
    bool unload_plugin(Plugin* plugin);
    bool unload_plugin(int id);
    std::size_t num_plugins() const { return m_Plugins.size(); }

    bool plugin_search_path_add_dir(const std::string& dir);
    bool plugin_search_path_clear();

    const char* get_platform_name() const { return "Linux"; }
    const char* app_directory_get();

private:
    void* open_library(const std::string& path, std::string& error) const;

    bool m_Started = false;
    std::unique_ptr<Renderer> m_Renderer;
    int m_RendererPluginId = 0;
    std::vector<std::unique_ptr<Plugin>> m_Plugins;
    std::vector<std::string> m_SearchPath;
    int m_NextPluginId = 1;
    std::string m_AppDirectory;
};

bool is_64bit_app();

} // namespace ovra::engine
