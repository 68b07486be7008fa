/*
 * Handles the scene object's file work: opening, merging, importing, exporting and saving, along
 * with undo, the FBX options and the stored window size. A file from QML becomes a local path, and
 * for most ways in, its lower-case suffix decides whether it is accepted; loadFile also picks the
 * method to call by it. Forwarded commands answer in text, and opening, merging and importing
 * models count only the exact text "true" as success. Those three publish the engine's context
 * properties again once their commands are through, so that call has to stay last.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SettingsFileCheck.h"
#include "command/logger/Logger.h"
#include "jsengine/GAnalytics.h"
#include "jsengine/JSEngine.h"

#include <QFileInfo>
#include <QJSValue>
#include <QSequentialIterable>
#include <QSettings>

namespace velk::jsengine {

namespace scene_object_files {

// The kinds are compared with what KindOf returns, so they must be lower case and without a dot;
// an entry such as ".FBX" would never match.
const QString kSceneKind = QStringLiteral("qnvr");
// Used by loadFile to choose importFiles and by getFBXFileInformations to accept a file, so a new
// entry affects both. importFiles itself does not consult it.
const QStringList kModelKinds
    = { QStringLiteral("fbx"), QStringLiteral("dae"), QStringLiteral("zae"), QStringLiteral("obj") };
// Checked in loadFile and again in importAnimation, since the latter can also be called on its
// own.
const QStringList kMotionKinds = { QStringLiteral("bvh"), QStringLiteral("htr") };

// Only the part after the last dot counts: "walk.v2.BVH" gives "bvh". A name without a dot gives
// an empty text, which matches no kind.
QString KindOf(const QString& localPath)
{
    return QFileInfo(localPath).suffix().toLower();
}

QString LocalPathOf(const QVariant& fileUrl)
{
    return UrlToLocalFile(fileUrl.toUrl());
}

// A JavaScript array or any other sequence; anything else is no list at all.
QVariantList ListOf(const QVariant& value)
{
    // QML can pass an array wrapped in a QJSValue; it is unwrapped first and the plain value then
    // goes through the same tests.
    if (value.userType() == qMetaTypeId<QJSValue>())
        return ListOf(value.value<QJSValue>().toVariant());
    // A lone string is no list, so a single path is never taken apart as a sequence. The empty
    // result makes mergeFiles and importFiles warn, while importAnimation just returns false.
    if (value.userType() == QMetaType::QString || !value.canConvert<QVariantList>())
        return {};
    QVariantList list;
    for (const QVariant& element : value.value<QSequentialIterable>())
        list.append(element);
    return list;
}

// The key is "URL", but the value is a local path, already converted by the caller.
std::map<QString, QString> UrlParameter(const QString& localPath)
{
    return { { QStringLiteral("URL"), localPath } };
}

void Warn(const char* error, const char* solution)
{
    command::gLogger.Report(QString::fromLatin1(error), QString::fromLatin1(solution), 2);
}

QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace scene_object_files

QString JSWrapperScene::createVersion()
{
    return ForwardScene(QStringLiteral("createVersion"), {});
}

QString JSWrapperScene::undo()
{
    return ForwardScene(QStringLiteral("undo"), {});
}

QString JSWrapperScene::redo()
{
    return ForwardScene(QStringLiteral("redo"), {});
}

void JSWrapperScene::checkSGNodesStatus()
{
    ForwardScene(QStringLiteral("checkSGNodesStatus"), {});
}

// The answer is dropped, so unlike save this gives QML no sign of a failed export.
void JSWrapperScene::exportAnimation(QUrl fileUrl)
{
    ForwardScene(QStringLiteral("exportAnimation"), scene_object_files::UrlParameter(UrlToLocalFile(fileUrl)));
}

// The file check uses the path the command answers with, not fileUrl, so the result holds even
// where the two differ.
bool JSWrapperScene::save(QUrl fileUrl)
{
    const QString response
        = ForwardScene(QStringLiteral("save"), scene_object_files::UrlParameter(UrlToLocalFile(fileUrl)));
    // A refused save answers "" after its warning; only a written file answers with its path.
    return !response.isEmpty() && response != QStringLiteral("Cannot save file") && QFileInfo(response).isFile();
}

void JSWrapperScene::setFbxImportScaling(double scale)
{
    ForwardScene(
        QStringLiteral("setFbxImportScaling"), { { QStringLiteral("importScaling"), ForwardedNumber(scale) } });
}

void JSWrapperScene::setFbxImportLights(bool isOn)
{
    ForwardScene(
        QStringLiteral("setFbxImportLights"), { { QStringLiteral("importLights"), scene_object_files::Flag(isOn) } });
}

void JSWrapperScene::setFbxImportCameras(bool isOn)
{
    ForwardScene(
        QStringLiteral("setFbxImportCameras"), { { QStringLiteral("importCameras"), scene_object_files::Flag(isOn) } });
}

// The modes, the format and the version below go as decimal text without a range check.
void JSWrapperScene::setFbxExportFramesRangeMode(int rangeMode)
{
    ForwardScene(QStringLiteral("setFbxExportFramesRangeMode"),
        { { QStringLiteral("framesRangeMode"), QString::number(rangeMode) } });
}

void JSWrapperScene::setFbxExportBakeMode(int bakeMode)
{
    ForwardScene(QStringLiteral("setFbxExportBakeMode"), { { QStringLiteral("bakeMode"), QString::number(bakeMode) } });
}

void JSWrapperScene::setFbxExportFileFormat(int fileFormat)
{
    ForwardScene(
        QStringLiteral("setFbxExportFileFormat"), { { QStringLiteral("fileFormat"), QString::number(fileFormat) } });
}

void JSWrapperScene::setFbxFileVersion(int fileVersion)
{
    ForwardScene(
        QStringLiteral("setFbxFileVersion"), { { QStringLiteral("fileVersion"), QString::number(fileVersion) } });
}

// Routes one file by its suffix: "Walk.BVH" has the kind "bvh" and goes to importAnimation. An
// unknown kind returns false without a warning.
bool JSWrapperScene::loadFile(QVariant fileUrlVariant)
{
    const QString kind = scene_object_files::KindOf(scene_object_files::LocalPathOf(fileUrlVariant));
    // The three methods below expect a list, so the single file is wrapped in one; importAnimation
    // would refuse a bare URL.
    const QVariant list = QVariant::fromValue(QVariantList { fileUrlVariant });
    // A scene file is merged into the current scene here; replacing it is left to openFile.
    if (kind == scene_object_files::kSceneKind)
        return mergeFiles(list);
    if (scene_object_files::kModelKinds.contains(kind))
        return importFiles(list);
    if (scene_object_files::kMotionKinds.contains(kind))
        return importAnimation(list);
    return false;
}

bool JSWrapperScene::openFile(QVariant fileUrlVariant)
{
    const QString path = scene_object_files::LocalPathOf(fileUrlVariant);
    // The suffix is tested before the command is sent, so a file of another kind leaves the scene
    // untouched.
    if (scene_object_files::KindOf(path) != scene_object_files::kSceneKind) {
        scene_object_files::Warn("Trying to open a non-QNVR file.", "Make sure you are opening a QNVR file.");
        return false;
    }
    if (ForwardScene(QStringLiteral("openFile"), scene_object_files::UrlParameter(path)) != QStringLiteral("true"))
        return false;
    // Reached only after a successful open; a refused one keeps the properties as they were.
    m_engine->PublishContextProperties();
    return true;
}

// A file of the wrong kind is skipped, while a refused merge ends the loop. With a.qnvr, b.fbx and
// c.qnvr, a and c are merged, b gets a warning, the properties are published and the result is
// false.
bool JSWrapperScene::mergeFiles(QVariant fileUrlsVariant)
{
    const QVariantList files = scene_object_files::ListOf(fileUrlsVariant);
    if (files.isEmpty()) {
        scene_object_files::Warn(
            "Trying to merge a list of files which is empty.", "Check the filenames of the files you want to merge.");
        return false;
    }
    bool result = true;
    for (const QVariant& file : files) {
        const QString path = scene_object_files::LocalPathOf(file);
        if (scene_object_files::KindOf(path) != scene_object_files::kSceneKind) {
            scene_object_files::Warn("Trying to merge a non-QNVR file.", "Make sure you are merging a QNVR file.");
            result = false;
            continue;
        }
        // The files before it stay merged; the interface keeps the properties it had.
        if (ForwardScene(QStringLiteral("mergeFile"), scene_object_files::UrlParameter(path)) != QStringLiteral("true"))
            return false;
    }
    m_engine->PublishContextProperties();
    return result;
}

// Sends the files in order without testing their kind. The first refusal returns at once: earlier
// files stay imported, later ones are not tried and the properties are not published.
bool JSWrapperScene::importFiles(QVariant fileUrlsVariant)
{
    const QVariantList files = scene_object_files::ListOf(fileUrlsVariant);
    if (files.isEmpty()) {
        scene_object_files::Warn(
            "Trying to import a list of files which is empty.", "Check the filenames of the files you want to import.");
        return false;
    }
    for (const QVariant& file : files) {
        const QString path = scene_object_files::LocalPathOf(file);
        if (ForwardScene(QStringLiteral("importFile"), scene_object_files::UrlParameter(path))
            != QStringLiteral("true"))
            return false;
    }
    m_engine->PublishContextProperties();
    return true;
}

bool JSWrapperScene::importAnimation(QVariant fileUrlVariant)
{
    const QVariantList files = scene_object_files::ListOf(fileUrlVariant);
    // Exactly one file is accepted; an empty list, a value that is no list and two or more files
    // all return false without a warning.
    if (files.size() != 1)
        return false;
    // The URL's own conversion: a relative URL is not taken inside the application folder here.
    const QString path = files.front().toUrl().toLocalFile();
    if (!scene_object_files::kMotionKinds.contains(scene_object_files::KindOf(path)))
        return false;
    // Goes to the command directly with the path in UTF-8. Unlike importFiles, this does not
    // publish the context properties.
    return command::Scene::ImportAnimation(path.toUtf8().toStdString());
}

bool JSWrapperScene::openQnvroScene()
{
    // The event is sent before the file is opened, so it is sent even when openFile then returns
    // false.
    GAnalytics::GetInstance()->SendEvent(QStringLiteral("Features"), QStringLiteral("OpenQnvroScene"), false, false);
    return openFile(
        QUrl::fromLocalFile(command::CommandImpl::GetDataPath() + QStringLiteral("/Characters/003_Qnvro.qnvr")));
}

bool JSWrapperScene::openVizaScene()
{
    GAnalytics::GetInstance()->SendEvent(QStringLiteral("Features"), QStringLiteral("OpenVizaScene"), false, false);
    return openFile(
        QUrl::fromLocalFile(command::CommandImpl::GetDataPath() + QStringLiteral("/Characters/004_Viza.qnvr")));
}

QVariantMap JSWrapperScene::getFBXFileInformations(QVariant fileUrlVariant)
{
    // All four model kinds pass, not only FBX. Any other gives an empty map after the warning.
    if (!scene_object_files::kModelKinds.contains(
            scene_object_files::KindOf(scene_object_files::LocalPathOf(fileUrlVariant)))) {
        scene_object_files::Warn("This is not a supported file format.", "Please try again with an FBX or a DAE file.");
        return {};
    }
    QVariantMap informations;
    const std::map<QString, QString> read
        = command::Scene::GetFBXFileInformations(scene_object_files::LocalPathOf(fileUrlVariant));
    // Copied into a QVariantMap because QML can read that as an object, which it cannot do with a
    // std::map.
    for (const auto& [key, value] : read) {
        informations.insert(key, value);
    }
    return informations;
}

bool JSWrapperScene::cancelModelRead()
{
    return command::Scene::CancelModelRead();
}

bool JSWrapperScene::cancelOperation()
{
    return command::Scene::CancelOperation();
}

QString JSWrapperScene::getWorkingFileFullPath()
{
    return QString::fromStdString(command::Scene::GetWorkingFileFullPath());
}

bool JSWrapperScene::isModified()
{
    return command::Scene::IsModified();
}

void JSWrapperScene::pauseUndoSystem()
{
    command::Scene::PauseUndoSystem();
}

void JSWrapperScene::restartUndoSystem()
{
    command::Scene::RestartUndoSystem();
}

void JSWrapperScene::printUndoFromHead()
{
    command::Scene::PrintUndoFromHead();
}

void JSWrapperScene::saveState(QVariant settings)
{
    // The window's size is stored beside the sketch, and only when the scene took the command: one refused during
    // a long operation stores nothing.
    if (ForwardScene(QStringLiteral("saveState"), {}) != QLatin1String("true"))
        return;
    const QVariantMap size = settings.toMap();
    // A store QSettings cannot read safely is left alone; the command reports it.
    if (command::SettingsFileCheck::CheckStore(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar")).isEmpty()) {
        // The names must be the same two that CheckStore was given, or the check would cover
        // another store than the one written.
        QSettings store(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        store.setValue(QStringLiteral("width"), size.value(QStringLiteral("width")));
        store.setValue(QStringLiteral("height"), size.value(QStringLiteral("height")));
    }
}

QVariant JSWrapperScene::loadState()
{
    // A load the scene refused leaves the window's size alone too.
    QVariantMap size { { QStringLiteral("width"), 0 }, { QStringLiteral("height"), 0 } };
    if (ForwardScene(QStringLiteral("loadState"), {}) != QLatin1String("true"))
        return size;
    if (command::SettingsFileCheck::CheckStore(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar")).isEmpty()) {
        QSettings store(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        // A missing key, or a value that is no number, gives 0, so callers must take 0 as "no
        // stored size".
        for (const QString& key : { QStringLiteral("width"), QStringLiteral("height") })
            size.insert(key, store.contains(key) ? store.value(key).toInt() : 0);
    }
    return size;
}

} // namespace velk::jsengine
