/*
 * Stores what the caller already loaded; the constructor opens and reads nothing.
 */
#include "ovra/engine/Plugin.h"

namespace ovra::engine {

Plugin::Plugin(int id, void* handle, const OvraPluginInfo* info, std::string path)
    : m_Id(id)
    , m_Handle(handle)
    , m_Info(info)
    , m_Path(std::move(path))
{
}

} // namespace ovra::engine
