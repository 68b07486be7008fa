/*
 * Keeps the engine's single set of services: the built-in renderer, the loaded plug-ins, their
 * search path and the cached application directory. Loading a plug-in opens the library, asks its
 * entry point for a description, checks the version and starts it if wanted; only then does it
 * join the list. Unloading takes it off the list, stops it and closes the library last. The
 * renderer and the plug-ins draw their ids from one counter that begins at 1, which leaves 0 free
 * to mean no renderer.
 */
#include "ovra/engine/Kernel.h"

#include "ovra/engine/Log.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

namespace ovra::engine {

namespace {

// The text goes in as an argument of "%s", so a per cent sign in a plug-in's message is not read
// as a format.
void host_log(int level, const char* text)
{
    if (text)
        LogMgr::get().tracef(level, "%s", text);
}

const OvraPluginHost kHost = { OVRA_PLUGIN_ABI_VERSION, &host_log };

bool ends_with(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

Kernel& Kernel::get()
{
    // Never destroyed: plug-ins and GL objects must not be torn down at exit.
    static Kernel* instance = new Kernel;
    return *instance;
}

void Kernel::start()
{
    m_Started = true;
}

// Plug-ins stay loaded: objects that outlive a stop (the host's) may still use them.
void Kernel::stop()
{
    m_Started = false;
}

Renderer* Kernel::load_core_opengl_renderer_plugin()
{
    // Repeated calls return the same renderer; one created after an unload gets a new id.
    if (!m_Renderer) {
        m_Renderer = std::make_unique<Renderer>();
        m_RendererPluginId = m_NextPluginId++;
    }
    return m_Renderer.get();
}

void* Kernel::open_library(const std::string& path, std::string& error) const
{
    // For "a.dll" with the folder "/p" the attempts are a.dll, a.so, /p/a.dll and /p/a.so, and the
    // first that opens wins. An absolute path skips the folders.
    std::vector<std::string> candidates { path };
    if (!path.empty() && path[0] != '/')
        for (const std::string& dir : m_SearchPath)
            candidates.push_back(dir + "/" + path);
    for (const std::string& candidate : candidates) {
        // RTLD_NOW: a plug-in with a missing symbol fails here, not at a later call.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        // A later failure overwrites an earlier one, so the caller reports the last recorded
        // reason.
        if (const char* e = dlerror())
            error = e;
        if (ends_with(candidate, ".dll")) {
            const std::string so = candidate.substr(0, candidate.size() - 4) + ".so";
            if (void* handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL))
                return handle;
        }
    }
    return nullptr;
}

Plugin* Kernel::load_plugin(const std::string& path, bool start, bool flag)
{
    if (path.empty())
        return nullptr;
    std::string error;
    void* handle = open_library(path, error);
    if (!handle) {
        LogMgr::get().tracef_error("unable to load the plug-in %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    auto entry = reinterpret_cast<OvraPluginEntry>(dlsym(handle, OVRA_PLUGIN_ENTRY));
    const OvraPluginInfo* info = entry ? entry() : nullptr;
    // A library without the entry point ends up here too, with a null info. The version is
    // compared before the name is read.
    if (!info || info->abi_version != OVRA_PLUGIN_ABI_VERSION || !info->name) {
        LogMgr::get().tracef_error("%s is not an engine plug-in of this version.", path.c_str());
        dlclose(handle);
        return nullptr;
    }
    if (start && info->start && !info->start(&kHost, flag ? 1 : 0)) {
        // Logged before dlclose, since the name may lie in the library's own memory.
        LogMgr::get().tracef_error("the plug-in %s did not start.", info->name);
        dlclose(handle);
        return nullptr;
    }
    m_Plugins.push_back(std::make_unique<Plugin>(m_NextPluginId++, handle, info, path));
    return m_Plugins.back().get();
}

bool Kernel::unload_plugin(Plugin* plugin)
{
    auto it = std::find_if(m_Plugins.begin(), m_Plugins.end(), [plugin](const auto& p) { return p.get() == plugin; });
    if (it == m_Plugins.end())
        return false;
    std::unique_ptr<Plugin> owned = std::move(*it);
    m_Plugins.erase(it);
    // The stop function is code inside the library, so it must run before dlclose unmaps it.
    if (owned->info().stop)
        owned->info().stop();
    dlclose(owned->handle());
    return true;
}

bool Kernel::unload_plugin(int id)
{
    if (m_Renderer && id == m_RendererPluginId) {
        m_Renderer.reset();
        return true;
    }
    // Returns straight from the loop, because the erase in the other overload invalidates the
    // iterators used here.
    for (const auto& p : m_Plugins)
        if (p->get_id() == id)
            return unload_plugin(p.get());
    return false;
}

bool Kernel::plugin_search_path_add_dir(const std::string& dir)
{
    if (dir.empty())
        return false;
    m_SearchPath.push_back(dir);
    return true;
}

bool Kernel::plugin_search_path_clear()
{
    m_SearchPath.clear();
    return true;
}

const char* Kernel::app_directory_get()
{
    if (m_AppDirectory.empty()) {
        char path[4096];
        // readlink adds no terminating null, so the string is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) {
            std::string exe(path, static_cast<std::size_t>(n));
            const auto slash = exe.find_last_of('/');
            // "/opt/app/run" gives "/opt/app", while "/run" gives "/" and not an empty string.
            m_AppDirectory = slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
        } else {
            m_AppDirectory = ".";
        }
    }
    return m_AppDirectory.c_str();
}

bool is_64bit_app()
{
    return sizeof(void*) == 8;
}

} // namespace ovra::engine
