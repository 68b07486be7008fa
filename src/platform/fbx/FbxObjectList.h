#pragma once

#include "platform/fbx/FbxDocument.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velk::platform::fbx {

// One entry of a "Properties70" (or older "Properties60") list: name, type words, then the values.
struct FbxProperty {
    std::string name;
    std::string type;
    std::vector<FbxValue> values;

    double Real(std::size_t index = 0, double fallback = 0.0) const;
};

// A geometry's "LayerElementMaterial": how its material indices map onto the mesh, and the indices.
struct FbxMaterialLayer {
    std::string mapping;
    std::vector<std::int64_t> indices;
};

// One object of the "Objects" section: a model, a node attribute, a geometry, a material, a deformer...
struct FbxObject {
    std::int64_t id = 0;
    std::string className;
    std::string name;
    // The object's kind within its class: "Mesh", "LimbNode", "Null", "Light", "Skin", "Cluster"...
    std::string subclass;
    std::vector<FbxProperty> properties;
    // Text elements of the object ("FileName", "RelativeFilename"), and those of its layer elements under
    // "<layer element>.<name>" ("LayerElementMaterial.MappingInformationType").
    std::map<std::string, std::string> texts;
    std::vector<FbxMaterialLayer> materialLayers;

    const FbxProperty* FindProperty(const std::string& propertyName) const;
    std::string Text(const std::string& key) const;
};

struct FbxConnection {
    std::int64_t child = 0;
    std::int64_t parent = 0;
    // Empty for an object-to-object link; the property name for an object-to-property one.
    std::string property;
};

struct FbxTimeStamp {
    bool present = false;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// What an FBX file says about itself without its geometry: header, global settings, objects and their links.
// Reads both encodings, and the named links of older text files, through FbxDocument's checks.
class FbxObjectList {
public:
    bool ReadFile(const std::string& path, std::string& error);
    bool Parse(const std::string& bytes, std::string& error);

    // Limits of the model tree Assimp walks by recursion, once per path from the root to each model: deeper or
    // wider than this no real scene goes, and past it the walk exhausts the stack or the machine.
    static constexpr int kMaxModelDepth = 1000;
    static constexpr std::uint64_t kMaxModelPaths = 250000;
    // False, with the reason, when the links or layer elements would lead Assimp's FBX reader into a crash or an
    // endless walk: models linked in a cycle, a model tree deeper or wider than the limits above, material indices
    // past a model's materials, or different material indices given per corner (Assimp reads them per polygon).
    bool CheckForImport(std::string& reason) const;

    FbxFileFormat GetFormat() const { return m_Format; }
    // 7400 for 7.4.0; 0 when unknown.
    int GetVersion() const { return m_Version; }
    void GetVersion(int& major, int& minor, int& revision) const;
    const FbxTimeStamp& GetCreationTimeStamp() const { return m_CreationTimeStamp; }
    // What the file's arrays state they hold, in all (FbxDocument::GetStatedArrayBytes).
    std::uint64_t GetStatedArrayBytes() const { return m_StatedArrayBytes; }

    const std::vector<FbxProperty>& GetGlobalSettings() const { return m_GlobalSettings; }
    const FbxProperty* FindGlobalSetting(const std::string& name) const;
    // A property of the object, else of its class's template in "Definitions" ("FbxLight", "FbxSurfacePhong").
    const FbxProperty* FindProperty(const FbxObject& object, const std::string& name) const;

    const std::vector<FbxObject>& GetObjects() const { return m_Objects; }
    const std::vector<FbxConnection>& GetConnections() const { return m_Connections; }
    const FbxObject* FindObject(std::int64_t id) const;
    // Objects linked below `parent` (object links only), in file order; `className` empty for any.
    std::vector<const FbxObject*> GetSources(std::int64_t parent, const std::string& className = std::string()) const;
    // Objects `child` is linked to (object links only), in file order.
    std::vector<const FbxObject*> GetDestinations(
        std::int64_t child, const std::string& className = std::string()) const;

    // The node attribute of a model ("NodeAttribute" class), or null.
    const FbxObject* GetNodeAttribute(const FbxObject& model) const;
    // Models in file order.
    std::vector<const FbxObject*> GetModels() const;

private:
    void ReadHeader(const FbxDocument& document);
    void ReadObjects(const FbxElement& objects);
    void ReadDefinitions(const FbxElement& definitions);
    void ReadConnections(const FbxElement& connections);
    bool CheckMaterialLayers(std::string& reason) const;
    std::vector<const FbxObject*> Linked(const std::map<std::int64_t, std::vector<std::int64_t>>& links,
        std::int64_t id, const std::string& className) const;

    FbxFileFormat m_Format = FbxFileFormat::Ascii;
    int m_Version = 0;
    std::uint64_t m_StatedArrayBytes = 0;
    FbxTimeStamp m_CreationTimeStamp;
    std::vector<FbxProperty> m_GlobalSettings;
    // Template properties by class name and template name ("NodeAttribute/FbxLight").
    std::map<std::string, std::vector<FbxProperty>> m_Templates;
    std::vector<FbxObject> m_Objects;
    std::vector<FbxConnection> m_Connections;
    std::map<std::int64_t, std::size_t> m_ById;
    std::map<std::int64_t, std::vector<std::int64_t>> m_BySource;
    std::map<std::int64_t, std::vector<std::int64_t>> m_ByDestination;
    // Older text files link objects by their full names ("Model::Hips").
    std::map<std::string, std::int64_t> m_ByFullName;
};

} // namespace velk::platform::fbx
