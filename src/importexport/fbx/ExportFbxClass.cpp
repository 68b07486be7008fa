#include "importexport/fbx/ExportFbxClass.h"

#include "command/CommandStatus.h"
#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "platform/fbx/FbxTimeModes.h"
#include "platform/fbx/FbxWriterScene.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <utility>

namespace velk::importexport {

namespace {

namespace T = scene::NodeTypes;
using command::gLogger;
using command::Logger;
using platform::fbx::FbxWriterScene;

// The skeleton node size other programs draw joints by.
constexpr double kSkeletonSize = 270.424;
// The program's own Euler order, that of its animation curves: about X, then Y, then Z, which is an FBX
// node's default rotation order.
constexpr maths::Real3::RotationOrder kCurveOrder = maths::Real3::ZYX;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
// Frames whose rates differ by less than this share a time mode.
constexpr double kFrameRatePrecision = 0.01;
constexpr double kSmallestStep = 0.01;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

template <typename Value> Value ReadSetting(const std::string& node, const char* attribute, Value fallback)
{
    Value value = fallback;
    if (!Graph()->GetAttributeValue(node, attribute, value)) {
        return fallback;
    }
    return value;
}

QString FileName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// The key nodes of a curve, in the order of its "ControlPoints" elements; removed keys leave empty slots.
// Reached through the connections themselves: an export reads every key of the scene.
std::vector<scenegraph::SGBaseNode*> ControlPoints(const std::string& curve)
{
    std::vector<scenegraph::SGBaseNode*> keys;
    scenegraph::SGBaseNode* node = curve.empty() ? nullptr : Graph()->GetNode(curve);
    scenegraph::SGBaseAttribute* points = node != nullptr ? node->GetAttribute("ControlPoints") : nullptr;
    if (points == nullptr) {
        return keys;
    }
    const std::vector<scenegraph::SGBaseAttribute*> elements = points->GetElements();
    keys.reserve(elements.size());
    for (scenegraph::SGBaseAttribute* element : elements) {
        scenegraph::SGBaseAttribute* source = element->GetSource();
        if (source != nullptr && source->GetNode() != nullptr) {
            keys.push_back(source->GetNode());
        }
    }
    return keys;
}

// Finds one attribute, by name and as the type the export reads, on every key of a curve: an export reads two on
// each key of the scene. Keys of one kind list their outputs and their inputs in the same name order, so the place
// where the last key had it is tried first, by one comparison of names; a key laid out otherwise is searched by
// name. Null when the key has no such attribute or it holds another type.
template <typename Value> class KeyAttributeFinder {
public:
    explicit KeyAttributeFinder(std::string name)
        : m_Name(std::move(name))
    {
    }

    scenegraph::SGAttribute<Value>* Find(const scenegraph::SGBaseNode& key)
    {
        const std::vector<scenegraph::SGBaseAttribute*>& list = m_InOutputs ? key.Outputs() : key.InputSide();
        scenegraph::SGBaseAttribute* attribute = nullptr;
        if (m_Place < list.size() && list[m_Place]->NameText() == m_Name) {
            attribute = list[m_Place];
        } else {
            attribute = key.GetAttribute(m_Name);
            Remember(key, attribute);
        }
        if (attribute == nullptr) {
            return nullptr;
        }
        // The exact type is the usual case and needs no walk through the class hierarchy.
        if (typeid(*attribute) == typeid(scenegraph::SGAttribute<Value>)) {
            return static_cast<scenegraph::SGAttribute<Value>*>(attribute);
        }
        return dynamic_cast<scenegraph::SGAttribute<Value>*>(attribute);
    }

private:
    void Remember(const scenegraph::SGBaseNode& key, const scenegraph::SGBaseAttribute* attribute)
    {
        m_Place = std::numeric_limits<std::size_t>::max();
        for (const bool outputs : { true, false }) {
            const std::vector<scenegraph::SGBaseAttribute*>& list = outputs ? key.Outputs() : key.InputSide();
            const auto found = std::find(list.begin(), list.end(), attribute);
            if (attribute != nullptr && found != list.end()) {
                m_InOutputs = outputs;
                m_Place = static_cast<std::size_t>(found - list.begin());
                return;
            }
        }
    }

    std::string m_Name;
    bool m_InOutputs = false;
    std::size_t m_Place = std::numeric_limits<std::size_t>::max();
};

template <typename Value> Value ValueOf(scenegraph::SGAttribute<Value>* attribute)
{
    return attribute != nullptr ? attribute->GetValue() : Value();
}

std::string DrivingCurve(const std::string& joint, const char* input, const char* output)
{
    const std::vector<std::string> curves = command::NodeImpl::GetConnectedNodes(joint, input, output);
    return curves.empty() ? std::string() : curves.front();
}

void AddKeys(std::vector<AnimKey>& keys, double frame, int firstCode, const maths::Real3& value)
{
    keys.emplace_back(frame, firstCode, value.x);
    keys.emplace_back(frame, firstCode + 1, value.y);
    keys.emplace_back(frame, firstCode + 2, value.z);
}

} // namespace

ExportFbxClass::ExportFbxClass() = default;

ExportFbxClass::~ExportFbxClass() = default;

bool ExportFbxClass::Export(const std::string& path)
{
    if (!ReadOptions()) {
        return false;
    }
    const double unitScale = command::SceneImpl::GetUnitSystemScale();
    m_UnitScale = unitScale == 0.0 ? 1.0 : unitScale;

    FbxWriterScene::Settings settings;
    settings.format = m_Options.fileFormat == 0 ? FbxWriterScene::Format::Ascii : FbxWriterScene::Format::Binary;
    settings.version = m_Options.fileVersion == 0 ? 7400 : 7500;
    settings.timeMode = m_Options.timeMode;
    // The numbers are metres divided by the unit scale: say so, or readers take them for centimetres.
    settings.unitScaleFactor = 100.0 * m_UnitScale;
    settings.startTicks = platform::fbx::FrameToTicks(m_Options.start, m_Options.frameRate);
    settings.stopTicks = platform::fbx::FrameToTicks(m_Options.end, m_Options.frameRate);
    const QDateTime now = QDateTime::currentDateTime();
    settings.creation = { now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
        now.time().minute(), now.time().second(), now.time().msec() };
    settings.title = "Animated joints";
    settings.subject = "Test scene demonstrating export of animated joints.";
    settings.author = "NA";
    settings.revision = "rev. 1.0";
    settings.comment = "Will be exposed in the UI later on.";
    m_Scene = std::make_unique<FbxWriterScene>(settings);

    ExportHierarchy();
    ExportAnimation();
    const bool written = InitializeExporter(path);
    m_Scene.reset();
    return written;
}

bool ExportFbxClass::ReadOptions()
{
    const std::string fbx = command::SceneImpl::GetDefaultFbxOptionsSettings();
    const std::string time = command::SceneImpl::GetDefaultTime();
    m_Options.fileFormat = ReadSetting(fbx, "FileFormat", 0);
    m_Options.fileVersion = ReadSetting(fbx, "FbxFileVersion", 1);
    m_Options.bakeMode = ReadSetting(fbx, "BakeMode", 0);
    m_Options.rangeMode = ReadSetting(fbx, "FramesRangeMode", 0);
    // The options' setters take a third value that has no export behind it.
    const std::pair<const char*, int> choices[] = { { "FileFormat", m_Options.fileFormat },
        { "BakeMode", m_Options.bakeMode }, { "FramesRangeMode", m_Options.rangeMode } };
    for (const auto& [name, value] : choices) {
        if (value != 0 && value != 1) {
            gLogger.Report(QStringLiteral("Cannot export: %1 %2 is not an export choice.").arg(name).arg(value),
                QStringLiteral("Please set %1 to 0 or 1 in the export options.").arg(name), Logger::Error);
            return false;
        }
    }
    const bool playback = m_Options.rangeMode == 0;
    m_Options.start = ReadSetting(time, playback ? "PlaybackStartFrame" : "StartFrame", 0.0);
    m_Options.end = ReadSetting(time, playback ? "PlaybackEndFrame" : "EndFrame", 0.0);

    const double fps = ReadSetting(time, "FPS", 24.0);
    m_Options.timeMode = platform::fbx::TimeModeOfFrameRate(fps, kFrameRatePrecision);
    if (m_Options.timeMode == 0) {
        gLogger.Report(QStringLiteral("Current FPS is not FBX-Compliant."),
            QStringLiteral("Animation will be exported as 24 FPS."), Logger::Warning);
        m_Options.timeMode = platform::fbx::kFbxTimeModeFrames24;
    }
    m_Options.frameRate = platform::fbx::FrameRateOfTimeMode(m_Options.timeMode, 0.0);

    m_Options.step = ReadSetting(time, "Snapping", 1.0);
    if (m_Options.bakeMode == 1 && !(std::isfinite(m_Options.step) && m_Options.step >= kSmallestStep)) {
        gLogger.Report(QStringLiteral("Snapping %1 cannot step the export: every frame is sampled.")
                           .arg(QString::number(m_Options.step, 'g', 6)),
            QStringLiteral("Please set a snapping of at least 0.01 to sample at another step."), Logger::Warning);
        m_Options.step = 1.0;
    }
    return true;
}

void ExportFbxClass::ExportHierarchy()
{
    for (const std::string& root : command::JointImpl::GetAll()) {
        const int node = CreateSkeletonNode(-1, command::NodeImpl::GetName(root),
            ExportedTranslation(command::JointImpl::GetCenter(root)),
            EulerDegrees(command::JointImpl::GetLocalRotation(root)));
        ExportJointChildren(root, node);
    }
}

void ExportFbxClass::ExportJointChildren(const std::string& joint, int parentNode)
{
    for (const std::string& child : command::JointImpl::GetChildren(joint)) {
        const int node = CreateSkeletonNode(parentNode, command::NodeImpl::GetName(child),
            ExportedTranslation(command::JointImpl::GetCenter(child)),
            EulerDegrees(command::JointImpl::GetLocalRotation(child)));
        ExportJointChildren(child, node);
    }
}

int ExportFbxClass::CreateSkeletonNode(
    int parentNode, const std::string& name, const maths::Real3& translation, const maths::Real3& rotation)
{
    return m_Scene->AddSkeletonNode(name, parentNode, kSkeletonSize, { translation.x, translation.y, translation.z },
        { rotation.x, rotation.y, rotation.z });
}

void ExportFbxClass::ExportAnimation()
{
    if (m_Options.bakeMode == 0) {
        ExportCurveKeys();
    } else {
        ExportSampledKeys();
    }
}

void ExportFbxClass::ExportCurveKeys()
{
    KeyAttributeFinder<double> knotValue("KnotValue");
    KeyAttributeFinder<maths::Matrix4x4> worldTransform("WorldTransform");
    KeyAttributeFinder<maths::QuatExpMap> worldRotation("WorldRotation");
    for (const std::string& joint : Graph()->GetNodesOfType(T::Joint)) {
        const std::string translationCurve = DrivingCurve(joint, "LocalTranslation", "CurrentT");
        const std::string rotationCurve = DrivingCurve(joint, "LocalRotation", "CurrentR");
        if (translationCurve.empty() && rotationCurve.empty()) {
            continue;
        }
        const maths::Real3 center = command::JointImpl::GetCenter(joint);
        // Each channel's keys go straight to their own list, in the order the curves give them.
        std::array<std::vector<FbxWriterScene::Key>, 6> channels;
        const auto addKeys = [this, &channels](double frame, std::size_t firstCode, const maths::Real3& value) {
            const std::int64_t ticks = platform::fbx::FrameToTicks(frame, m_Options.frameRate);
            channels[firstCode].push_back({ ticks, static_cast<float>(value.x) });
            channels[firstCode + 1].push_back({ ticks, static_cast<float>(value.y) });
            channels[firstCode + 2].push_back({ ticks, static_cast<float>(value.z) });
        };
        const auto withinRange = [this, &knotValue](const scenegraph::SGBaseNode& key, double& frame) {
            frame = ValueOf(knotValue.Find(key));
            return frame >= m_Options.start && frame <= m_Options.end;
        };
        const auto reserve = [&channels](std::size_t firstCode, std::size_t keys) {
            for (std::size_t code = firstCode; code < firstCode + 3; ++code) {
                channels[code].reserve(keys);
            }
        };
        double frame = 0.0;
        const std::vector<scenegraph::SGBaseNode*> translations = ControlPoints(translationCurve);
        reserve(0, translations.size());
        for (const scenegraph::SGBaseNode* key : translations) {
            if (withinRange(*key, frame)) {
                const maths::Matrix4x4 world = ValueOf(worldTransform.Find(*key));
                addKeys(frame, 0, ExportedTranslation(world.GetTranslation() + center));
            }
        }
        const std::vector<scenegraph::SGBaseNode*> rotations = ControlPoints(rotationCurve);
        reserve(3, rotations.size());
        for (const scenegraph::SGBaseNode* key : rotations) {
            if (withinRange(*key, frame)) {
                addKeys(frame, 3, EulerDegrees(ValueOf(worldRotation.Find(*key))));
            }
        }
        // Two joints of one name: the first node of that name takes the curves of both.
        const int node = m_Scene->FindNode(ReadSetting(joint, "Name", std::string()));
        for (int code = 0; code < 6; ++code) {
            WriteChannel(node, code, channels[static_cast<std::size_t>(code)]);
        }
    }
}

namespace {

// The scene at a frame, with the reference pose an Auto solver takes there.
void GoToFrame(double frame)
{
    command::CommandStatus status = command::status::NothingDone;
    command::SceneImpl::SetCurrentFrame(frame, status);
    if (status != command::status::Rejected && command::SceneImpl::GetRefPoseMode() == 2) {
        command::CommandStatus refPoseStatus = command::status::NothingDone;
        command::SceneImpl::UpdateRefPose(refPoseStatus);
    }
}

// The samples move the scene from frame to frame: the user's own frame comes back however the sampling ends.
class KeptCurrentFrame {
public:
    KeptCurrentFrame()
        : m_Frame(command::SceneImpl::GetCurrentFrame())
    {
    }
    ~KeptCurrentFrame() { GoToFrame(m_Frame); }
    KeptCurrentFrame(const KeptCurrentFrame&) = delete;
    KeptCurrentFrame& operator=(const KeptCurrentFrame&) = delete;

private:
    const double m_Frame;
};

} // namespace

void ExportFbxClass::ExportSampledKeys()
{
    std::map<std::string, std::vector<AnimKey>> translationKeys;
    std::map<std::string, std::vector<AnimKey>> rotationKeys;
    const std::vector<std::string> joints = command::SceneImpl::GetJoints();
    const std::vector<std::string> managers = Graph()->GetNodesOfType(T::NumIKManager);
    const KeptCurrentFrame userFrame;
    // Each curve takes three keys a sample: room for all of them at its first, as a long take's keys would otherwise
    // be copied again and again while they grow; a range far past any take's length grows as it goes.
    const double span = (m_Options.end - m_Options.start) / m_Options.step;
    const std::size_t room = span >= 0.0 && span < 1e5 ? 3 * (static_cast<std::size_t>(span) + 2) : 0;
    const auto keysOf = [room](std::map<std::string, std::vector<AnimKey>> & keys, const std::string& joint) -> auto&
    {
        std::vector<AnimKey>& listed = keys[joint];
        if (listed.empty()) {
            listed.reserve(room);
        }
        return listed;
    };
    // Counted, not accumulated, so that a fractional step reaches the range's end exactly.
    for (long long sample = 0;; ++sample) {
        const double u = m_Options.start + static_cast<double>(sample) * m_Options.step;
        if (u > m_Options.end + 1e-9) {
            break;
        }
        GoToFrame(u);
        for (const std::string& manager : managers) {
            ReadSetting(manager, "ForceUpdate", false);
        }
        for (const std::string& joint : joints) {
            if (command::JointImpl::Is6DoFs(joint)) {
                AddKeys(keysOf(translationKeys, joint), u, 0,
                    ExportedTranslation(
                        command::JointImpl::GetLocalTranslation(joint) + command::JointImpl::GetCenter(joint)));
            }
            AddKeys(keysOf(rotationKeys, joint), u, 3, EulerDegrees(command::JointImpl::GetLocalRotation(joint)));
        }
    }
    for (const std::string& joint : joints) {
        const int node = m_Scene->FindNode(command::NodeImpl::GetName(joint));
        const auto translations = translationKeys.find(joint);
        if (translations != translationKeys.end()) {
            for (int code = 0; code < 3; ++code) {
                WriteCurve(node, translations->second, code);
            }
        }
        const auto rotations = rotationKeys.find(joint);
        if (rotations != rotationKeys.end()) {
            for (int code = 3; code < 6; ++code) {
                WriteCurve(node, rotations->second, code);
            }
        }
    }
}

void ExportFbxClass::WriteCurve(int node, const std::vector<AnimKey>& keys, int code)
{
    if (node < 0) {
        return;
    }
    std::vector<FbxWriterScene::Key> listed;
    listed.reserve(keys.size() / 3);
    for (const AnimKey& key : keys) {
        if (key.type != code) {
            continue;
        }
        const double value = code < 3 ? (&key.translation.x)[code] : (&key.rotation.x)[code - 3];
        listed.push_back({ platform::fbx::FrameToTicks(key.time, m_Options.frameRate), static_cast<float>(value) });
    }
    WriteChannel(node, code, listed);
}

void ExportFbxClass::WriteChannel(int node, int code, std::vector<FbxWriterScene::Key>& listed)
{
    if (node < 0) {
        return;
    }
    // As a curve takes keys one by one: in time order, a later key at a time already keyed replacing it. The
    // keys come from curves in time order, so the stable sort finds them in order; no tree per curve.
    const auto earlier = [](const FbxWriterScene::Key& a, const FbxWriterScene::Key& b) { return a.ticks < b.ticks; };
    if (!std::is_sorted(listed.begin(), listed.end(), earlier)) {
        std::stable_sort(listed.begin(), listed.end(), earlier);
    }
    std::vector<FbxWriterScene::Key> curve;
    curve.reserve(listed.size());
    for (const FbxWriterScene::Key& key : listed) {
        if (!curve.empty() && curve.back().ticks == key.ticks) {
            curve.back().value = key.value;
        } else {
            curve.push_back(key);
        }
    }
    m_Scene->AddKeys(node, static_cast<FbxWriterScene::Channel>(code), curve);
}

bool ExportFbxClass::InitializeExporter(const std::string& path)
{
    const std::string bytes = m_Scene->Serialize();
    const QString target = QString::fromStdString(path);
    const auto fail = [&path](const QString& reason) {
        gLogger.Report(QStringLiteral("%1 cannot be written: %2").arg(FileName(path), reason),
            QStringLiteral("Please check that the folder exists and can be written to, or choose another one."),
            Logger::Error);
        return false;
    };
    if (bytes.empty()) {
        return fail(QStringLiteral("the animation is too large for one FBX file."));
    }
    // Written beside the target and renamed over it at the end: a failed export leaves any older file whole.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file.errorString());
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit()) {
        return fail(file.errorString());
    }
    return true;
}

maths::Real3 ExportFbxClass::ExportedTranslation(const maths::Real3& translation) const
{
    return maths::Real3(translation.x / m_UnitScale, translation.y / m_UnitScale, translation.z / m_UnitScale);
}

maths::Real3 ExportFbxClass::EulerDegrees(const maths::QuatExpMap& rotation)
{
    const maths::Real3 radians = rotation.GetQuaternion().ToEuler(kCurveOrder);
    return maths::Real3(radians.x * kRadiansToDegrees, radians.y * kRadiansToDegrees, radians.z * kRadiansToDegrees);
}

} // namespace velk::importexport
