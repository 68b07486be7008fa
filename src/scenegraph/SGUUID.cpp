#include "scenegraph/SGUUID.h"

#include <QUuid>

namespace velk::scenegraph {

SGUUID::SGUUID()
    : m_Text(QUuid::createUuid().toString().mid(1, 36).toUpper().toStdString())
{
}

SGUUID::SGUUID(const std::string& text)
    : m_Text(text)
{
}

} // namespace velk::scenegraph
