/*
 * Saves the last sketched stroke, with its camera, selection and joint pose, to a QSettings store
 * and replays it later. RememberSketchVersion notes the history head a stroke left; SaveState
 * compares that note with the present head, reads the stroke, undoes it, reads the joints as they
 * then stand and writes four entries. LoadState checks the store, restores the camera, rebuilds
 * and draws the stroke, then sets the selection and the rotations. The note is one process-wide
 * string, so a save depends on a stroke remembered earlier in the same run.
 */
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/SettingsFileCheck.h"
#include "command/SketchImpl.h"
#include "command/logger/Logger.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "scene/Color.h"
#include "scenegraph/SceneGraph.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <string>
#include <vector>

namespace velk::command {

namespace sketchstate {

// Both directions share these keys, and LoadState refuses a store that lacks one of them, so
// renaming a key makes earlier saves unloadable.
const QString kCamera = QStringLiteral("camera");
const QString kStroke = QStringLiteral("stroke");
const QString kSelected = QStringLiteral("selected");
// A flat list that alternates a joint name with its rotation: name, [x, y, z, w], name, [x, y, z,
// w].
const QString kJointQuats = QStringLiteral("jointQuats");

// The store's files are outside input that QSettings would stream without limits: checked before it opens them.
bool StoreIsReadable(const QString& failure)
{
    // The two names must match those given to QSettings below, or the check would cover a
    // different store.
    const QString problem = SettingsFileCheck::CheckStore(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
    if (problem.isEmpty()) {
        return true;
    }
    gLogger.Report(failure + QStringLiteral(" (") + problem + QStringLiteral(")"),
        QStringLiteral("Move that settings file aside, then save the sketch state again"), Logger::Warning);
    return false;
}

// The history head that the last stroke's version left; empty when that stroke committed nothing.
std::string& SketchVersion()
{
    // Starts empty, so a save before the first remembered stroke is refused.
    static std::string version;
    return version;
}

// Falls back to an empty string, which is why SaveState tests the remembered version for emptiness
// first: two empty strings would compare equal and let the undo through.
std::string HistoryHead()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    return attributes::Read<std::string>(graph->GetHeadUuid(), "PointedDiff", std::string());
}

// The command library links QtCore only, so a vector is stored as a list of its single-precision components.
QVariant VectorValue(std::initializer_list<double> components)
{
    QVariantList list;
    for (double c : components) {
        // Float keeps about seven significant digits, so a reloaded value can differ slightly from
        // the one saved.
        list.append(QVariant(static_cast<float>(c)));
    }
    return list;
}

// `count` components, all zeros when the value is not a list of that many numbers.
std::vector<double> VectorComponents(const QVariant& value, int count)
{
    std::vector<double> components(static_cast<std::size_t>(count), 0.0);
    const QVariantList list = value.toList();
    if (list.size() != count) {
        return components;
    }
    // Collected apart from the zeros so that a bad element cannot leave a half-filled result: [1,
    // 2, "x"] with count 3 gives 0, 0, 0, not 1, 2, 0.
    std::vector<double> read;
    for (const QVariant& element : list) {
        bool ok = false;
        const float c = element.toFloat(&ok);
        if (!ok) {
            return components;
        }
        read.push_back(c);
    }
    return read;
}

} // namespace sketchstate

// Must run after the stroke's version is committed and before another change moves the head, or
// the wrong version is remembered.
void SketchImpl::RememberSketchVersion(bool committed)
{
    sketchstate::SketchVersion() = committed ? sketchstate::HistoryHead() : std::string();
}

// Returns 0 once the entries are handed to the store and -1 on a refusal. The refusals come before
// the first write, so they leave the earlier saved state as it was.
int SketchImpl::SaveState(int& status)
{
    status = status::NothingDone;
    const State& state = GetState();
    if (state.lastStrokeLines.empty()) {
        return -1;
    }
    // Undoing "the last version" is right only while that version is the sketch's own.
    const std::string& version = sketchstate::SketchVersion();
    if (version.empty() || version != sketchstate::HistoryHead()) {
        gLogger.Report(QStringLiteral("The last sketch can no longer be saved"),
            QStringLiteral("Other changes were made since; sketch again, then save"), Logger::Warning);
        return -1;
    }

    // Checked ahead of the undo, so an unreadable store does not cost the user the sketch.
    if (!sketchstate::StoreIsReadable(QStringLiteral("The sketch state cannot be saved"))) {
        return -1;
    }

    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    const QByteArray camera
        = QJsonDocument(graph->NodeToJson(SceneImpl::GetDefaultCamera())).toJson(QJsonDocument::Indented);
    QVariantList stroke;
    for (const scene::Line& line : state.lastStrokeLines) {
        // Only start points are stored, plus the last line's end after the loop, which relies on
        // the lines joining up: A-B, B-C, C-D becomes A, B, C, D.
        const maths::Real3 p = line.GetStart();
        stroke.append(sketchstate::VectorValue({ p.x, p.y, p.z }));
    }
    const maths::Real3 end = state.lastStrokeLines.back().GetEnd();
    stroke.append(sketchstate::VectorValue({ end.x, end.y, end.z }));
    QStringList selected;
    for (const std::string& joint : JointImpl::GetSelectedJoints()) {
        // LoadState finds nodes by name, so names are stored and not uuids.
        selected.append(QString::fromStdString(NodeImpl::GetName(joint)));
    }

    // The undo clears the sketch, the stroke lines included; everything from it was read above.
    if (!SceneImpl::Undo(status)) {
        // Undo was given the same status variable and may have written to it.
        status = status::NothingDone;
        return -1;
    }
    // Read after the undo, so these are the rotations from before the stroke, and they cover the
    // joints of the scene, not just the selected ones.
    QVariantList jointQuats;
    for (const std::string& joint : SceneImpl::GetJoints()) {
        const maths::Quaternion q = JointImpl::GetLocalRotation(joint).GetQuaternion();
        jointQuats.append(QString::fromStdString(NodeImpl::GetName(joint)));
        jointQuats.append(sketchstate::VectorValue({ q.x, q.y, q.z, q.w }));
    }

    QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
    settings.setValue(sketchstate::kCamera, camera);
    settings.setValue(sketchstate::kStroke, stroke);
    settings.setValue(sketchstate::kSelected, selected);
    settings.setValue(sketchstate::kJointQuats, jointQuats);
    settings.sync();
    return 0;
}

// The readability, key and camera checks come first and return -1 with nothing restored. Past the
// camera there is no further refusal: names that are not found are skipped and the load still
// reports Changed.
int SketchImpl::LoadState(int& status)
{
    status = status::NothingDone;
    if (!sketchstate::StoreIsReadable(QStringLiteral("The saved sketch state is not readable"))) {
        return -1;
    }
    QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
    // A store that was never saved to ends here without a warning.
    for (const QString& key :
        { sketchstate::kStroke, sketchstate::kCamera, sketchstate::kSelected, sketchstate::kJointQuats }) {
        if (!settings.contains(key)) {
            return -1;
        }
    }
    // The store is outside input: a damaged camera refuses the load before anything changes.
    QJsonParseError error;
    const QJsonDocument camera = QJsonDocument::fromJson(settings.value(sketchstate::kCamera).toByteArray(), &error);
    // Valid JSON can also be an array, which parses without an error but cannot describe a node.
    if (error.error != QJsonParseError::NoError || !camera.isObject()) {
        gLogger.Report(QStringLiteral("The saved sketch camera is not readable"),
            QStringLiteral("Save the sketch state again"), Logger::Warning);
        return -1;
    }
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    if (!graph->CreateNodeFromJson(SceneImpl::GetDefaultCamera(), camera.object())) {
        gLogger.Report(QStringLiteral("The saved sketch camera was refused"),
            QStringLiteral("Save the sketch state again"), Logger::Warning);
        return -1;
    }

    State& state = GetState();
    state.stroke.Clear();
    for (const QVariant& element : settings.value(sketchstate::kStroke).toList()) {
        const std::vector<double> p = sketchstate::VectorComponents(element, 3);
        state.stroke.AddPoint(maths::Real3(p[0], p[1], p[2]));
    }
    PrepareStroke(state.stroke);
    const std::vector<double>& lengths = state.stroke.GetCumulativeLengths();
    // front() and back() are undefined on an empty vector, which an empty stroke may give.
    if (!lengths.empty()) {
        DrawStrokePiece(state.stroke, state.startJoints, scene::Color::Red, lengths.front(), lengths.back());
    }

    std::vector<std::string> selected;
    for (const QString& name : settings.value(sketchstate::kSelected).toStringList()) {
        const std::string uuid = SceneImpl::GetNodeByName(name.toStdString());
        if (!uuid.empty()) {
            selected.push_back(uuid);
        }
    }
    SceneImpl::SelectByUuids(selected, true, false);

    const QVariantList jointQuats = settings.value(sketchstate::kJointQuats).toList();
    // The i + 1 bound keeps the pair inside the list: with five entries the pairs (0, 1) and (2,
    // 3) are used and the fifth is ignored.
    for (int i = 0; i + 1 < jointQuats.size(); i += 2) {
        const std::string uuid = SceneImpl::GetNodeByName(jointQuats[i].toString().toStdString());
        if (uuid.empty()) {
            continue;
        }
        // The component order x, y, z, w must stay the one SaveState wrote.
        const std::vector<double> q = sketchstate::VectorComponents(jointQuats[i + 1], 4);
        JointImpl::SetLocalRotation(uuid, maths::QuatExpMap(q[0], q[1], q[2], q[3]));
    }
    status = status::Changed;
    return 0;
}

} // namespace velk::command
