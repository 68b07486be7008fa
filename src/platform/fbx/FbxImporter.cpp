#include "platform/fbx/FbxImporter.h"

#include "platform/fbx/ColladaArchive.h"
#include "platform/fbx/ColladaNodeCheck.h"
#include "platform/fbx/FbxObjectList.h"
#include "platform/fbx/TexturePaths.h"

#include "common/RegularFile.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <unordered_set>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::fbx {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kUnlimitedReadBudget = 1024 * kMiB;

// What a file may make the reader take in before Assimp reads it: what its arrays state (Assimp makes room for
// each before it inflates it) and the files it names (an OBJ's material library, read whole). Assimp holds what
// it read several times over as it converts it, so a quarter of the address space; where that has no limit, as
// much as an address space of 4 GB would give.
std::uint64_t ReadBudget()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return static_cast<std::uint64_t>(limit.rlim_cur) / 4;
    }
    return kUnlimitedReadBudget;
}

std::string InMegabytes(std::uint64_t bytes)
{
    return std::to_string((bytes + kMiB - 1) / kMiB) + " MB";
}

// Assimp's files, with every file but the model itself weighed against the read budget before it is opened: a
// material library that names a file of gigabytes is refused, not read whole.
class BudgetedIOSystem : public Assimp::DefaultIOSystem {
public:
    // `source` is where the model named `model` is read from.
    BudgetedIOSystem(std::string model, std::string source, std::uint64_t budget)
        : m_Model(std::move(model))
        , m_Source(std::move(source))
        , m_Left(budget)
    {
    }

    bool Exists(const char* file) const override { return IsRegular(Source(file)); }

    Assimp::IOStream* Open(const char* named, const char* mode) override
    {
        const char* file = Source(named);
        if (!IsRegular(file)) {
            return nullptr;
        }
        if (file != nullptr && m_Source != file) {
            struct stat info { };
            const std::uint64_t size = ::stat(file, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
            if (size > m_Left) {
                Refuse("it names " + std::string(file) + ", of " + InMegabytes(size)
                        + ", more than the reader may take in (" + InMegabytes(m_Left) + ")",
                    FbxImporter::Failure::TooLarge);
                return nullptr;
            }
            m_Left -= size;
        }
        Assimp::IOStream* stream = Assimp::DefaultIOSystem::Open(file, mode);
        // The model itself may be opened by the descriptor it came as: that entry is no file the model named.
        if (stream != nullptr && file != nullptr && m_Model != file && m_Source != file) {
            m_Named.emplace_back(file);
        }
        return stream;
    }

    // The files other than the model that were opened, in order: an OBJ's material libraries.
    const std::vector<std::string>& Named() const { return m_Named; }

    // Why a file the model names was not read; empty when none was refused. The first refusal is the user's.
    const std::string& Refusal() const { return m_Refusal; }
    // That refusal's kind: the file's kind (NotReadable), the reader's budget (TooLarge), or a file the process
    // may not read (OutsideView, with the file's path as the refusal).
    FbxImporter::Failure RefusalKind() const { return m_Kind; }

private:
    const char* Source(const char* file) const { return file != nullptr && m_Model == file ? m_Source.c_str() : file; }

    // Every file Assimp looks at or opens (the model, an OBJ's material library) must be a regular file: a FIFO
    // named as a material would hold the reader until its time runs out, and the default system's own test of
    // whether a file exists opens it.
    bool IsRegular(const char* file) const
    {
        const std::string path = file != nullptr ? file : "";
        const common::FileCheck check = common::CheckRegularFile(path);
        if (check.NamesNoFile()) {
            Refuse("it names " + path + ", which cannot be read: " + check.reason, FbxImporter::Failure::NotReadable);
        }
        // A file the user may read that this process may not open lies outside the files the reader process
        // was given (Landlock governs opening, not asking).
        if (check.kind == common::FileKind::Unreadable && path != m_Source && ::access(path.c_str(), R_OK) == 0) {
            Refuse(path, FbxImporter::Failure::OutsideView);
        }
        return check.IsRegular();
    }

    void Refuse(std::string reason, FbxImporter::Failure kind) const
    {
        if (m_Refusal.empty()) {
            m_Refusal = std::move(reason);
            m_Kind = kind;
        }
    }

    const std::string m_Model;
    const std::string m_Source;
    std::uint64_t m_Left;
    std::vector<std::string> m_Named;
    mutable std::string m_Refusal;
    mutable FbxImporter::Failure m_Kind = FbxImporter::Failure::None;
};

constexpr double kPi = 3.14159265358979323846;
const char kAssimpHelperTag[] = "_$AssimpFbx$_";

AMatrix FromAssimp(const aiMatrix4x4& m)
{
    const double rows[4][4] = { { m.a1, m.a2, m.a3, m.a4 }, { m.b1, m.b2, m.b3, m.b4 }, { m.c1, m.c2, m.c3, m.c4 },
        { m.d1, m.d2, m.d3, m.d4 } };
    return AMatrix::FromRows(rows);
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return text;
}

// Whether the file named `path`, read from `source`, is an FBX file: binary by its bytes, text by its name.
bool LooksLikeFbx(const std::string& path, const std::string& source)
{
    std::ifstream stream(source, std::ios::binary);
    char head[sizeof(FbxDocument::kBinaryMagic) - 1] = {};
    stream.read(head, sizeof(head));
    if (std::memcmp(head, FbxDocument::kBinaryMagic, sizeof(head)) == 0) {
        return true;
    }
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && Lower(path.substr(dot + 1)) == "fbx";
}

// Assimp picks its reader by the suffix, and by the contents when no reader claims the suffix; only the COLLADA
// reader, measured first (a zipped COLLADA file's archive too), and the OBJ reader, which nests nothing, are let
// read what is not FBX. The file named `path` is read from `source`; `budget` is what it may make the reader take in.
FbxImporter::Failure CheckOtherModelFile(
    const std::string& path, const std::string& source, std::uint64_t budget, std::string& reason)
{
    const std::size_t dot = path.find_last_of("./\\");
    const std::string suffix
        = dot == std::string::npos || path[dot] != '.' ? std::string() : Lower(path.substr(dot + 1));
    if (suffix == "dae") {
        return ColladaNodeCheck::CheckFile(source, reason) ? FbxImporter::Failure::None
                                                           : FbxImporter::Failure::NotReadable;
    }
    if (suffix == "zae") {
        const ColladaArchive::Failure archive = ColladaArchive::Check(source, budget, reason);
        return archive == ColladaArchive::Failure::None       ? FbxImporter::Failure::None
            : archive == ColladaArchive::Failure::TooLarge    ? FbxImporter::Failure::TooLarge
            : archive == ColladaArchive::Failure::Unsupported ? FbxImporter::Failure::Unsupported
                                                              : FbxImporter::Failure::NotReadable;
    }
    if (suffix != "obj") {
        reason = "only FBX, COLLADA (.dae, .zae) and OBJ (.obj) files are read";
        return FbxImporter::Failure::NotReadable;
    }
    return FbxImporter::Failure::None;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Model and node-attribute kinds by the words FBX files use for them.
struct KindWord {
    const char* word;
    AttributeType type;
    int skeletonType;
};

const KindWord kKindWords[] = {
    { "Null", AttributeType::Null, 0 },
    { "Marker", AttributeType::Marker, 0 },
    { "Root", AttributeType::Skeleton, 0 },
    { "Limb", AttributeType::Skeleton, 1 },
    { "LimbNode", AttributeType::Skeleton, 2 },
    { "Effector", AttributeType::Skeleton, 3 },
    { "Mesh", AttributeType::Mesh, 0 },
    { "Nurbs", AttributeType::Nurbs, 0 },
    { "Patch", AttributeType::Patch, 0 },
    { "Camera", AttributeType::Camera, 0 },
    { "CameraStereo", AttributeType::CameraStereo, 0 },
    { "CameraSwitcher", AttributeType::CameraSwitcher, 0 },
    { "Light", AttributeType::Light, 0 },
    { "OpticalReference", AttributeType::OpticalReference, 0 },
    { "OpticalMarker", AttributeType::OpticalMarker, 0 },
    { "NurbsCurve", AttributeType::NurbsCurve, 0 },
    { "TrimNurbsSurface", AttributeType::TrimNurbsSurface, 0 },
    { "Boundary", AttributeType::Boundary, 0 },
    { "NurbsSurface", AttributeType::NurbsSurface, 0 },
    { "Shape", AttributeType::Shape, 0 },
    { "LODGroup", AttributeType::LODGroup, 0 },
    { "SubDiv", AttributeType::SubDiv, 0 },
    { "CachedEffect", AttributeType::CachedEffect, 0 },
    { "Line", AttributeType::Line, 0 },
};

const KindWord* FindKind(const std::string& word)
{
    for (const KindWord& kind : kKindWords) {
        if (word == kind.word) {
            return &kind;
        }
    }
    return nullptr;
}

MappingMode MappingFromWord(const std::string& word)
{
    if (word == "ByVertice" || word == "ByVertex" || word == "ByControlPoint") {
        return MappingMode::ByControlPoint;
    }
    if (word == "ByPolygonVertex") {
        return MappingMode::ByPolygonVertex;
    }
    if (word == "ByPolygon") {
        return MappingMode::ByPolygon;
    }
    if (word == "ByEdge") {
        return MappingMode::ByEdge;
    }
    return word == "NoMappingInformation" ? MappingMode::None : MappingMode::AllSame;
}

// Defaults of FBX's Lambert and Phong surfaces, which hold every property whether the file writes it or not.
const std::pair<const char*, Double3> kSurfaceDefaults[] = {
    { "AmbientColor", { 0.2, 0.2, 0.2 } },
    { "AmbientFactor", { 1.0, 1.0, 1.0 } },
    { "DiffuseColor", { 0.8, 0.8, 0.8 } },
    { "DiffuseFactor", { 1.0, 1.0, 1.0 } },
    { "EmissiveColor", { 0.0, 0.0, 0.0 } },
    { "EmissiveFactor", { 1.0, 1.0, 1.0 } },
    { "TransparencyFactor", { 0.0, 0.0, 0.0 } },
    { "TransparentColor", { 0.0, 0.0, 0.0 } },
    { "NormalMap", { 0.0, 0.0, 0.0 } },
    { "Bump", { 0.0, 0.0, 0.0 } },
    { "DisplacementColor", { 0.0, 0.0, 0.0 } },
    { "VectorDisplacementColor", { 0.0, 0.0, 0.0 } },
};
const std::pair<const char*, Double3> kPhongDefaults[] = {
    { "SpecularColor", { 0.2, 0.2, 0.2 } },
    { "SpecularFactor", { 1.0, 1.0, 1.0 } },
    { "ShininessExponent", { 20.0, 20.0, 20.0 } },
    { "ReflectionColor", { 0.0, 0.0, 0.0 } },
    { "ReflectionFactor", { 1.0, 1.0, 1.0 } },
};

// Positions and UVs are the same when their bits are: corners Assimp split apart are joined again exactly.
using BitsKey = std::array<std::uint32_t, 3>;

BitsKey Bits(float x, float y, float z)
{
    BitsKey key;
    std::memcpy(&key[0], &x, sizeof(float));
    std::memcpy(&key[1], &y, sizeof(float));
    std::memcpy(&key[2], &z, sizeof(float));
    return key;
}

std::size_t HashBits(const BitsKey& key)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const std::uint32_t word : key) {
        h = (h ^ word) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Word by word: the array's own comparison calls memcmp at every probe of every corner.
bool SameBits(const BitsKey& a, const BitsKey& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Numbers distinct keys in order of first sight; open addressing in one table sized for every key at once.
class BitsNumbering {
public:
    explicit BitsNumbering(std::size_t keys)
    {
        std::size_t size = 16;
        while (size < 2 * keys) {
            size *= 2;
        }
        m_Slots.assign(size, -1);
    }

    // The key's number, and whether it is new.
    std::pair<int, bool> Number(const BitsKey& key)
    {
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t slot = HashBits(key) & mask;; slot = (slot + 1) & mask) {
            const int number = m_Slots[slot];
            if (number < 0) {
                m_Slots[slot] = static_cast<int>(m_Keys.size());
                m_Keys.push_back(key);
                return { m_Slots[slot], true };
            }
            if (SameBits(m_Keys[static_cast<std::size_t>(number)], key)) {
                return { number, false };
            }
        }
    }

private:
    std::vector<int> m_Slots;
    std::vector<BitsKey> m_Keys;
};

Double3 PropertyTriple(const FbxProperty& property)
{
    if (property.values.size() >= 3) {
        return { property.Real(0), property.Real(1), property.Real(2) };
    }
    const double value = property.Real(0);
    return { value, value, value };
}

class SceneBuilder {
public:
    // `libraries`: the files the model named that were read with it (an OBJ's material libraries), whose own
    // folders their relative texture names start from.
    SceneBuilder(const aiScene& ai, const FbxObjectList* objects, const std::string& path,
        const std::vector<std::string>& libraries, FbxScene& scene)
        : m_Ai(ai)
        , m_Objects(objects)
        , m_Folder(FolderOf(path))
        , m_Scene(scene)
    {
        for (const std::string& library : libraries) {
            const std::string folder = FolderOf(library);
            if (std::find(m_TextureFolders.begin(), m_TextureFolders.end(), folder) == m_TextureFolders.end()) {
                m_TextureFolders.push_back(folder);
            }
        }
        // Some writers name textures from the model's folder even so: tried last.
        if (std::find(m_TextureFolders.begin(), m_TextureFolders.end(), m_Folder) == m_TextureFolders.end()) {
            m_TextureFolders.push_back(m_Folder);
        }
    }

    void Build()
    {
        ReadGlobalSettings();
        if (m_Objects != nullptr) {
            for (const FbxObject* model : m_Objects->GetModels()) {
                m_ModelsByName[model->name].push_back(model);
            }
        }
        for (unsigned i = 0; i < m_Ai.mNumMeshes; ++i) {
            for (unsigned b = 0; b < m_Ai.mMeshes[i]->mNumBones; ++b) {
                m_BoneNames.insert(m_Ai.mMeshes[i]->mBones[b]->mName.C_Str());
            }
        }
        // Outside FBX, bones are known only by the meshes they move: a file without any mesh is a skeleton, each
        // of its nodes a joint, as the bones of Assimp's stand-in mesh made them.
        if (m_Objects == nullptr && m_Ai.mNumMeshes == 0) {
            AddBoneNamesBelow(*m_Ai.mRootNode);
        }
        for (unsigned i = 0; i < m_Ai.mNumMaterials; ++i) {
            m_Scene.materials.push_back(ReadMaterial(*m_Ai.mMaterials[i]));
        }
        m_Scene.root = std::make_unique<FbxNode>();
        m_Scene.root->name = "RootNode";
        for (unsigned c = 0; c < m_Ai.mRootNode->mNumChildren; ++c) {
            AddNode(*m_Ai.mRootNode->mChildren[c], m_RootConversion, *m_Scene.root);
        }
        for (unsigned i = 0; i < m_Ai.mRootNode->mNumMeshes; ++i) {
            // Geometry on the root itself: a node of its own, as the root carries no attribute.
            auto node = std::make_unique<FbxNode>();
            node->name = m_Ai.mRootNode->mName.C_Str();
            node->local = m_RootConversion;
            node->hasAttribute = true;
            node->type = AttributeType::Mesh;
            AddMesh(*node, m_Ai.mMeshes[m_Ai.mRootNode->mMeshes[i]]);
            node->parent = m_Scene.root.get();
            m_Scene.root->children.push_back(std::move(node));
        }
    }

private:
    void ReadGlobalSettings()
    {
        const AMatrix rootTransform = FromAssimp(m_Ai.mRootNode->mTransformation);
        AMatrix conversion;
        if (m_Objects != nullptr) {
            auto setting = [this](const char* name, double fallback) {
                const FbxProperty* property = m_Objects->FindGlobalSetting(name);
                return property != nullptr ? property->Real(0, fallback) : fallback;
            };
            auto axis = [&](const char* name, int fallback) {
                const double value = setting(name, fallback);
                return value >= 0.0 && value <= 2.0 ? static_cast<int>(value) : fallback;
            };
            auto sign = [&](const char* name) { return setting(name, 1.0) < 0.0 ? -1 : 1; };
            m_Scene.upAxis = axis("UpAxis", 1);
            m_Scene.upSign = sign("UpAxisSign");
            m_Scene.frontAxis = axis("FrontAxis", 2);
            m_Scene.frontSign = sign("FrontAxisSign");
            m_Scene.coordAxis = axis("CoordAxis", 0);
            m_Scene.coordSign = sign("CoordAxisSign");
            m_Scene.unitScaleFactor = setting("UnitScaleFactor", 1.0);
            if (const FbxProperty* ambient = m_Objects->FindGlobalSetting("AmbientColor")) {
                const Double3 colour = PropertyTriple(*ambient);
                m_Scene.ambient.Set(colour);
            }
            conversion = AxisConversion();
        } else {
            // COLLADA's unit and up axis arrive as the root's scaling and rotation; OBJ has neither.
            const Double3 scale = rootTransform.GetS();
            const double unit = std::fabs(scale[0]) > 0.0 && std::isfinite(scale[0]) ? std::fabs(scale[0]) : 1.0;
            m_Scene.unitScaleFactor = 100.0 * unit;
            for (int a = 0; a < 3; ++a) {
                const double y = rootTransform.Get(1, a) / unit;
                if (std::fabs(std::fabs(y) - 1.0) < 1e-6) {
                    m_Scene.upAxis = a;
                    m_Scene.upSign = y < 0.0 ? -1 : 1;
                }
            }
            const std::array<double, 4> q = rootTransform.GetQ();
            conversion = AMatrix::FromTQS({ 0.0, 0.0, 0.0 }, q, { 1.0, 1.0, 1.0 });
        }
        m_Scene.axesConverted = !conversion.IsIdentity(1e-9);
        m_RootConversion = conversion;
    }

    // From the file's axes to up +y, front +z, coord +x, right-handed.
    AMatrix AxisConversion() const
    {
        if (m_Scene.upAxis == m_Scene.frontAxis || m_Scene.upAxis == m_Scene.coordAxis
            || m_Scene.frontAxis == m_Scene.coordAxis) {
            return AMatrix();
        }
        double rows[4][4] = { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 } };
        rows[0][m_Scene.coordAxis] = m_Scene.coordSign;
        rows[1][m_Scene.upAxis] = m_Scene.upSign;
        rows[2][m_Scene.frontAxis] = m_Scene.frontSign;
        return AMatrix::FromRows(rows);
    }

    const FbxObject* TakeModel(const std::string& name)
    {
        auto found = m_ModelsByName.find(name);
        if (found == m_ModelsByName.end() || found->second.empty()) {
            return nullptr;
        }
        const FbxObject* model = found->second.front();
        found->second.erase(found->second.begin());
        return model;
    }

    void AddNode(const aiNode& ai, const AMatrix& above, FbxNode& parent)
    {
        const std::string name = ai.mName.C_Str();
        const AMatrix local = above * FromAssimp(ai.mTransformation);
        if (name.find(kAssimpHelperTag) != std::string::npos) {
            // A pivot step Assimp kept as a node of its own: folded into the node below it.
            for (unsigned c = 0; c < ai.mNumChildren; ++c) {
                AddNode(*ai.mChildren[c], local, parent);
            }
            return;
        }
        auto node = std::make_unique<FbxNode>();
        node->name = name;
        node->local = local;
        node->parent = &parent;
        ClassifyNode(*node, ai);
        for (unsigned i = 0; i < ai.mNumMeshes; ++i) {
            AddMesh(*node, m_Ai.mMeshes[ai.mMeshes[i]]);
        }
        FbxNode& added = *node;
        parent.children.push_back(std::move(node));
        for (unsigned c = 0; c < ai.mNumChildren; ++c) {
            AddNode(*ai.mChildren[c], AMatrix(), added);
        }
    }

    void AddBoneNamesBelow(const aiNode& ai)
    {
        for (unsigned c = 0; c < ai.mNumChildren; ++c) {
            m_BoneNames.insert(ai.mChildren[c]->mName.C_Str());
            AddBoneNamesBelow(*ai.mChildren[c]);
        }
    }

    void ClassifyNode(FbxNode& node, const aiNode& ai)
    {
        m_CurrentModel = nullptr;
        if (m_Objects != nullptr) {
            if (const FbxObject* model = TakeModel(node.name)) {
                ClassifyModel(node, *model);
                return;
            }
        }
        if (ai.mNumMeshes > 0) {
            node.hasAttribute = true;
            node.type = AttributeType::Mesh;
        } else if (const aiLight* light = FindLight(node.name)) {
            node.hasAttribute = true;
            node.type = AttributeType::Light;
            node.light = LightFromAssimp(*light);
        } else if (FindCamera(node.name)) {
            node.hasAttribute = true;
            node.type = AttributeType::Camera;
        } else if (m_BoneNames.count(node.name) != 0) {
            node.hasAttribute = true;
            node.type = AttributeType::Skeleton;
        }
    }

    void ClassifyModel(FbxNode& node, const FbxObject& model)
    {
        m_CurrentModel = &model;
        const FbxObject* attribute = m_Objects->GetNodeAttribute(model);
        const KindWord* kind = FindKind(model.subclass);
        if (attribute != nullptr && FindKind(attribute->subclass) != nullptr) {
            kind = FindKind(attribute->subclass);
        }
        if (kind != nullptr) {
            node.hasAttribute = true;
            node.type = kind->type;
            node.skeletonType = kind->skeletonType;
        }
        if (node.type == AttributeType::Light) {
            node.light = attribute != nullptr ? LightFromObject(*attribute) : std::make_unique<FbxLight>();
        }
    }

    const aiLight* FindLight(const std::string& name) const
    {
        for (unsigned i = 0; i < m_Ai.mNumLights; ++i) {
            if (name == m_Ai.mLights[i]->mName.C_Str()) {
                return m_Ai.mLights[i];
            }
        }
        return nullptr;
    }

    bool FindCamera(const std::string& name) const
    {
        for (unsigned i = 0; i < m_Ai.mNumCameras; ++i) {
            if (name == m_Ai.mCameras[i]->mName.C_Str()) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<FbxLight> LightFromObject(const FbxObject& attribute) const
    {
        auto light = std::make_unique<FbxLight>();
        auto find = [&](std::initializer_list<const char*> names) -> const FbxProperty* {
            for (const char* name : names) {
                if (const FbxProperty* property = m_Objects->FindProperty(attribute, name)) {
                    return property;
                }
            }
            return nullptr;
        };
        auto real
            = [&](Optional<double>& out, std::initializer_list<const char*> names, bool withDefault, double fallback) {
                  if (const FbxProperty* property = find(names)) {
                      out.Set(property->Real(0, fallback));
                  } else if (withDefault) {
                      out.Set(fallback);
                  }
              };
        auto flag = [&](Optional<bool>& out, const char* name) {
            if (const FbxProperty* property = find({ name })) {
                out.Set(property->Real(0) != 0.0);
            }
        };
        // FBX lights hold these properties whatever the file writes; their values then are FBX's defaults.
        light->type.Set(static_cast<int>(find({ "LightType" }) ? find({ "LightType" })->Real(0) : 0.0));
        light->color.Set(find({ "Color" }) ? PropertyTriple(*find({ "Color" })) : Double3 { 1.0, 1.0, 1.0 });
        real(light->intensity, { "Intensity" }, true, 100.0);
        real(light->decayStart, { "DecayStart" }, true, 0.0);
        real(light->outerAngle, { "OuterAngle", "Cone angle" }, true, 45.0);
        real(light->innerAngle, { "InnerAngle", "HotSpot" }, true, 0.0);
        flag(light->castLight, "CastLight");
        flag(light->castShadows, "CastShadows");
        const FbxProperty* nearOn = find({ "EnableNearAttenuation" });
        const FbxProperty* farOn = find({ "EnableFarAttenuation" });
        light->enableNearAttenuation = nearOn != nullptr && nearOn->Real(0) != 0.0;
        light->enableFarAttenuation = farOn != nullptr && farOn->Real(0) != 0.0;
        real(light->nearAttenuationStart, { "NearAttenuationStart" }, false, 0.0);
        real(light->nearAttenuationEnd, { "NearAttenuationEnd" }, false, 0.0);
        real(light->farAttenuationStart, { "FarAttenuationStart" }, false, 0.0);
        real(light->farAttenuationEnd, { "FarAttenuationEnd" }, false, 0.0);
        return light;
    }

    static std::unique_ptr<FbxLight> LightFromAssimp(const aiLight& ai)
    {
        auto light = std::make_unique<FbxLight>();
        switch (ai.mType) {
        case aiLightSource_POINT:
            light->type.Set(0);
            break;
        case aiLightSource_SPOT:
            light->type.Set(2);
            break;
        case aiLightSource_AREA:
            light->type.Set(3);
            break;
        default:
            light->type.Set(1);
            break;
        }
        light->color.Set({ ai.mColorDiffuse.r, ai.mColorDiffuse.g, ai.mColorDiffuse.b });
        light->intensity.Set(100.0);
        light->decayStart.Set(0.0);
        const bool spot = ai.mType == aiLightSource_SPOT;
        light->outerAngle.Set(spot && std::isfinite(ai.mAngleOuterCone) ? ai.mAngleOuterCone * 180.0 / kPi : 45.0);
        light->innerAngle.Set(spot && std::isfinite(ai.mAngleInnerCone) ? ai.mAngleInnerCone * 180.0 / kPi : 0.0);
        light->castLight.Set(true);
        return light;
    }

    void AddMesh(FbxNode& node, const aiMesh* ai)
    {
        FbxMesh mesh;
        std::vector<int> controlPointOfVertex(ai->mNumVertices, 0);
        BitsNumbering points(ai->mNumVertices);
        for (unsigned v = 0; v < ai->mNumVertices; ++v) {
            const aiVector3D& p = ai->mVertices[v];
            const std::pair<int, bool> number = points.Number(Bits(p.x, p.y, p.z));
            if (number.second) {
                mesh.controlPoints.push_back({ p.x, p.y, p.z });
            }
            controlPointOfVertex[v] = number.first;
        }
        std::vector<int> uvOfVertex;
        if (ai->HasTextureCoords(0)) {
            BitsNumbering uvs(ai->mNumVertices);
            uvOfVertex.resize(ai->mNumVertices);
            for (unsigned v = 0; v < ai->mNumVertices; ++v) {
                const float uv[2] = { ai->mTextureCoords[0][v].x, ai->mTextureCoords[0][v].y };
                const std::pair<int, bool> number = uvs.Number(Bits(uv[0], uv[1], 0.0f));
                if (number.second) {
                    mesh.uvs.push_back({ uv[0], uv[1] });
                }
                uvOfVertex[v] = number.first;
            }
        }
        // Normals are numbered as positions and UVs are: Assimp gives every corner a normal of its own, though most
        // are the same few (a flat face's, a smooth vertex's), and kept per corner they were most of the reply the
        // program takes in and decodes.
        std::vector<int> normalOfVertex;
        if (ai->HasNormals()) {
            BitsNumbering normals(ai->mNumVertices);
            normalOfVertex.resize(ai->mNumVertices);
            for (unsigned v = 0; v < ai->mNumVertices; ++v) {
                const aiVector3D& n = ai->mNormals[v];
                const std::pair<int, bool> number = normals.Number(Bits(n.x, n.y, n.z));
                if (number.second) {
                    mesh.normals.push_back({ n.x, n.y, n.z });
                }
                normalOfVertex[v] = number.first;
            }
        }
        const std::size_t corners = static_cast<std::size_t>(ai->mNumFaces) * 3;
        mesh.polygonVertices.reserve(corners);
        mesh.normalIndices.reserve(normalOfVertex.empty() ? 0 : corners);
        mesh.uvIndices.reserve(uvOfVertex.empty() ? 0 : corners);
        for (unsigned f = 0; f < ai->mNumFaces; ++f) {
            const aiFace& face = ai->mFaces[f];
            if (face.mNumIndices != 3) {
                ++mesh.skippedFaces;
                continue;
            }
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = face.mIndices[k];
                mesh.polygonVertices.push_back(controlPointOfVertex[v]);
                if (!normalOfVertex.empty()) {
                    mesh.normalIndices.push_back(normalOfVertex[v]);
                }
                if (!uvOfVertex.empty()) {
                    mesh.uvIndices.push_back(uvOfVertex[v]);
                }
            }
        }
        if (ai->mMaterialIndex < m_Ai.mNumMaterials) {
            const int material = static_cast<int>(ai->mMaterialIndex);
            auto at = std::find(node.materials.begin(), node.materials.end(), material);
            if (at == node.materials.end()) {
                at = node.materials.insert(node.materials.end(), material);
            }
            mesh.material = static_cast<int>(at - node.materials.begin());
        }
        mesh.materialMapping = MaterialMapping();
        if (ai->mNumBones > 0) {
            mesh.skins.push_back(ReadSkin(*ai, controlPointOfVertex, mesh.controlPoints.size()));
        }
        node.meshes.push_back(std::move(mesh));
    }

    MappingMode MaterialMapping() const
    {
        if (m_Objects == nullptr || m_CurrentModel == nullptr) {
            return MappingMode::AllSame;
        }
        for (const FbxObject* geometry : m_Objects->GetSources(m_CurrentModel->id, "Geometry")) {
            const std::string word = geometry->Text("LayerElementMaterial.MappingInformationType");
            if (!word.empty()) {
                return MappingFromWord(word);
            }
        }
        return MappingMode::AllSame;
    }

    static FbxSkin ReadSkin(const aiMesh& ai, const std::vector<int>& controlPointOfVertex, std::size_t controlPoints)
    {
        FbxSkin skin;
        // The last bone that gave each control point a weight: every corner of a point carries the same weight,
        // and a cluster lists a point once.
        std::vector<int> lastBone(controlPoints, -1);
        for (unsigned b = 0; b < ai.mNumBones; ++b) {
            const aiBone& bone = *ai.mBones[b];
            FbxCluster cluster;
            cluster.link = bone.mName.C_Str();
            cluster.bindOffset = FromAssimp(bone.mOffsetMatrix);
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const unsigned vertex = bone.mWeights[w].mVertexId;
                if (vertex >= controlPointOfVertex.size()) {
                    continue;
                }
                const int point = controlPointOfVertex[vertex];
                if (lastBone[static_cast<std::size_t>(point)] != static_cast<int>(b)) {
                    lastBone[static_cast<std::size_t>(point)] = static_cast<int>(b);
                    cluster.controlPoints.push_back(point);
                    cluster.weights.push_back(bone.mWeights[w].mWeight);
                }
            }
            skin.clusters.push_back(std::move(cluster));
        }
        return skin;
    }

    FbxSurfaceMaterial ReadMaterial(const aiMaterial& ai) const
    {
        FbxSurfaceMaterial material;
        aiString name;
        if (ai.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
            material.name = name.C_Str();
        }
        const FbxObject* object = FindMaterialObject(material.name);
        if (object != nullptr) {
            ReadMaterialObject(*object, material);
        } else {
            ReadAssimpMaterial(ai, material);
        }
        return material;
    }

    const FbxObject* FindMaterialObject(const std::string& name) const
    {
        if (m_Objects == nullptr) {
            return nullptr;
        }
        for (const FbxObject& object : m_Objects->GetObjects()) {
            if (object.className == "Material" && object.name == name) {
                return &object;
            }
        }
        return nullptr;
    }

    void ReadMaterialObject(const FbxObject& object, FbxSurfaceMaterial& material) const
    {
        const std::string shading = Lower(object.Text("ShadingModel"));
        auto add = [&](const char* name, const Double3& fallback) {
            const FbxProperty* property = m_Objects->FindProperty(object, name);
            material.properties.emplace_back(name, property != nullptr ? PropertyTriple(*property) : fallback);
        };
        for (const auto& entry : kSurfaceDefaults) {
            add(entry.first, entry.second);
        }
        if (shading != "lambert") {
            for (const auto& entry : kPhongDefaults) {
                add(entry.first, entry.second);
            }
        }
        for (const FbxConnection& connection : m_Objects->GetConnections()) {
            if (connection.parent != object.id || connection.property.empty()) {
                continue;
            }
            const FbxObject* source = m_Objects->FindObject(connection.child);
            if (source == nullptr) {
                continue;
            }
            if (source->className == "LayeredTexture") {
                for (const FbxObject* texture : m_Objects->GetSources(source->id, "Texture")) {
                    FbxTexture layered = TextureFromObject(*texture, connection.property);
                    layered.layered = true;
                    material.textures.push_back(layered);
                }
            } else if (source->className == "Texture") {
                material.textures.push_back(TextureFromObject(*source, connection.property));
            }
        }
    }

    FbxTexture TextureFromObject(const FbxObject& texture, const std::string& channel) const
    {
        FbxTexture out;
        out.channel = channel;
        // The file names the texture twice: where it was when the file was written, and relative to the file. The
        // first that reaches a file here wins.
        std::vector<std::string> candidates;
        for (const char* key : { "FileName", "RelativeFilename" }) {
            const std::string named = TexturePaths::Resolve(texture.Text(key), { m_Folder });
            if (!named.empty()) {
                candidates.push_back(named);
            }
        }
        out.fileName = TexturePaths::FirstExisting(candidates);
        if (const FbxProperty* scaling = m_Objects->FindProperty(texture, "Scaling")) {
            out.scaleU = scaling->Real(0, 1.0);
            out.scaleV = scaling->Real(1, 1.0);
        }
        if (const FbxProperty* swap = m_Objects->FindProperty(texture, "UVSwap")) {
            out.swapUV = swap->Real(0) != 0.0;
        }
        return out;
    }

    void ReadAssimpMaterial(const aiMaterial& ai, FbxSurfaceMaterial& material) const
    {
        struct ColourKey {
            const char* key;
            const char* fbxName;
        };
        const ColourKey colours[] = {
            { "$clr.ambient", "AmbientColor" },
            { "$clr.diffuse", "DiffuseColor" },
            { "$clr.specular", "SpecularColor" },
            { "$clr.emissive", "EmissiveColor" },
            { "$clr.reflective", "ReflectionColor" },
        };
        for (const ColourKey& entry : colours) {
            aiColor3D colour;
            if (ai.Get(entry.key, 0, 0, colour) == AI_SUCCESS) {
                material.properties.emplace_back(entry.fbxName, Double3 { colour.r, colour.g, colour.b });
            }
        }
        float value = 0.0f;
        if (ai.Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS) {
            material.properties.emplace_back("ShininessExponent", Double3 { value, value, value });
        }
        if (ai.Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS) {
            const double transparency = 1.0 - value;
            material.properties.emplace_back(
                "TransparencyFactor", Double3 { transparency, transparency, transparency });
        }
        if (ai.Get(AI_MATKEY_REFLECTIVITY, value) == AI_SUCCESS) {
            material.properties.emplace_back("ReflectionFactor", Double3 { value, value, value });
        }
        struct Channel {
            aiTextureType type;
            const char* fbxName;
        };
        const Channel channels[] = {
            { aiTextureType_DIFFUSE, "DiffuseColor" },
            { aiTextureType_EMISSIVE, "EmissiveColor" },
            { aiTextureType_AMBIENT, "AmbientColor" },
            { aiTextureType_SPECULAR, "SpecularColor" },
            { aiTextureType_SHININESS, "ShininessExponent" },
            { aiTextureType_NORMALS, "NormalMap" },
            { aiTextureType_HEIGHT, "Bump" },
            { aiTextureType_OPACITY, "TransparentColor" },
            { aiTextureType_REFLECTION, "ReflectionColor" },
            { aiTextureType_DISPLACEMENT, "DisplacementColor" },
        };
        for (const Channel& channel : channels) {
            for (unsigned i = 0; i < ai.GetTextureCount(channel.type); ++i) {
                aiString path;
                if (ai.GetTexture(channel.type, i, &path) != AI_SUCCESS) {
                    continue;
                }
                FbxTexture texture;
                texture.channel = channel.fbxName;
                texture.fileName = TexturePaths::Resolve(path.C_Str(), m_TextureFolders);
                aiUVTransform transform;
                if (ai.Get(AI_MATKEY_UVTRANSFORM(channel.type, i), transform) == AI_SUCCESS) {
                    texture.scaleU = transform.mScaling.x;
                    texture.scaleV = transform.mScaling.y;
                }
                material.textures.push_back(texture);
            }
        }
    }

    const aiScene& m_Ai;
    const FbxObjectList* m_Objects;
    std::string m_Folder;
    // Where relative texture names start from, in the order they are tried.
    std::vector<std::string> m_TextureFolders;
    FbxScene& m_Scene;
    AMatrix m_RootConversion;
    std::map<std::string, std::vector<const FbxObject*>> m_ModelsByName;
    std::unordered_set<std::string> m_BoneNames;
    const FbxObject* m_CurrentModel = nullptr;
};

} // namespace

namespace {

using Failure = FbxImporter::Failure;

// Assimp's progress, passed on each time it has moved on by a hundredth.
class ProgressToCaller final : public Assimp::ProgressHandler {
public:
    explicit ProgressToCaller(const FbxImporter::ReadProgress& progress)
        : m_Progress(progress)
    {
    }

    bool Update(float percentage) override
    {
        const double share = std::clamp(static_cast<double>(percentage), 0.0, 1.0);
        if (share >= m_Told + 0.01) {
            m_Told = share;
            m_Progress(share);
        }
        return true;
    }

private:
    const FbxImporter::ReadProgress& m_Progress;
    double m_Told = 0.0;
};

// Reads the model named `path` from `source`: the same path, or the descriptor the file is open as.
bool ImportFrom(const std::string& source, const std::string& path, FbxScene& scene, std::string& error,
    Failure* failure, const FbxImporter::ReadProgress& progress)
{
    if (failure != nullptr) {
        *failure = Failure::NotReadable;
    }
    scene = FbxScene();
    const common::FileCheck file = common::CheckRegularFile(source);
    if (file.NamesNoFile()) {
        error = file.reason;
        return false;
    }
    std::ifstream probe(source, std::ios::binary);
    if (!probe) {
        error = "the file cannot be opened";
        return false;
    }
    if (probe.peek() == std::ifstream::traits_type::eof()) {
        error = "the file is empty";
        return false;
    }
    probe.close();
    try {
        std::unique_ptr<FbxObjectList> objects;
        if (LooksLikeFbx(path, source)) {
            // Assimp keeps its assertions and recurses without a limit: what would crash it is refused here.
            objects = std::make_unique<FbxObjectList>();
            if (!objects->ReadFile(source, error) || !objects->CheckForImport(error)) {
                scene = FbxScene();
                return false;
            }
            if (objects->GetStatedArrayBytes() > ReadBudget()) {
                if (failure != nullptr) {
                    *failure = Failure::TooLarge;
                }
                error = "its arrays state " + InMegabytes(objects->GetStatedArrayBytes())
                    + ", more than the reader may take in (" + InMegabytes(ReadBudget()) + ")";
                scene = FbxScene();
                return false;
            }
            scene.format = objects->GetFormat() == FbxFileFormat::Binary ? "Binary" : "ASCII";
            objects->GetVersion(scene.versionMajor, scene.versionMinor, scene.versionRevision);
        } else if (const Failure refused = CheckOtherModelFile(path, source, ReadBudget(), error);
                   refused != Failure::None) {
            if (failure != nullptr) {
                *failure = refused;
            }
            return false;
        }
        Assimp::Importer importer;
        // Owned by the importer from here.
        auto* files = new BudgetedIOSystem(path, source, ReadBudget());
        importer.SetIOHandler(files);
        if (progress) {
            // Owned by the importer from here.
            importer.SetProgressHandler(new ProgressToCaller(progress));
        }
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
        // Without it a file of joints alone gets a mesh of Assimp's making, which would become the character's
        // geometry; the joints are found without it (SceneBuilder).
        importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
        const aiScene* ai = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
        // A skeleton without meshes is a whole scene for us, though Assimp flags it incomplete; a file with
        // nothing at all in it is none.
        const bool empty = ai != nullptr && ai->mRootNode != nullptr && ai->mRootNode->mNumChildren == 0
            && ai->mNumMeshes == 0 && ai->mNumLights == 0 && ai->mNumCameras == 0;
        if (!files->Refusal().empty()) {
            if (failure != nullptr) {
                *failure = files->RefusalKind();
            }
            error = files->Refusal();
            scene = FbxScene();
            return false;
        }
        if (ai == nullptr || ai->mRootNode == nullptr || empty) {
            error = ai == nullptr ? importer.GetErrorString() : std::string();
            if (error.empty()) {
                error = "the file holds no scene";
            }
            return false;
        }
        if (objects == nullptr) {
            const std::size_t dot = path.find_last_of('.');
            scene.format = dot == std::string::npos ? std::string() : Lower(path.substr(dot + 1));
        }
        SceneBuilder(*ai, objects.get(), path, files->Named(), scene).Build();
        if (failure != nullptr) {
            *failure = Failure::None;
        }
    } catch (const std::exception& exception) {
        error = exception.what();
        scene = FbxScene();
        return false;
    } catch (...) {
        error = "the reader stopped on an unknown error";
        scene = FbxScene();
        return false;
    }
    return true;
}

} // namespace

bool FbxImporter::Import(
    const std::string& path, FbxScene& scene, std::string& error, Failure* failure, const ReadProgress& progress)
{
    return ImportFrom(path, path, scene, error, failure, progress);
}

bool FbxImporter::Import(int descriptor, const std::string& path, FbxScene& scene, std::string& error, Failure* failure,
    const ReadProgress& progress)
{
    // The descriptor's own entry opens the very file it is open as, however often a reader opens it.
    return ImportFrom("/proc/self/fd/" + std::to_string(descriptor), path, scene, error, failure, progress);
}

} // namespace velk::platform::fbx
