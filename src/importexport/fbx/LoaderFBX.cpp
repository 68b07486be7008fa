#include "importexport/fbx/LoaderFBX.h"

namespace velk::importexport {

scene::Transform* LoaderFBX::Import(const std::string&)
{
    return nullptr;
}

} // namespace velk::importexport
