#pragma once

#include "importexport/fbx/SceneBounds.h"
#include "maths/Matrix4x4.h"
#include "platform/fbx/FbxScene.h"
#include "scene/Color.h"
#include "scene/Material.h"
#include "scene/Mesh.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::skeleton {
class Joint;
} // namespace velk::skeleton

namespace velk::importexport {

class ModelImportSteps;

// Turns an FBX, COLLADA or OBJ file into a new tree of scene-model objects: transforms, joints, meshes with
// their skins and lights, converted to Y up and to metres times the user's import scaling. Runs under the scene
// mutex, through the command layer's workers only.
//
// Reading the file and walking it change nothing of the scene: the walk keeps what the scene is to get, the
// Material nodes (shared by name), one "DeltaFromBind" pose node per skin, the unit scale and the ambient colour,
// and Commit writes them once the import's steps accepted the file. So a Cancel during the read or the walk, which
// report their progress and let the events run, leaves the scene as it was.
//
// One loader per import: construct, Initialize once, ConvertScene(nullptr) once when it succeeded, Commit once
// with its tree, destroy.
class LoaderFBX {
public:
    // The material of meshes that have no usable one of their own; shared like any other.
    static constexpr char kDefaultMaterialName[] = "defaultMaterial";

    // Without `steps`, nothing is reported and nothing cancels.
    explicit LoaderFBX(const std::string& path, ModelImportSteps* steps = nullptr);
    ~LoaderFBX();
    LoaderFBX(const LoaderFBX&) = delete;
    LoaderFBX& operator=(const LoaderFBX&) = delete;

    // The whole import of one file: a new tree the caller owns, or null (reported), with the reason in
    // `refusal` when the file was refused or the import cancelled.
    static scene::Transform* Import(const std::string& path, std::string& refusal, ModelImportSteps& steps);
    // What an FBX file says of itself, read without building a scene: "CreationDate", "FBXVersion",
    // "FileFormat", "Unit", "CoordinateSystem", "FrameRate", "NbNodes" (the scene's root counted) and
    // "NbJoints". Empty, with a console and a log line, when the file is not a readable FBX file.
    static std::map<QString, QString> GetFBXFileInformations(const QString& fileName);

    // Reads the file; false (reported) when the file cannot be read, its scene goes past the bounds, the import
    // scaling is not usable or the user cancelled.
    bool Initialize();
    // The node's object with its whole subtree; null stands for the root. Null when the node yields nothing or
    // the user cancelled (Cancelled).
    scene::Transform* ConvertScene(const platform::fbx::FbxNode* node);
    bool Cancelled() const { return m_Cancelled; }
    // Writes what the walk kept for the scene: the two scene settings and the Material and DeltaPose nodes, whose
    // uuids the meshes of the walk's tree then name; then warns of the joints whose scaling was ignored.
    void Commit();

    static const char* GetAttributeTypeName(int type);
    // The kind of model file a path names, as its refusals call it: "FBX", "COLLADA", "zipped COLLADA" or "OBJ" by
    // its extension (any case), "model" for another.
    static QString FileKindName(const QString& path);

    // What every import builds at most from now on; a scene past it is refused before anything is made. Tests
    // set small bounds here and restore the defaults with SceneBounds().
    static void SetSceneBounds(const SceneBounds& bounds);

    // Reads a model file into a scene: false with the reason when it cannot.
    using SceneReader = bool (*)(const std::string& path, platform::fbx::FbxScene& scene, std::string& reason);
    // How imports and the file summary read COLLADA, OBJ and FBX scenes from now on; null, the default, reads them
    // in the reader process. The benchmark that weighs the reader process against a read inside the program, and
    // the fuzz targets, which must see what the reader does, name an in-process reader here.
    static void SetSceneReader(SceneReader reader);

private:
    static SceneBounds& Bounds();
    // Initialize's refusals of a path that is no regular file and of a read the user cancelled: reported, false.
    bool RefuseUnreadable(const std::string& reason);
    bool RefuseAsCancelled();
    static SceneReader& Reader();

    // The walk's part of the import's progress. Work is counted in nodes, mesh corners and mesh vertices; at the
    // first unit and then every kReportEvery of time the progress is reported, which lets the events run, and the
    // Cancel is asked.
    void StartBuild(const platform::fbx::FbxNode& root);
    // False, from then on, once the user cancelled.
    bool Advance(std::uint64_t units, const std::string& what);
    // Work the plan counted that will not come (a mesh's vertices, counted as many as its corners until they are
    // known): the rest of the build takes the share it had.
    void Unplan(std::uint64_t units);

    // A node the scene is to get at the commit, in the order the walk met them: a Material node, or the DeltaPose
    // node of a skin.
    struct PendingNode {
        std::string name;
        std::unique_ptr<scene::Material> material;
        std::vector<maths::Matrix4x4> froms;
        std::vector<std::string> jointNames;
        std::string uuid;
    };
    // A mesh's material: a Material node of the scene already, or one of the pending nodes.
    struct MaterialRef {
        std::string existing;
        std::size_t pending = 0;
    };
    // What a mesh of the tree names once the pending nodes are made.
    struct MeshLinks {
        scene::Mesh* mesh;
        MaterialRef material;
        std::vector<std::size_t> deltaPoses;
    };
    struct ScaledJoint {
        std::string name;
        std::array<double, 3> scale;
    };

    // The node's object with its subtree; null when the node yields none, and then the objects of its children
    // go to `orphans` for the nearest ancestor that has one.
    scene::Transform* ConvertNode(
        const platform::fbx::FbxNode& node, bool isRoot, std::vector<scene::Transform*>& orphans);
    scene::Transform* ImportNode(const platform::fbx::FbxNode& node, bool asJoint);
    scene::Transform* ImportTransform(
        const platform::fbx::FbxNode& node, const platform::fbx::AMatrix& postRotation = platform::fbx::AMatrix());
    skeleton::Joint* ImportJoint(const platform::fbx::FbxNode& node);
    skeleton::Joint* ImportNullAsJoint(const platform::fbx::FbxNode& node);
    skeleton::Joint* MakeJoint(const platform::fbx::FbxNode& node, bool printed);
    // The transforms of the joints above a node, multiplied from the topmost down: in full, and their rotations
    // alone. Worked out once per node from its parent's, so that a chain of n joints costs n products, not n² / 2.
    struct JointsAbove {
        platform::fbx::AMatrix placement;
        platform::fbx::AMatrix turn;
    };
    const JointsAbove& GetJointsAbove(const platform::fbx::FbxNode& node);
    scene::Transform* ImportLight(const platform::fbx::FbxNode& node);
    scene::Transform* ImportMesh(const platform::fbx::FbxNode& node);
    bool ImportMeshAttribute(
        const platform::fbx::FbxNode& node, const platform::fbx::FbxMesh& mesh, scene::Transform& transform);

    void CollectDiffuseColors(const platform::fbx::FbxNode& node);
    std::vector<scene::Mesh::WeightsInfos> ImportSkin(
        const platform::fbx::FbxMesh& mesh, std::vector<std::size_t>& deltaPoses);
    static void AddSkinWeight(scene::Mesh::WeightsInfos& record, float weight, int joint);

    MaterialRef ImportMaterial(
        const std::string& name, const platform::fbx::FbxNode& node, const platform::fbx::FbxSurfaceMaterial* material);
    void ImportTextures(const platform::fbx::FbxSurfaceMaterial& fbxMaterial, scene::Material& material);
    static std::string MakeTexturePath(const platform::fbx::FbxTexture& texture);
    // Tells the log and the import's steps which files outside the model's folder the import reads: the material
    // libraries its reader read (`libraries`), and the textures its scene names there, which the view reads.
    void ReportOutsideFiles(const std::vector<std::string>& libraries) const;
    static void LogMaterial(const std::string& nodeName, const std::string& materialName, scene::Material& material);

    std::string m_Path;
    ModelImportSteps& m_Steps;
    // Why Initialize refused the file, for the reply of the command that asked for it.
    std::string m_Refusal;
    std::unique_ptr<platform::fbx::FbxScene> m_Scene;
    double m_UnitScale = 1.0;
    // The file's own ambient colour, which becomes the scene's; a file that states none leaves the scene's.
    std::optional<scene::Color> m_Ambient;
    std::uint64_t m_BuildTotal = 1;
    std::uint64_t m_BuildDone = 0;
    std::uint64_t m_NextLook = 0;
    std::optional<std::chrono::steady_clock::time_point> m_LastReport;
    bool m_Cancelled = false;
    std::vector<PendingNode> m_Pending;
    std::vector<MeshLinks> m_MeshLinks;
    std::vector<ScaledJoint> m_ScaledJoints;
    std::vector<float> m_DiffuseColors;
    bool m_ImportLights = true;
    bool m_ImportCameras = true;
    std::unordered_map<const platform::fbx::FbxNode*, JointsAbove> m_JointsAbove;
};

} // namespace velk::importexport
