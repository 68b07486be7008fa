#pragma once

#include "platform/fbx/AMatrix.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace velk::platform::fbx {

// Node attribute types, numbered as FBX numbers them.
enum class AttributeType : int {
    Unknown = 0,
    Null,
    Marker,
    Skeleton,
    Mesh,
    Nurbs,
    Patch,
    Camera,
    CameraStereo,
    CameraSwitcher,
    Light,
    OpticalReference,
    OpticalMarker,
    NurbsCurve,
    TrimNurbsSurface,
    Boundary,
    NurbsSurface,
    Shape,
    LODGroup,
    SubDiv,
    CachedEffect,
    Line,
};

// Layer-element mapping modes, numbered as FBX numbers them.
enum class MappingMode : int { None = 0, ByControlPoint, ByPolygonVertex, ByPolygon, ByEdge, AllSame };

using Double3 = std::array<double, 3>;

// A property that the file may lack: `valid` tells, as FBX's property validity does.
template <typename T> struct Optional {
    bool valid = false;
    T value {};
    void Set(const T& v)
    {
        valid = true;
        value = v;
    }
};

struct FbxTexture {
    // The FBX channel the texture sits on ("DiffuseColor", "NormalMap", "Bump"...).
    std::string channel;
    std::string fileName;
    double scaleU = 1.0;
    double scaleV = 1.0;
    bool swapUV = false;
    // A texture inside a layered texture, which we do not combine.
    bool layered = false;
};

struct FbxSurfaceMaterial {
    std::string name;
    // Colour and scalar properties by FBX name; a scalar is held three times.
    std::vector<std::pair<std::string, Double3>> properties;
    std::vector<FbxTexture> textures;

    const Double3* FindProperty(const std::string& propertyName) const;
};

struct FbxCluster {
    // The linked node's name; empty when the cluster has no link.
    std::string link;
    std::vector<int> controlPoints;
    std::vector<double> weights;
    // inverse(TransformLink) · Transform · Geometric: from the mesh's bind space into the joint's.
    AMatrix bindOffset;
};

struct FbxSkin {
    std::vector<FbxCluster> clusters;
};

// One mesh attribute: triangles over control points, with UVs and normals by polygon vertex.
struct FbxMesh {
    std::vector<Double3> controlPoints;
    // Three control points per triangle; faces that were no triangles (points, lines) are left out and counted.
    std::vector<int> polygonVertices;
    int skippedFaces = 0;
    // Per polygon vertex, an index into `normals` and into `uvs`; empty when the mesh has none.
    std::vector<int> normalIndices;
    std::vector<Double3> normals;
    std::vector<int> uvIndices;
    std::vector<std::array<double, 2>> uvs;
    // The mesh's material, a position in its node's material list; -1 without one.
    int material = -1;
    MappingMode materialMapping = MappingMode::AllSame;
    std::vector<FbxSkin> skins;

    int GetPolygonCount() const { return static_cast<int>(polygonVertices.size() / 3); }
};

struct FbxLight {
    // FBX light types: 0 point, 1 directional, 2 spot, 3 area, 4 volume.
    Optional<int> type;
    Optional<Double3> color;
    Optional<double> intensity;
    Optional<double> decayStart;
    Optional<double> outerAngle;
    Optional<double> innerAngle;
    Optional<bool> castLight;
    Optional<bool> castShadows;
    bool enableNearAttenuation = false;
    bool enableFarAttenuation = false;
    Optional<double> nearAttenuationStart;
    Optional<double> nearAttenuationEnd;
    Optional<double> farAttenuationStart;
    Optional<double> farAttenuationEnd;
};

struct FbxNode {
    std::string name;
    // `hasAttribute` false: a node without attribute.
    bool hasAttribute = false;
    AttributeType type = AttributeType::Unknown;
    // 0 root, 1 limb, 2 limb node, 3 effector; for skeleton nodes.
    int skeletonType = 2;
    bool hidden = false;
    // The local transform at the properties' default values, pivots folded in, in the program's axes.
    AMatrix local;
    AMatrix geometric;
    std::vector<FbxMesh> meshes;
    std::unique_ptr<FbxLight> light;
    // The node's materials (FbxNode::GetMaterial order), positions in the scene's material list.
    std::vector<int> materials;
    FbxNode* parent = nullptr;
    std::vector<std::unique_ptr<FbxNode>> children;
};

// What the loaders read of an imported file: the node tree, materials and the global settings.
struct FbxScene {
    std::unique_ptr<FbxNode> root;
    std::vector<FbxSurfaceMaterial> materials;
    // "Binary" or "ASCII" for an FBX file; for another file, its extension in lower case ("dae", "obj").
    std::string format;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionRevision = 0;
    // Centimetres per file unit, as FBX's "UnitScaleFactor".
    double unitScaleFactor = 100.0;
    // FBX's axis triple: axis 0 x, 1 y, 2 z, each with a sign; the program's is up +y, front +z, coord +x.
    int upAxis = 1;
    int upSign = 1;
    int frontAxis = 2;
    int frontSign = 1;
    int coordAxis = 0;
    int coordSign = 1;
    // True when the nodes were turned into the program's axes.
    bool axesConverted = false;
    // The scene's ambient colour, as an FBX file's global settings state it; an OBJ or COLLADA file states none.
    Optional<Double3> ambient;
};

} // namespace velk::platform::fbx
