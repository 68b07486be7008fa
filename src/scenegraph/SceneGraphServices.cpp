/*
 * Keeps three replaceable callbacks in function-local statics and forwards each call to whichever
 * is installed. The setters overwrite a slot through the reference its accessor returns. No lock
 * guards the slots, so a setter must not run while another thread calls through them.
 */
#include "scenegraph/SceneGraphServices.h"

#include <QFile>
#include <QStringList>

#include <utility>

namespace velk::scenegraph {

namespace {

void ReadBuildInformation(int& major, int& minor, int& build, QString& text)
{
    // Cleared first, so that an early return or a short line still leaves every output defined.
    major = minor = build = 0;
    text.clear();
    QFile file(QStringLiteral(":/BuildInformations.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Skipping empty fields moves later ones forward: "4;;7" gives major 4, minor 7, build 0.
    const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(';', Qt::SkipEmptyParts);
    // toInt gives 0 for a field that is not a number, which is what a damaged resource should read as.
    if (fields.size() > 0) {
        major = fields[0].toInt();
    }
    if (fields.size() > 1) {
        minor = fields[1].toInt();
    }
    if (fields.size() > 2) {
        build = fields[2].toInt();
    }
    if (fields.size() > 3) {
        text = fields[3];
    }
}

VersionInformationProvider& VersionProvider()
{
    static VersionInformationProvider gProvider = ReadBuildInformation;
    return gProvider;
}

RemoveNodeFromRendererHook& RendererHook()
{
    static RemoveNodeFromRendererHook gHook;
    return gHook;
}

ModifiedFlagHook& FlagHook()
{
    static ModifiedFlagHook gHook;
    return gHook;
}

} // namespace

void SetVersionInformationProvider(VersionInformationProvider provider)
{
    // An empty provider brings the default back, so the unchecked call in GetVersionInformation
    // always has a target.
    VersionProvider() = provider ? std::move(provider) : VersionInformationProvider(ReadBuildInformation);
}

void GetVersionInformation(int& major, int& minor, int& build, QString& text)
{
    VersionProvider()(major, minor, build, text);
}

void SetRemoveNodeFromRendererHook(RemoveNodeFromRendererHook hook)
{
    RendererHook() = std::move(hook);
}

void RemoveNodeFromRenderer(const std::string& uuid)
{
    // Calling an empty std::function throws, so an unset or cleared hook is skipped.
    if (RendererHook()) {
        RendererHook()(uuid);
    }
}

void SetModifiedFlagHook(ModifiedFlagHook hook)
{
    FlagHook() = std::move(hook);
}

void AnnounceModifiedFlag(bool modified)
{
    if (FlagHook()) {
        FlagHook()(modified);
    }
}

} // namespace velk::scenegraph
