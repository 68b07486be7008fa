#include "importexport/fbx/LoaderFBX.h"

#include "command/CommandStatus.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/RegularFile.h"
#include "importexport/ModelImportSteps.h"
#include "platform/fbx/ModelWire.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "platform/reader/OpenedFile.h"
#include "scene/Color.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace velk::importexport {

namespace fbx = platform::fbx;
using command::gLogger;
using command::Logger;

namespace {

struct UnitName {
    double centimetres;
    const char* abbreviation;
};

// FBX's named units by their size in centimetres.
const UnitName kUnitNames[] = { { 0.1, "mm" }, { 1.0, "cm" }, { 100.0, "m" }, { 100000.0, "km" }, { 2.54, "in" },
    { 30.48, "ft" }, { 91.44, "yd" }, { 160934.4, "mi" }, { 10.0, "dm" } };

const char* UnitAbbreviation(double centimetres)
{
    for (const UnitName& unit : kUnitNames) {
        if (std::fabs(centimetres - unit.centimetres) <= 1e-6 * unit.centimetres) {
            return unit.abbreviation;
        }
    }
    return "custom unit";
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

maths::Quaternion ToQuaternion(const std::array<double, 4>& q)
{
    return maths::Quaternion(q[0], q[1], q[2], q[3]);
}

maths::Real3 ToReal3(const std::array<double, 3>& v)
{
    return maths::Real3(v[0], v[1], v[2]);
}

// A parent of a joint is made a joint too when it is a skeleton node or a null below the scene's root.
bool BecomesJoint(const fbx::FbxNode& parent)
{
    const bool null = !parent.hasAttribute || parent.type == fbx::AttributeType::Null;
    return parent.parent != nullptr && (null || parent.type == fbx::AttributeType::Skeleton);
}

// The joint's offset from its parent joint, in the parent's frame, that puts it where the file puts it. Joints
// carry no scale, so a scale on a joint above (a centimetre rig's root scaled 100) must reach the offsets below
// it: the offset is the file's position of the joint, relative to its parent's and turned back by the parents'
// rotations alone (`placement` and `turn`, the products over the joints above). Without any scale on the joints
// above, it is the node's own translation.
std::array<double, 3> CentreInParentJoint(
    const fbx::FbxNode& node, const fbx::AMatrix& placement, const fbx::AMatrix& turn)
{
    const std::array<double, 3> at = placement.Apply(node.local.GetT());
    const std::array<double, 3> from = placement.GetT();
    return turn.Inverse().Apply({ at[0] - from[0], at[1] - from[1], at[2] - from[2] });
}

// Reads a setting of the default FBX options node, or `fallback` when the node lacks it.
template <typename T> T FbxOption(const char* name, T fallback)
{
    T value = fallback;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(
        command::SceneImpl::GetDefaultFbxOptionsSettings(), name, value);
    return value;
}

// The import's progress, in percent: the reader's read, then the walk, up to where the command's steps go on.
constexpr double kReadFrom = 1.0;
constexpr double kReadTo = 35.0;
constexpr double kBuildTo = ModelImportSteps::kTreeBuilt - 1.0;
// The walk looks at the clock every so many units of its work, and reports once it has worked that long since the
// last report ended. A report lets the events run, and with them the window draws a frame, which a software
// renderer may take a hundred milliseconds for: counted from the report's end, the frames take at most half of the
// build whatever the model's size, and the walk moves on between two.
constexpr std::uint64_t kUnitsBetweenLooks = 1 << 12;
constexpr std::chrono::milliseconds kReportEvery(100);

// The walk's units of a node and of what it holds: the node, then each mesh's corners and, at most as many, its
// vertices.
std::uint64_t CountWork(const fbx::FbxNode& root)
{
    std::uint64_t work = 0;
    std::vector<const fbx::FbxNode*> pending { &root };
    while (!pending.empty()) {
        const fbx::FbxNode* node = pending.back();
        pending.pop_back();
        work += 1;
        for (const fbx::FbxMesh& mesh : node->meshes) {
            work += 2 * static_cast<std::uint64_t>(mesh.polygonVertices.size());
        }
        for (const auto& child : node->children) {
            pending.push_back(child.get());
        }
    }
    return work;
}

const char* const kAttributeTypeNames[] = { "Unknown type", "Null", "Marker", "Skeleton", "Mesh", "Nurbs", "Patch",
    "Camera", "CameraStereo", "CameraSwitcher", "Light", "OpticalReference", "OpticalMarker", "NurbsCurve",
    "TrimNurbsSurface", "Boundary", "NurbsSurface", "Shape", "LODGroup", "SubDiv", "CachedEffect", "Line" };

} // namespace

SceneBounds& LoaderFBX::Bounds()
{
    static SceneBounds bounds;
    return bounds;
}

void LoaderFBX::SetSceneBounds(const SceneBounds& bounds)
{
    Bounds() = bounds;
}

LoaderFBX::SceneReader& LoaderFBX::Reader()
{
    static SceneReader reader = nullptr;
    return reader;
}

void LoaderFBX::SetSceneReader(SceneReader reader)
{
    Reader() = reader;
}

LoaderFBX::LoaderFBX(const std::string& path, ModelImportSteps* steps)
    : m_Path(path)
    , m_Steps(steps != nullptr ? *steps : QuietImportSteps::Shared())
{
}

LoaderFBX::~LoaderFBX() = default;

bool LoaderFBX::RefuseUnreadable(const std::string& reason)
{
    common::PrintMessage(3, "File %s cannot be imported: %s.\n", m_Path.c_str(), reason.c_str());
    const QString text = QStringLiteral("File %1 cannot be imported: %2.").arg(Q(m_Path), Q(reason));
    gLogger.WriteLogLine(text, Logger::Log);
    gLogger.Report(text, QStringLiteral("Please choose an FBX, COLLADA or OBJ file."), Logger::Error);
    m_Refusal = reason;
    return false;
}

bool LoaderFBX::RefuseAsCancelled()
{
    m_Refusal = command::SceneImpl::RefuseImportAsCancelled(m_Path);
    return false;
}

scene::Transform* LoaderFBX::Import(const std::string& path, std::string& refusal, ModelImportSteps& steps)
{
    LoaderFBX loader(path, &steps);
    if (!loader.Initialize()) {
        refusal = loader.m_Refusal;
        return nullptr;
    }
    scene::Transform* root = loader.ConvertScene(nullptr);
    if (root == nullptr && !loader.Cancelled()) {
        return nullptr;
    }
    if (loader.Cancelled() || !steps.Accept()) {
        scene::BaseNode::DeleteTree(root);
        loader.RefuseAsCancelled();
        refusal = loader.m_Refusal;
        return nullptr;
    }
    loader.Commit();
    return root;
}

void LoaderFBX::StartBuild(const fbx::FbxNode& root)
{
    m_BuildTotal = std::max<std::uint64_t>(1, CountWork(root));
    m_BuildDone = 0;
    m_NextLook = 0;
    m_LastReport.reset();
}

bool LoaderFBX::Advance(std::uint64_t units, const std::string& what)
{
    m_BuildDone += units;
    if (m_Cancelled || m_BuildDone < m_NextLook) {
        return !m_Cancelled;
    }
    m_NextLook = m_BuildDone + kUnitsBetweenLooks;
    const auto now = std::chrono::steady_clock::now();
    // The first report comes at once: a Cancel clicked while the reader's reply was taken in is heard there.
    if (m_LastReport && now - *m_LastReport < kReportEvery) {
        return true;
    }
    const double share = std::min(1.0, static_cast<double>(m_BuildDone) / static_cast<double>(m_BuildTotal));
    m_Steps.Report(kReadTo + (kBuildTo - kReadTo) * share, "Building " + what);
    m_LastReport = std::chrono::steady_clock::now();
    m_Cancelled = m_Steps.Cancelled();
    return !m_Cancelled;
}

void LoaderFBX::Unplan(std::uint64_t units)
{
    m_BuildTotal = std::max(m_BuildDone + 1, m_BuildTotal - std::min(units, m_BuildTotal));
}

void LoaderFBX::Commit()
{
    command::SceneImpl::SetUnitSystemScale(m_UnitScale);
    command::CommandStatus status = command::status::Changed;
    if (m_Ambient) {
        command::SceneImpl::SetAmbientColor(*m_Ambient, status);
    }
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (PendingNode& pending : m_Pending) {
        if (pending.material != nullptr) {
            pending.uuid = graph->CreateNode(scene::NodeTypes::Material, pending.material.release());
            continue;
        }
        pending.uuid = graph->CreateNode(scene::NodeTypes::DeltaPose, pending.name);
        graph->SetAttributeValue(pending.uuid, "Froms", pending.froms);
        graph->SetAttributeValue(pending.uuid, "JointNames", pending.jointNames);
    }
    for (const MeshLinks& links : m_MeshLinks) {
        const MaterialRef& material = links.material;
        links.mesh->SetMaterialName(material.existing.empty() ? m_Pending[material.pending].uuid : material.existing);
        std::vector<std::string> deltaPoses;
        for (const std::size_t pose : links.deltaPoses) {
            deltaPoses.push_back(m_Pending[pose].uuid);
        }
        links.mesh->SetStrings(deltaPoses);
    }
    if (m_ScaledJoints.empty()) {
        return;
    }
    // One warning for the file, however many of its joints carry a scale.
    const ScaledJoint& first = m_ScaledJoints.front();
    const QString joints = m_ScaledJoints.size() == 1
        ? QStringLiteral("Joint ") + Q(first.name)
        : QStringLiteral("%1 joints, such as Joint %2").arg(m_ScaledJoints.size()).arg(Q(first.name));
    gLogger.Report(QStringLiteral("Scaling component detected (and ignored) on ") + joints,
        QStringLiteral("That may lead to unexpected results."), Logger::Warning);
    const std::array<double, 3>& s = first.scale;
    gLogger.WriteLogLine(QStringLiteral("Scaling component is: ") + QString::number(s[0], 'g', 6) + ' '
            + QString::number(s[1], 'g', 6) + ' ' + QString::number(s[2], 'g', 6) + ' ' + QString::number(0.0, 'g', 6),
        Logger::Warning);
}

bool LoaderFBX::Initialize()
{
    auto scene = std::make_unique<fbx::FbxScene>();
    const common::FileCheck file = common::CheckRegularFile(m_Path);
    if (file.NamesNoFile()) {
        return RefuseUnreadable(file.reason);
    }
    // The file is read by a child process: whatever it makes the reader do ends that process only. While it
    // reads, the import's first step stays on the panel, the interface keeps running and Cancel ends the reader.
    const std::string step = "Parsing " + QFileInfo(Q(m_Path)).suffix().toUpper().toStdString();
    const auto progress = [this, &step](double percent, const std::string&) {
        m_Steps.Report(kReadFrom + (kReadTo - kReadFrom) * percent / 100.0, step);
    };
    bool endedByCancel = false;
    const auto cancel = [this, &endedByCancel] { return endedByCancel = endedByCancel || m_Steps.Cancelled(); };
    const SceneReader reader = Reader();
    // The reader refuses a scene past the builder's bounds before sending it.
    fbx::ModelReaderProcess::Limits limits;
    limits.bounds = Bounds();
    const auto refuseAsTooLarge = [this](const std::string& excess) {
        common::PrintMessage(3, "File %s is too large to import: %s.\n", m_Path.c_str(), excess.c_str());
        const QString text = QStringLiteral("File %1 is too large to import.").arg(Q(m_Path));
        gLogger.WriteLogLine(text, Logger::Log);
        gLogger.Report(text, QStringLiteral("Please import a smaller scene: %1.").arg(Q(excess)), Logger::Error);
        m_Refusal = excess;
        return false;
    };
    fbx::ModelReaderProcess::Result read;
    if (reader != nullptr) {
        read.failure = reader(m_Path, *scene, read.reason) ? fbx::ModelReaderProcess::Failure::None
                                                           : fbx::ModelReaderProcess::Failure::NotAModel;
    } else {
        read = fbx::ModelReaderProcess::Read(m_Path, *scene, limits, progress, cancel);
    }
    if ((read.failure == fbx::ModelReaderProcess::Failure::Cancelled && endedByCancel) || m_Steps.Cancelled()) {
        m_Cancelled = true;
        return RefuseAsCancelled();
    }
    if (read.failure == fbx::ModelReaderProcess::Failure::TooLarge) {
        return refuseAsTooLarge(read.reason);
    }
    if (read.failure == fbx::ModelReaderProcess::Failure::OutsideFile) {
        // A valid model that names a file outside its folder the import does not read there.
        m_Refusal = read.reason;
        common::PrintMessage(3, "File %s was not imported: %s.\n", m_Path.c_str(), read.reason.c_str());
        const QString text = QStringLiteral("File %1 was not imported: %2.").arg(Q(m_Path), Q(read.reason));
        gLogger.WriteLogLine(text, Logger::Log);
        gLogger.Report(text, QStringLiteral("Please put that file in the model's folder."), Logger::Error);
        return false;
    }
    if (read.failure == fbx::ModelReaderProcess::Failure::Unsupported) {
        // A model that holds what its reader does not read: what, in the reader's words, after the file's name.
        m_Refusal = read.reason;
        common::PrintMessage(
            3, "File %s holds what its reader does not read: %s.\n", m_Path.c_str(), read.reason.c_str());
        const QString text
            = QStringLiteral("File %1 holds what its reader does not read (%2).").arg(Q(m_Path), Q(read.reason));
        gLogger.WriteLogLine(text, Logger::Log);
        gLogger.Report(text, QStringLiteral("Please save it again in a form its reader reads."), Logger::Error);
        return false;
    }
    if (!read.Read()) {
        const std::string& reason = read.reason;
        m_Refusal = reason;
        const QString kind = FileKindName(Q(m_Path));
        common::PrintMessage(3, "File %s is not a valid %s file.\n", m_Path.c_str(), kind.toUtf8().constData());
        const QString text = QStringLiteral("File %1 is not a valid %2 file.").arg(Q(m_Path), kind);
        gLogger.WriteLogLine(text, Logger::Log);
        gLogger.Report(text, QStringLiteral("Please check that it is a complete %1 file (%2).").arg(kind, Q(reason)),
            Logger::Error);
        return false;
    }
    std::string excess;
    if (!Bounds().Check(*scene, excess)) {
        return refuseAsTooLarge(excess);
    }
    const int major = scene->versionMajor;
    const int minor = scene->versionMinor;
    const int revision = scene->versionRevision;
    common::PrintMessage(3, "Loading %s: version %d.%d.%d\n", m_Path.c_str(), major, minor, revision);
    // Only FBX files carry an FBX version; COLLADA and OBJ files have none to judge.
    const bool isFbx = scene->format == "Binary" || scene->format == "ASCII";
    if (isFbx && (major < 7 || (major == 7 && minor < 4))) {
        gLogger.WriteLogLine(QStringLiteral("File version %1.%2.%3 is older than expected. This can lead to unexpected "
                                            "behaviours. Try using a recent exporter.")
                                 .arg(major)
                                 .arg(minor)
                                 .arg(revision),
            Logger::Log);
    }

    // A zero, negative or endless scale would collapse or blow up every position: refused before anything is made.
    const double scaling = FbxOption<double>("FbxImportScaling", 1.0);
    if (!std::isfinite(scaling) || scaling <= 0.0) {
        gLogger.Report(QStringLiteral("Import scaling %1 is not valid: %2 was not imported.")
                           .arg(QString::number(scaling, 'g', 6), Q(m_Path)),
            QStringLiteral("Please set an import scaling above 0 in the FBX options."), Logger::Error);
        return false;
    }
    const double factor = scene->unitScaleFactor / 100.0;
    if (!std::isfinite(factor) || factor <= 0.0) {
        const QString text = QStringLiteral("File %1 is not a valid %2 file.").arg(Q(m_Path), FileKindName(Q(m_Path)));
        gLogger.WriteLogLine(text, Logger::Log);
        gLogger.Report(text, QStringLiteral("Its unit scale factor is not a positive number."), Logger::Error);
        return false;
    }
    m_UnitScale = factor * scaling;
    const char* unit = UnitAbbreviation(scene->unitScaleFactor);
    common::PrintMessage(3, "Fbx unit system is in %s, scaling by %f\n", unit, m_UnitScale);
    gLogger.WriteLogLine(
        QStringLiteral("Fbx unit system is in %1, scaling by %2").arg(QString::fromLatin1(unit)).arg(m_UnitScale),
        Logger::Log);

    if (scene->ambient.valid) {
        const fbx::Double3& ambient = scene->ambient.value;
        common::PrintMessage(2, "Scene global ambient: %0.2f %0.2f %0.2f\n", ambient[0], ambient[1], ambient[2]);
        m_Ambient = scene::Color(ambient[0], ambient[1], ambient[2], 1.0);
    }
    m_ImportLights = FbxOption<bool>("FbxImportLights", true);
    m_ImportCameras = FbxOption<bool>("FbxImportCameras", true);
    m_Scene = std::move(scene);
    ReportOutsideFiles(read.outside);
    // The first frame after the import draws the textures: their reader starts while the scene is built.
    const bool textured = std::any_of(m_Scene->materials.begin(), m_Scene->materials.end(),
        [](const fbx::FbxSurfaceMaterial& material) { return !material.textures.empty(); });
    if (reader == nullptr && textured) {
        platform::image::ImageReaderProcess::StartAhead();
    }
    return true;
}

void LoaderFBX::ReportOutsideFiles(const std::vector<std::string>& libraries) const
{
    // The folder the model's path names, and the one it lies in when a link leads elsewhere, each as the files in
    // it resolve: what lies outside is judged by the file a name leads to, every link followed.
    std::error_code error;
    const std::filesystem::path model = std::filesystem::absolute(m_Path, error);
    std::vector<std::string> folders;
    for (const std::filesystem::path& folder :
        { model.parent_path().lexically_normal(), std::filesystem::canonical(model, error).parent_path() }) {
        const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
        if (!error) {
            folders.push_back(resolved.string());
        }
    }
    const auto outside = [&folders](const std::string& path) {
        return std::none_of(folders.begin(), folders.end(), [&path](const std::string& folder) {
            return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                && (folder.back() == '/' || path[folder.size()] == '/');
        });
    };
    // The reader's material libraries come as the files read.
    for (const std::string& library : libraries) {
        gLogger.WriteLogLine(
            QStringLiteral("%1 reads %2, outside its folder, as its material library.").arg(Q(m_Path), Q(library)),
            Logger::Log);
        m_Steps.ReadOutside(library);
    }
    std::vector<std::string> textures;
    for (const fbx::FbxSurfaceMaterial& material : m_Scene->materials) {
        for (const fbx::FbxTexture& texture : material.textures) {
            if (texture.fileName.empty() || texture.fileName[0] != '/') {
                continue;
            }
            const platform::reader::OpenedFile file(texture.fileName, platform::reader::OpenedFile::Purpose::Granting);
            const std::string& read = file.Resolved();
            if (!file.IsOpen() || read.empty() || !outside(read)
                || std::find(textures.begin(), textures.end(), read) != textures.end()) {
                continue;
            }
            textures.push_back(read);
            gLogger.WriteLogLine(
                QStringLiteral("%1 names %2, outside its folder, as a texture.").arg(Q(m_Path), Q(file.Named())),
                Logger::Log);
            m_Steps.ReadOutside(read);
        }
    }
}

QString LoaderFBX::FileKindName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("fbx")) {
        return QStringLiteral("FBX");
    }
    if (suffix == QLatin1String("dae")) {
        return QStringLiteral("COLLADA");
    }
    if (suffix == QLatin1String("zae")) {
        return QStringLiteral("zipped COLLADA");
    }
    if (suffix == QLatin1String("obj")) {
        return QStringLiteral("OBJ");
    }
    return QStringLiteral("model");
}

const char* LoaderFBX::GetAttributeTypeName(int type)
{
    const int count = static_cast<int>(sizeof(kAttributeTypeNames) / sizeof(kAttributeTypeNames[0]));
    return type >= 0 && type < count ? kAttributeTypeNames[type] : "Not a defined fbx type";
}

scene::Transform* LoaderFBX::ConvertScene(const fbx::FbxNode* node)
{
    if (m_Scene == nullptr) {
        return nullptr;
    }
    const bool isRoot = node == nullptr;
    const fbx::FbxNode& top = isRoot ? *m_Scene->root : *node;
    StartBuild(top);
    std::vector<scene::Transform*> orphans;
    scene::Transform* object = ConvertNode(top, isRoot, orphans);
    // A node that yields nothing leaves its children's objects without a parent to hang on here.
    for (scene::Transform* orphan : orphans) {
        scene::BaseNode::DeleteTree(orphan);
    }
    if (m_Cancelled) {
        scene::BaseNode::DeleteTree(object);
        return nullptr;
    }
    return object;
}

scene::Transform* LoaderFBX::ConvertNode(const fbx::FbxNode& node, bool isRoot, std::vector<scene::Transform*>& orphans)
{
    if (m_Cancelled) {
        return nullptr;
    }
    std::vector<scene::Transform*> children;
    for (const auto& child : node.children) {
        if (scene::Transform* object = ConvertNode(*child, false, children)) {
            children.push_back(object);
        }
    }
    // Once cancelled, what was made goes up with the orphans, which ConvertScene deletes.
    if (!Advance(1, node.name)) {
        orphans.insert(orphans.end(), children.begin(), children.end());
        return nullptr;
    }
    bool hasJointChild = false;
    for (const scene::Transform* child : children) {
        hasJointChild = hasJointChild || child->GetType() == scene::NodeTypes::Joint;
    }
    const bool asJoint = hasJointChild && !isRoot && (!node.hasAttribute || node.type != fbx::AttributeType::Skeleton);
    scene::Transform* object = ImportNode(node, asJoint);
    if (object == nullptr) {
        // Children of a node that yields nothing hang on the nearest ancestor that has an object.
        orphans.insert(orphans.end(), children.begin(), children.end());
        return nullptr;
    }
    for (scene::Transform* child : children) {
        object->AddChild(child);
    }
    return object;
}

scene::Transform* LoaderFBX::ImportNode(const fbx::FbxNode& node, bool asJoint)
{
    const fbx::AttributeType type = node.hasAttribute ? node.type : fbx::AttributeType::Null;
    switch (type) {
    case fbx::AttributeType::Null:
        return asJoint ? ImportNullAsJoint(node) : ImportTransform(node);
    case fbx::AttributeType::Skeleton:
        return ImportJoint(node);
    case fbx::AttributeType::Mesh:
        return ImportMesh(node);
    case fbx::AttributeType::Camera:
        return m_ImportCameras ? ImportTransform(node) : nullptr;
    case fbx::AttributeType::Light:
        return m_ImportLights ? ImportLight(node) : nullptr;
    default:
        common::PrintMessage(2, "Unsupported not type for node: %s (typeId: %s)\n", node.name.c_str(),
            GetAttributeTypeName(static_cast<int>(type)));
        return ImportTransform(node);
    }
}

scene::Transform* LoaderFBX::ImportTransform(const fbx::FbxNode& node, const fbx::AMatrix& postRotation)
{
    auto* transform = new scene::Transform(node.name, scene::NodeTypes::Transform);
    const fbx::AMatrix parentGeometric = node.parent != nullptr ? node.parent->geometric : fbx::AMatrix();
    const fbx::AMatrix local = parentGeometric.Inverse() * node.local * postRotation * node.geometric;
    transform->SetRotation(ToQuaternion(local.GetQ()));
    transform->SetTranslation(ToReal3(local.GetT()));
    transform->SetScale(ToReal3(local.GetS()));
    transform->SetTranslation(transform->GetTranslation() * m_UnitScale);
    return transform;
}

skeleton::Joint* LoaderFBX::ImportJoint(const fbx::FbxNode& node)
{
    skeleton::Joint* joint = MakeJoint(node, true);
    common::PrintMessage(2, "+Joint type %i: %s.\n", node.skeletonType, node.name.c_str());
    return joint;
}

skeleton::Joint* LoaderFBX::ImportNullAsJoint(const fbx::FbxNode& node)
{
    return MakeJoint(node, false);
}

skeleton::Joint* LoaderFBX::MakeJoint(const fbx::FbxNode& node, bool printed)
{
    auto* joint = new skeleton::Joint(node.name, nullptr);
    joint->SetRotation(ToQuaternion(node.local.GetQ()));
    const std::array<double, 3> s = node.local.GetS();
    if (std::fabs(s[0] - 1.0) > 1e-5 || std::fabs(s[1] - 1.0) > 1e-5 || std::fabs(s[2] - 1.0) > 1e-5) {
        // Told once the file is accepted, in one warning for all such joints.
        m_ScaledJoints.push_back({ node.name, s });
        if (printed) {
            common::PrintMessage(3, "Scaling on joint %s: %0.2f: %0.2f %0.2f\n", node.name.c_str(), s[0], s[1], s[2]);
        }
    }
    const JointsAbove& above = GetJointsAbove(node);
    joint->SetCenter(ToReal3(CentreInParentJoint(node, above.placement, above.turn)) * m_UnitScale);
    return joint;
}

const LoaderFBX::JointsAbove& LoaderFBX::GetJointsAbove(const fbx::FbxNode& node)
{
    const auto known = m_JointsAbove.find(&node);
    if (known != m_JointsAbove.end()) {
        return known->second;
    }
    // Up through parents that become joints until one whose products are known or the first that is no joint; then
    // down again, each node's products being its parent's times the parent's own transform.
    std::vector<const fbx::FbxNode*> chain { &node };
    JointsAbove above;
    for (;;) {
        const fbx::FbxNode* parent = chain.back()->parent;
        if (parent == nullptr || !BecomesJoint(*parent)) {
            break;
        }
        const auto found = m_JointsAbove.find(parent);
        if (found != m_JointsAbove.end()) {
            above = found->second;
            chain.push_back(parent);
            break;
        }
        chain.push_back(parent);
    }
    // `above` belongs to chain.back() when it was found known, and is the identity for the topmost otherwise.
    std::size_t next = chain.size() - 1;
    if (m_JointsAbove.count(chain.back()) == 0) {
        m_JointsAbove.emplace(chain.back(), above);
    }
    while (next > 0) {
        const fbx::FbxNode& parent = *chain[next];
        above.placement = above.placement * parent.local;
        above.turn = above.turn * fbx::AMatrix::FromTQS({ 0.0, 0.0, 0.0 }, parent.local.GetQ(), { 1.0, 1.0, 1.0 });
        --next;
        m_JointsAbove.emplace(chain[next], above);
    }
    return m_JointsAbove.at(&node);
}

scene::Transform* LoaderFBX::ImportLight(const fbx::FbxNode& node)
{
    static const fbx::FbxLight kNoProperties;
    const fbx::FbxLight& fbxLight = node.light != nullptr ? *node.light : kNoProperties;
    auto* light = new scene::Light(node.name);
    if (fbxLight.type.valid) {
        const int type = fbxLight.type.value;
        light->SetLightType(
            type == 0 ? scene::LightType::Point : (type == 2 ? scene::LightType::Spot : scene::LightType::Directional));
    }
    if (fbxLight.color.valid) {
        scene::Color colour(fbxLight.color.value[0], fbxLight.color.value[1], fbxLight.color.value[2], 1.0);
        if (fbxLight.intensity.valid) {
            const double intensity = fbxLight.intensity.value * 0.01;
            if (intensity != 1.0) {
                common::PrintMessage(2, "Light has intensity %f\n", intensity);
            }
            colour *= intensity;
            colour.SetA(1.0);
        }
        light->SetColor(colour);
    }
    if (fbxLight.enableNearAttenuation) {
        common::PrintMessage(2, "WARNING: We are not handling light near attenuation.\n");
    }
    if (fbxLight.enableFarAttenuation) {
        common::PrintMessage(2, "WARNING: We are not handling light far attenuation.\n");
    }
    if (fbxLight.decayStart.valid) {
        const double decay = fbxLight.decayStart.value * 0.01;
        if (decay != 0.0) {
            common::PrintMessage(2, "Light has decayStart %f\n", decay);
        }
        light->SetDecayStart(decay);
    }
    const std::pair<const fbx::Optional<double>*, const char*> printedOnly[] = {
        { &fbxLight.nearAttenuationStart, "Light has NearAttenuationStart %f\n" },
        { &fbxLight.nearAttenuationEnd, "Light has NearAttenuationEnd %f\n" },
        { &fbxLight.farAttenuationStart, "Light has FarAttenuationStart %f\n" },
        { &fbxLight.farAttenuationEnd, "Light has FarAttenuationEnd %f\n" },
    };
    for (const auto& entry : printedOnly) {
        if (entry.first->valid && entry.first->value != 0.0) {
            common::PrintMessage(2, entry.second, entry.first->value);
        }
    }
    // FBX's own cone when the file has none: 45 degrees outside, 0 inside.
    light->SetOuterAngle(fbxLight.outerAngle.valid ? fbxLight.outerAngle.value : 45.0);
    light->SetInnerAngle(fbxLight.innerAngle.valid ? fbxLight.innerAngle.value : 0.0);
    if (fbxLight.outerAngle.valid) {
        common::PrintMessage(2, "Light outerAngle = %f\n", fbxLight.outerAngle.value);
    }
    if (fbxLight.innerAngle.valid) {
        common::PrintMessage(2, "Light innerAngle = %f\n", fbxLight.innerAngle.value);
    }
    // The light's frame turns half a turn about its X axis after the node's own rotation, as the renderer's lights
    // expect.
    const fbx::AMatrix halfTurn = fbx::AMatrix::FromTQS({ 0.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0, 0.0 }, { 1.0, 1.0, 1.0 });
    scene::Transform* transform = ImportTransform(node, halfTurn);
    transform->SetName(node.name + "Transform");
    transform->AddChild(light);
    if (fbxLight.castLight.valid) {
        light->SetCastLight(fbxLight.castLight.value);
    }
    if (fbxLight.castShadows.valid) {
        light->SetCastShadows(fbxLight.castShadows.value);
    }
    return transform;
}

} // namespace velk::importexport
