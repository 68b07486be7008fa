// Kept apart so that only this small file is rebuilt for the date and time of each build.
#include "command/CommandImpl.h"

namespace velk::command {

QString CommandImpl::GetBuildDate()
{
    return QStringLiteral(__DATE__) + QStringLiteral(" at ") + QStringLiteral(__TIME__);
}

} // namespace velk::command
