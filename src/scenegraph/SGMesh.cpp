/*
 * Seeds a node's inputs with the geometry, skin weights and strings of a model mesh, which the
 * node then owns. The inputs are filled once, at construction, and evaluation never copies them
 * back into the model. Process only hands the parent transform on.
 */
#include "scenegraph/SGMesh.h"

#include "common/Profiler.h"
#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"

#include <vector>

namespace velk::scenegraph {

SGMesh::SGMesh(scene::Mesh* mesh)
    : SGBaseNode(scene::NodeTypes::Mesh, mesh->GetName(), false)
    , m_Mesh(mesh)
{
    // Through the const reference only const getters can be called while the attributes are
    // filled.
    const scene::Mesh& model = *mesh;
    AddAttribute<std::vector<float>>("Positions", AttributeKind::Input, model.GetPositions());
    AddAttribute<std::vector<unsigned int>>("FacesIndices", AttributeKind::Input,
        std::vector<unsigned int>(model.GetFacesIndices().begin(), model.GetFacesIndices().end()));
    AddAttribute<std::vector<float>>("Normals", AttributeKind::Input, model.GetNormals());
    AddAttribute<std::vector<float>>("Colors", AttributeKind::Input, model.GetColors());
    AddAttribute<std::vector<float>>("UVs", AttributeKind::Input, model.GetUVs());
    // A node reference connected by the importer; the model's material name plays no part.
    AddAttribute<std::string>("Material", AttributeKind::Input, std::string());
    // The delta pose starts empty and IsAnimated starts false; neither is taken from the model.
    AddAttribute<std::vector<maths::Matrix4x4>>("DeltaPose", AttributeKind::Input, std::vector<maths::Matrix4x4>());
    AddAttribute<std::vector<scene::Mesh::WeightsInfos>>("WeightsInfos", AttributeKind::Input, model.GetWeightsInfos());
    AddAttribute<std::vector<std::string>>("Strings", AttributeKind::Input, model.GetStrings());
    AddAttribute<bool>("IsAnimated", AttributeKind::Input, false);
}

SGMesh::~SGMesh() = default;

bool SGMesh::Process()
{
    // The profiler is a local object, so it lives until the function returns and spans the copy
    // below.
    common::Profiler profiler("velk::scenegraph::SGMesh::Process");
    CopyParentTransform();
    return true;
}

} // namespace velk::scenegraph
