/*
 * Registers the recorder's Open slot as Qt's handler for file, https and http URLs, and removes
 * those handlers again when it is destroyed.
 */
#include "support/DesktopRecorder.h"

#include <QDesktopServices>
#include <QString>

namespace velk::test {

namespace {
const char* const kSchemes[] = { "file", "https", "http" };
} // namespace

DesktopRecorder::DesktopRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

DesktopRecorder::~DesktopRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace velk::test
