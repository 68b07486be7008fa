/*
 * Gathers a short summary of a model file as key and text pairs, without making scene objects. The
 * public entry point checks the path, then chooses by suffix: COLLADA and OBJ files are read whole
 * into an FbxScene, anything else is parsed as an FBX object list. Both ways fill the same eight
 * keys and share the helpers that name units and axes, so a key added to one needs its counterpart
 * in the other. A failed or cancelled read yields an empty map, and the user is told at the point
 * where it ended.
 */
#include "importexport/fbx/LoaderFBX.h"

#include "command/ModelReadWait.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/RegularFile.h"
#include "platform/fbx/FbxObjectList.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/FbxTimeModes.h"
#include "platform/fbx/client/ModelReaderProcess.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace velk::importexport {

namespace {

using platform::fbx::FbxObjectList;

// Skeleton node attributes, and model kinds that stand for one in files without attributes.
bool IsSkeletonKind(const std::string& kind)
{
    return kind == "LimbNode" || kind == "Root" || kind == "Limb" || kind == "Effector";
}

// Takes the size of one file unit in centimetres and looks for it in the table: 2.54 gives
// "Inches", while 5.0 matches no entry and gives "Custom unit". NaN fails each comparison and ends
// as "Custom unit" too.
QString UnitName(double centimetres)
{
    static const std::pair<double, const char*> kUnits[] = { { 0.1, "Millimeters" }, { 1.0, "Centimeters" },
        { 100.0, "Meters" }, { 100000.0, "Kilometers" }, { 2.54, "Inches" }, { 30.48, "Feet" }, { 91.44, "Yards" },
        { 160934.4, "Miles" }, { 10.0, "Decimeters" } };
    // The tolerance is relative, so it grows with the unit: about 0.0000001 cm for millimetres and
    // 0.16 cm for miles. The sizes lie much further apart than that, so at most one entry matches
    // and the table's order does not matter.
    for (const auto& [size, name] : kUnits) {
        // Units that pass through Assimp's single-precision transforms arrive a few ulps off.
        if (std::fabs(centimetres - size) <= 1e-6 * size) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("Custom unit");
}

double GlobalReal(const FbxObjectList& list, const char* name, double fallback)
{
    // The fallback serves twice: for a setting the file does not have, and as the default handed
    // to Real for the value at index 0.
    const platform::fbx::FbxProperty* property = list.FindGlobalSetting(name);
    return property != nullptr ? property->Real(0, fallback) : fallback;
}

// An enumeration the file writes as a number: one outside the int range has no meaning and reads as `fallback`.
int GlobalChoice(const FbxObjectList& list, const char* name, int fallback)
{
    const double value = GlobalReal(list, name, fallback);
    // The range has to be tested before the cast, because converting a double that does not fit an
    // int is undefined behaviour. The cast truncates, so 1.9 reads as 1.
    return std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<int>(value) : fallback;
}

// "Binary" only when the first 18 bytes spell the binary header's words, a NUL among them included.
QString FileFormatOf(const QString& fileName)
{
    static const char kBinaryWords[] = "Kaydara FBX Binary";
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("ASCII");
    }
    // sizeof counts the terminating NUL of the literal, hence the minus one: 19 - 1 = 18 bytes. A
    // shorter file yields a shorter array, which compares unequal and so counts as ASCII.
    const QByteArray head = file.read(sizeof(kBinaryWords) - 1);
    return head == QByteArray(kBinaryWords) ? QStringLiteral("Binary") : QStringLiteral("ASCII");
}

QString UpAxisName(int axis)
{
    return axis == 1 ? QStringLiteral("Y-Up") : (axis == 2 ? QStringLiteral("Z-Up") : QStringLiteral("X-Up"));
}

// Adds the node and its whole subtree to the caller's counters, which must start at zero. The node
// passed in counts as well, and a node without an attribute is no joint whatever its type field
// holds.
void CountNodes(const platform::fbx::FbxNode& node, int& nodes, int& joints)
{
    ++nodes;
    joints += node.hasAttribute && node.type == platform::fbx::AttributeType::Skeleton ? 1 : 0;
    for (const auto& child : node.children) {
        CountNodes(*child, nodes, joints);
    }
}

// COLLADA and OBJ files say nothing of an FBX version, date or frame rate: what the import layer reads of them.
// A scene the import would refuse as past the builder's bounds has no summary either.
bool ReadOtherModelFile(const QString& fileName, LoaderFBX::SceneReader reader, const SceneBounds& bounds,
    std::map<QString, QString>& informations, bool& cancelled, std::string& problem)
{
    using platform::fbx::ModelReaderProcess;
    platform::fbx::FbxScene scene;
    // Read by a child process (or the reader the imports were given), as an import reads it, with its progress
    // shown and Cancel ending it.
    const std::string path = fileName.toStdString();
    ModelReaderProcess::Limits limits;
    limits.bounds = bounds;
    command::ModelReadWait wait("Reading " + QFileInfo(fileName).fileName().toStdString(), 0.0, 100.0);
    // Both lambdas hold a reference to `wait`, so it must outlive the Read call they are passed
    // to.
    const auto progress = [&wait](double percent, const std::string&) { wait.Report(percent); };
    const auto cancel = [&wait] { return wait.StopsReader(); };
    ModelReaderProcess::Result result;
    // A reader set through SetSceneReader gets neither the limits nor the two callbacks, and
    // answers only true or false. Any failure of it therefore becomes NotAModel, with the reason
    // it wrote.
    if (reader != nullptr) {
        result.failure = reader(path, scene, result.reason) ? ModelReaderProcess::Failure::None
                                                            : ModelReaderProcess::Failure::NotAModel;
    } else {
        result = ModelReaderProcess::Read(path, scene, limits, progress, cancel);
    }
    // Asked before the result is looked at, so that a read the user ended is not reported as a bad
    // file. `cancelled` tells the caller that the message has already been given.
    if (wait.EndedByCancel()) {
        command::gLogger.Report(QStringLiteral("The summary of %1 was cancelled.").arg(fileName),
            QStringLiteral("Choose the file again to read its summary."), command::Logger::Warning);
        cancelled = true;
        return false;
    }
    // A reader given to the imports may apply no bounds: the scene is held to them here too.
    if (result.Read() && scene.root && !bounds.Check(scene, result.reason)) {
        result.failure = ModelReaderProcess::Failure::TooLarge;
    }
    // Refusals by the reader process and by the check just above meet here, both with their
    // explanation in `result.reason`.
    if (result.failure == ModelReaderProcess::Failure::TooLarge) {
        problem = "the file is too large to import: " + result.reason;
        return false;
    }
    if (!result.Read() || !scene.root) {
        // A read can succeed and still leave no root; the reason may then be empty, and a fixed
        // text takes its place.
        problem = result.reason.empty() ? std::string("the file holds no scene") : result.reason;
        return false;
    }
    // From here on nothing fails, so a false return has left `informations` untouched.
    int nodes = 0;
    int joints = 0;
    CountNodes(*scene.root, nodes, joints);
    informations[QStringLiteral("CreationDate")] = QStringLiteral("Unknown");
    informations[QStringLiteral("FBXVersion")] = QStringLiteral("Unknown");
    informations[QStringLiteral("FileFormat")] = QStringLiteral("ASCII");
    informations[QStringLiteral("Unit")] = UnitName(scene.unitScaleFactor);
    informations[QStringLiteral("CoordinateSystem")] = UpAxisName(scene.upAxis);
    informations[QStringLiteral("FrameRate")]
        = QString::number(platform::fbx::FrameRateOfTimeMode(platform::fbx::kFbxTimeModeDefault, 0.0), 'g', 6);
    // CountNodes started at the root, so no extra one is added here, unlike in the FBX branch of
    // GetFBXFileInformations.
    informations[QStringLiteral("NbNodes")] = QString::number(nodes);
    informations[QStringLiteral("NbJoints")] = QString::number(joints);
    return true;
}

} // namespace

// Three exits return an empty map: a path that names no file (reported as an error), a cancelled
// read (already reported by ReadOtherModelFile) and a file that cannot be parsed (reported as a
// warning).
std::map<QString, QString> LoaderFBX::GetFBXFileInformations(const QString& fileName)
{
    std::map<QString, QString> informations;
    FbxObjectList list;
    std::string error;
    const common::FileCheck file = common::CheckRegularFile(fileName.toStdString());
    if (file.NamesNoFile()) {
        const QString text
            = QStringLiteral("File %1 cannot be read: %2.").arg(fileName, QString::fromStdString(file.reason));
        command::gLogger.WriteLogLine(text, command::Logger::Log);
        command::gLogger.Report(
            text, QStringLiteral("Please choose an FBX, COLLADA or OBJ file."), command::Logger::Error);
        return informations;
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // Only the text after the last dot counts: "hand.fbx.dae" is read as COLLADA. An unknown or
    // absent suffix goes to the FBX parser, which decides from the content.
    const bool otherModel = !suffix.contains(QLatin1String("fbx"))
        && (suffix.contains(QLatin1String("dae")) || suffix.contains(QLatin1String("zae"))
            || suffix.contains(QLatin1String("obj")));
    bool cancelled = false;
    const bool read = otherModel ? ReadOtherModelFile(fileName, Reader(), Bounds(), informations, cancelled, error)
                                 : list.ReadFile(fileName.toStdString(), error);
    // Must come before the test of `read`, which is false after a cancel too; otherwise the user
    // would get a second message calling the file invalid.
    if (cancelled) {
        return std::map<QString, QString>();
    }
    if (!read) {
        const QString kind = FileKindName(fileName);
        common::PrintMessage(
            3, "File %s is not a valid %s file.\n", fileName.toUtf8().constData(), kind.toUtf8().constData());
        command::gLogger.WriteLogLine(QStringLiteral("File %1 is not a valid %2 file.").arg(fileName, kind), 1);
        // The panel shows no summary; the user hears why, as a reader that takes long to fail leaves them waiting.
        command::gLogger.Report(
            QStringLiteral("The summary of %1 cannot be read: %2.")
                .arg(fileName, QString::fromStdString(error.empty() ? "it is no model file" : error)),
            QStringLiteral("Please check the file, or choose another FBX, COLLADA or OBJ file."),
            command::Logger::Warning);
        return std::map<QString, QString>();
    }
    // ReadOtherModelFile has filled the map. `list` was never read in this case, so going on would
    // overwrite the values with fallbacks.
    if (otherModel) {
        return informations;
    }
    const platform::fbx::FbxTimeStamp& stamp = list.GetCreationTimeStamp();
    informations[QStringLiteral("CreationDate")] = stamp.present ? QStringLiteral("%1/%2/%3 %4:%5:%6")
                                                                       .arg(stamp.year)
                                                                       .arg(stamp.month)
                                                                       .arg(stamp.day)
                                                                       .arg(stamp.hour)
                                                                       .arg(stamp.minute)
                                                                       .arg(stamp.second)
                                                                 : QStringLiteral("Unknown");
    int major = 0;
    int minor = 0;
    int revision = 0;
    list.GetVersion(major, minor, revision);
    // A major version of 0, the value set before the call, is shown as "Unknown".
    informations[QStringLiteral("FBXVersion")]
        = major != 0 ? QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision) : QStringLiteral("Unknown");
    informations[QStringLiteral("FileFormat")] = FileFormatOf(fileName);
    // A file without these settings is described as "Centimeters" and "Y-Up", which is what the
    // fallbacks 1.0 and 1 translate to.
    informations[QStringLiteral("Unit")] = UnitName(GlobalReal(list, "UnitScaleFactor", 1.0));
    informations[QStringLiteral("CoordinateSystem")] = UpAxisName(GlobalChoice(list, "UpAxis", 1));
    const int timeMode = GlobalChoice(list, "TimeMode", 0);
    // The custom rate is passed along whatever the mode is, as -1.0 when the file states none.
    // Format 'g' with 6 keeps six significant digits and drops trailing zeros: 30 gives "30",
    // 29.97 gives "29.97".
    informations[QStringLiteral("FrameRate")] = QString::number(
        platform::fbx::FrameRateOfTimeMode(timeMode, GlobalReal(list, "CustomFrameRate", -1.0)), 'g', 6);
    const std::vector<const platform::fbx::FbxObject*> models = list.GetModels();
    int joints = 0;
    for (const platform::fbx::FbxObject* model : models) {
        const platform::fbx::FbxObject* attribute = list.GetNodeAttribute(*model);
        // The attribute's kind takes precedence; the model's own is used only when it has no
        // attribute. A "LimbNode" model with a "Light" attribute is thus not counted.
        if (IsSkeletonKind(attribute != nullptr ? attribute->subclass : model->subclass)) {
            ++joints;
        }
    }
    // The scene's root node counts as one, as the file's own tools count it.
    informations[QStringLiteral("NbNodes")] = QString::number(models.size() + 1);
    informations[QStringLiteral("NbJoints")] = QString::number(joints);
    return informations;
}

} // namespace velk::importexport
