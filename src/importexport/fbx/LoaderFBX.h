#pragma once

#include "importexport/fbx/SceneBounds.h"
#include "platform/fbx/FbxScene.h"
#include "scene/Mesh.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velk::scene {
class Material;
class Transform;
} // namespace velk::scene

namespace velk::skeleton {
class Joint;
} // namespace velk::skeleton

namespace velk::importexport {

// Turns an FBX, COLLADA or OBJ file into a new tree of scene-model objects: transforms, joints, meshes with
// their skins and lights, converted to Y up and to metres times the user's import scaling. Material nodes
// (shared by name) and one "DeltaFromBind" pose node per skin are created in the scene graph during the walk,
// and the scene's unit scale and ambient colour are set. Runs under the scene mutex, through the command
// layer's workers only.
//
// One loader per import: construct, Initialize once, ConvertScene(nullptr) once when it succeeded, destroy.
class LoaderFBX {
public:
    // The material of meshes that have no usable one of their own; shared like any other.
    static constexpr char kDefaultMaterialName[] = "defaultMaterial";

    explicit LoaderFBX(const std::string& path);
    ~LoaderFBX();
    LoaderFBX(const LoaderFBX&) = delete;
    LoaderFBX& operator=(const LoaderFBX&) = delete;

    // The whole import of one file: a new tree the caller owns, or null (reported), with the reason in
    // `refusal` when the file was refused.
    static scene::Transform* Import(const std::string& path, std::string& refusal);
    // What an FBX file says of itself, read without building a scene: "CreationDate", "FBXVersion",
    // "FileFormat", "Unit", "CoordinateSystem", "FrameRate", "NbNodes" (the scene's root counted) and
    // "NbJoints". Empty, with a console and a log line, when the file is not a readable FBX file.
    static std::map<QString, QString> GetFBXFileInformations(const QString& fileName);

    // Reads the file and writes the two scene settings; false (reported) when the file cannot be read, its scene
    // goes past the bounds or the import scaling is not usable, and then nothing has changed.
    bool Initialize();
    // The node's object with its whole subtree; null stands for the root. Null when the node yields nothing.
    scene::Transform* ConvertScene(const platform::fbx::FbxNode* node);

    static const char* GetAttributeTypeName(int type);
    // The kind of model file a path names, as its refusals call it: "FBX", "COLLADA" or "OBJ" by its extension
    // (any case), "model" for another.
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
        const platform::fbx::FbxMesh& mesh, std::vector<std::string>& deltaPoses);
    static void AddSkinWeight(scene::Mesh::WeightsInfos& record, float weight, int joint);

    std::string ImportMaterial(
        const std::string& name, const platform::fbx::FbxNode& node, const platform::fbx::FbxSurfaceMaterial* material);
    void ImportTextures(const platform::fbx::FbxSurfaceMaterial& fbxMaterial, scene::Material& material);
    static std::string MakeTexturePath(const platform::fbx::FbxTexture& texture);
    static void LogMaterial(const std::string& nodeName, const std::string& materialName, scene::Material& material);

    std::string m_Path;
    // Why Initialize refused the file, for the reply of the command that asked for it.
    std::string m_Refusal;
    std::unique_ptr<platform::fbx::FbxScene> m_Scene;
    double m_UnitScale = 1.0;
    std::vector<float> m_DiffuseColors;
    bool m_ImportLights = true;
    bool m_ImportCameras = true;
    std::unordered_map<const platform::fbx::FbxNode*, JointsAbove> m_JointsAbove;
};

} // namespace velk::importexport
