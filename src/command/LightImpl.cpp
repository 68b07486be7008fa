#include "command/LightImpl.h"

namespace velk::command {

const std::vector<std::string>& LightImpl::GetAnimatableAttributes()
{
    static const std::vector<std::string> attributes{"LocalTranslation", "LocalRotation"};
    return attributes;
}

// Light settings.

} // namespace velk::command
