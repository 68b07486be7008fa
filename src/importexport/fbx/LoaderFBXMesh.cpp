/*
 * Turns the triangle meshes of an FBX node into scene meshes under one transform. ImportMesh makes
 * the transform and runs ImportMeshAttribute on the node's meshes; that method merges corners into
 * vertices, brings normals, UVs, colours and skin weights to one entry per vertex, and hangs the
 * result on the transform. CollectDiffuseColors has to run before the vertex loop, which reads
 * m_DiffuseColors, and ImportSkin answers per control point, not per vertex. Materials and skin
 * poses are only noted, in m_MeshLinks and m_Pending, to be joined to the mesh later.
 */
#include "importexport/fbx/LoaderFBX.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "maths/Matrix4x4.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"

#include <QString>

#include <cstdint>

namespace velk::importexport {

namespace fbx = platform::fbx;
using command::gLogger;
using command::Logger;

namespace {

// The corner's entry in a per-corner index list, 0 when the mesh has no such list.
int CornerIndex(const std::vector<int>& indices, std::size_t corner)
{
    return corner < indices.size() ? indices[corner] : 0;
}

} // namespace

// Returns null when no mesh of the node could be imported; otherwise the caller gets the transform
// with one child per mesh that succeeded. One failed mesh does not undo the others.
scene::Transform* LoaderFBX::ImportMesh(const fbx::FbxNode& node)
{
    if (node.hidden) {
        common::PrintMessage(3, "Object %s should be flagged as hidden.\n", node.name.c_str());
    }
    scene::Transform* transform = ImportTransform(node);
    transform->SetName(node.name + "Transform");
    bool imported = false;
    for (const fbx::FbxMesh& mesh : node.meshes) {
        // The call stands left of the ||: the other way round, the first success would
        // short-circuit the expression and the remaining meshes would not be loaded.
        imported = ImportMeshAttribute(node, mesh, *transform) || imported;
    }
    if (!imported) {
        // ImportMeshAttribute adds its child and its m_MeshLinks entry just before it returns
        // true, so when nothing was imported no link points into this transform.
        delete transform;
        return nullptr;
    }
    return transform;
}

// False means nothing was added to the transform: the import was cancelled, the mesh has no
// triangles, or Advance answered false. The lists are built in locals and reach a scene mesh only
// at the end, so the early returns have no half-made mesh to free.
bool LoaderFBX::ImportMeshAttribute(const fbx::FbxNode& node, const fbx::FbxMesh& mesh, scene::Transform& transform)
{
    if (m_Cancelled) {
        return false;
    }
    const int triangles = mesh.GetPolygonCount();
    // Reported before the triangle test, so that a mesh made only of points or lines still tells
    // the user what was left out.
    if (mesh.skippedFaces > 0) {
        gLogger.Report(QStringLiteral("Mesh %1 has %2 faces that are not triangles (points or lines).")
                           .arg(QString::fromStdString(node.name))
                           .arg(mesh.skippedFaces),
            QStringLiteral("They were left out of the import."), Logger::Warning);
    }
    if (triangles == 0) {
        common::PrintMessage(3, "A mesh should have at least one triangle. None for %s\n", node.name.c_str());
        return false;
    }
    gLogger.WriteLogLine(
        QStringLiteral("Loading mesh %1 with %2 triangles.").arg(QString::fromStdString(node.name)).arg(triangles),
        Logger::Log);
    // The corners and the vertices are counted as they are done, in blocks, so the loops stay tight.
    constexpr std::size_t kBlock = 4096;
    const std::string building = node.name;
    const bool hasNormals = !mesh.normalIndices.empty();
    const bool hasUVs = !mesh.uvIndices.empty();
    const bool hasMaterial = mesh.material >= 0;
    if (!hasNormals) {
        common::PrintMessage(3, "WARNING, Could not generate normals from vertex.\n");
    }
    CollectDiffuseColors(node);

    // Corners on the same control point with the same UV are one vertex, numbered in order of first use; the
    // first such corner's normal stands for all of them.
    struct Vertex {
        int controlPoint;
        int uv;
        int normal;
    };
    std::vector<Vertex> vertices;
    // The vertices of each control point, chained: a control point has one per distinct UV, rarely more than four.
    std::vector<int> firstOfPoint(mesh.controlPoints.size(), -1);
    // Runs parallel to vertices: nextOfPoint[n] is the next older vertex on the control point of
    // vertex n, or -1 at the end of the chain.
    std::vector<int> nextOfPoint;
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.polygonVertices.size());
    for (std::size_t corner = 0; corner < mesh.polygonVertices.size(); ++corner) {
        // True at corners 4095, 8191 and so on, so progress is counted and a stop is noticed once
        // per 4096 corners.
        if (corner % kBlock == kBlock - 1 && !Advance(kBlock, building)) {
            return false;
        }
        const int controlPoint = mesh.polygonVertices[corner];
        // Without a UV list the index is 0 at each corner, so a control point then yields a single
        // vertex.
        const int uv = CornerIndex(mesh.uvIndices, corner);
        int number = firstOfPoint[static_cast<std::size_t>(controlPoint)];
        // Say control point 5 comes with UVs 10, 11 and 10 again, in an otherwise empty list. The
        // first two corners make vertices 0 and 1, with firstOfPoint[5] = 1 and nextOfPoint[1] =
        // 0. The third starts at 1, finds UV 11, steps to 0, finds UV 10 and reuses vertex 0.
        while (number >= 0 && vertices[static_cast<std::size_t>(number)].uv != uv) {
            number = nextOfPoint[static_cast<std::size_t>(number)];
        }
        if (number < 0) {
            number = static_cast<int>(vertices.size());
            vertices.push_back({ controlPoint, uv, CornerIndex(mesh.normalIndices, corner) });
            // The old head of the chain is saved here before the next line overwrites it with the
            // new vertex; swapped, the vertex would link to itself and the search could loop
            // forever.
            nextOfPoint.push_back(firstOfPoint[static_cast<std::size_t>(controlPoint)]);
            firstOfPoint[static_cast<std::size_t>(controlPoint)] = number;
        }
        indices.push_back(static_cast<std::uint32_t>(number));
    }
    // Hands over the number of corners that made no vertex of their own: 36 corners sharing 24
    // vertices give 12. A corner adds at most one vertex, so the unsigned difference cannot wrap.
    Unplan(mesh.polygonVertices.size() - vertices.size());

    std::vector<std::size_t> deltaPoses;
    // Empty when the mesh has no skin, which leaves the mesh's weight list empty too; otherwise
    // one record per control point.
    const std::vector<scene::Mesh::WeightsInfos> records = ImportSkin(mesh, deltaPoses);

    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<float> colours;
    std::vector<scene::Mesh::WeightsInfos> weights;
    positions.reserve(vertices.size() * 4);
    normals.reserve(vertices.size() * 4);
    uvs.reserve(vertices.size() * 4);
    colours.reserve(vertices.size() * 4);
    // A record copies two lists each time the vector grows: room for every vertex is made once.
    weights.reserve(records.empty() ? 0 : vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        if (v % kBlock == kBlock - 1 && !Advance(kBlock, building)) {
            return false;
        }
        const Vertex& vertex = vertices[v];
        const fbx::Double3& p = mesh.controlPoints[static_cast<std::size_t>(vertex.controlPoint)];
        // The four float lists each grow by four values per vertex, so vertex v starts at 4 * v in
        // them. The branches without data push fillers to keep that stride.
        positions.insert(positions.end(),
            { static_cast<float>(p[0] * m_UnitScale), static_cast<float>(p[1] * m_UnitScale),
                static_cast<float>(p[2] * m_UnitScale), 1.0f });
        if (hasNormals) {
            const fbx::Double3& n = mesh.normals[static_cast<std::size_t>(vertex.normal)];
            normals.insert(
                normals.end(), { static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]), 1.0f });
        } else {
            normals.insert(normals.end(), { 0.0f, 0.0f, 0.0f, 0.0f });
        }
        if (hasUVs) {
            const std::array<double, 2>& uv = mesh.uvs[static_cast<std::size_t>(vertex.uv)];
            uvs.insert(uvs.end(), { static_cast<float>(uv[0]), static_cast<float>(uv[1]), 0.0f, 0.0f });
        } else {
            uvs.insert(uvs.end(), { 0.0f, 0.0f, 0.0f, 0.0f });
        }
        // Material m of the node owns the floats 4 * m to 4 * m + 3. Material 1 starts at 4 and
        // needs index 7, so the list must hold at least 8 values; if it is shorter, the vertex
        // turns white.
        const std::size_t i = hasMaterial ? 4 * static_cast<std::size_t>(mesh.material) : 0;
        if (hasMaterial && i + 3 < m_DiffuseColors.size()) {
            colours.insert(colours.end(), m_DiffuseColors.begin() + static_cast<std::ptrdiff_t>(i),
                m_DiffuseColors.begin() + static_cast<std::ptrdiff_t>(i + 4));
        } else {
            if (hasMaterial) {
                common::PrintMessage(3, "We have a problem in the materials index: idx=%d, diffuse size=%d\n",
                    static_cast<int>(i), static_cast<int>(m_DiffuseColors.size()));
            }
            colours.insert(colours.end(), { 1.0f, 1.0f, 1.0f, 1.0f });
        }
        if (!records.empty()) {
            // Vertices split from one control point by their UVs get the same record, so both
            // sides of a UV seam move together.
            weights.push_back(records[static_cast<std::size_t>(vertex.controlPoint)]);
        }
    }

    if (!hasNormals) {
        // One line for the mesh: a line per vertex made a log as large as the file.
        gLogger.WriteLogLine(QStringLiteral("WARNING: model has no normals: mesh %1, %2 vertices without one.")
                                 .arg(QString::fromStdString(node.name))
                                 .arg(vertices.size()),
            Logger::Log);
    }

    MaterialRef material;
    const bool nodeHasMaterials = !node.materials.empty();
    if (hasMaterial && nodeHasMaterials
        && (mesh.materialMapping == fbx::MappingMode::AllSame || mesh.materialMapping == fbx::MappingMode::ByPolygon)) {
        // The mesh's number is a place in the node's material list, which in turn holds the place
        // in the scene's list: with node.materials = { 7, 2 }, material 1 means scene material 2.
        // If either step is out of range, the default material is used.
        const std::size_t position = static_cast<std::size_t>(mesh.material);
        const int sceneIndex = position < node.materials.size() ? node.materials[position] : -1;
        const fbx::FbxSurfaceMaterial* fbxMaterial
            = sceneIndex >= 0 && static_cast<std::size_t>(sceneIndex) < m_Scene->materials.size()
            ? &m_Scene->materials[static_cast<std::size_t>(sceneIndex)]
            : nullptr;
        material = fbxMaterial != nullptr ? ImportMaterial(fbxMaterial->name, node, fbxMaterial)
                                          : ImportMaterial(kDefaultMaterialName, node, nullptr);
    } else if (hasMaterial && nodeHasMaterials) {
        common::PrintMessage(3, "Mapping mode not supported yet.\n");
        gLogger.Report(QStringLiteral("Mapping mode not supported yet."),
            QStringLiteral("Change material mapping mode."), Logger::Warning);
        material = ImportMaterial(kDefaultMaterialName, node, nullptr);
    } else {
        common::PrintMessage(3, "No material for node %s\n", node.name.c_str());
        material = ImportMaterial(kDefaultMaterialName, node, nullptr);
    }

    // The lists are handed over, not copied: a character's mesh holds megabytes of them. The material and the
    // skins' poses are named once they are in the scene (Commit).
    auto* result = new scene::Mesh(node.name);
    result->GetPositions().swap(positions);
    result->GetNormals().swap(normals);
    result->GetColors().swap(colours);
    result->GetFacesIndices().swap(indices);
    result->GetUVs().swap(uvs);
    result->GetWeightsInfos().swap(weights);
    transform.AddChild(result);
    // The link holds a bare pointer, so the mesh has to stay alive until the link has been used.
    m_MeshLinks.push_back({ result, material, std::move(deltaPoses) });
    return true;
}

void LoaderFBX::CollectDiffuseColors(const fbx::FbxNode& node)
{
    m_DiffuseColors.clear();
    for (const int index : node.materials) {
        // An index outside the scene's list still adds its four values, 0, 0, 0, 1, because
        // skipping it would shift the colours of the materials after it.
        const fbx::FbxSurfaceMaterial* material
            = index >= 0 && static_cast<std::size_t>(index) < m_Scene->materials.size()
            ? &m_Scene->materials[static_cast<std::size_t>(index)]
            : nullptr;
        const fbx::Double3* colour = material != nullptr ? material->FindProperty("DiffuseColor") : nullptr;
        const fbx::Double3* factor = material != nullptr ? material->FindProperty("DiffuseFactor") : nullptr;
        // Without a colour FBX reads black; without a factor the colour is taken whole.
        for (int c = 0; c < 3; ++c) {
            m_DiffuseColors.push_back(colour != nullptr ? static_cast<float>((*colour)[c]) : 0.0f);
        }
        m_DiffuseColors.push_back(factor != nullptr ? static_cast<float>((*factor)[0]) : 1.0f);
    }
}

// Gives one record per control point, each with exactly four weights and joints, or an empty list
// for a mesh without skins. For each skin it also queues a pose node in m_Pending and adds that
// node's place to deltaPoses.
std::vector<scene::Mesh::WeightsInfos> LoaderFBX::ImportSkin(
    const fbx::FbxMesh& mesh, std::vector<std::size_t>& deltaPoses)
{
    std::vector<scene::Mesh::WeightsInfos> records;
    if (mesh.skins.empty()) {
        return records;
    }
    records.resize(mesh.controlPoints.size());
    // Every record ends with four weights: its lists are made that size at once rather than grown three times.
    for (scene::Mesh::WeightsInfos& record : records) {
        record.weights.reserve(4);
        record.boneIndices.reserve(4);
    }
    for (const fbx::FbxSkin& skin : mesh.skins) {
        std::vector<maths::Matrix4x4> froms;
        std::vector<std::string> names;
        for (const fbx::FbxCluster& cluster : skin.clusters) {
            if (cluster.link.empty()) {
                continue;
            }
            // The joint index is the cluster's place in "JointNames": a skipped cluster shifts no one.
            const int joint = static_cast<int>(names.size());
            for (std::size_t j = 0; j < cluster.controlPoints.size() && j < cluster.weights.size(); ++j) {
                const float weight = static_cast<float>(cluster.weights[j]);
                const int point = cluster.controlPoints[j];
                // A zero weight is dropped so that it does not take one of the four places; a
                // point outside the mesh has no record to go to.
                if (weight == 0.0f || point < 0 || static_cast<std::size_t>(point) >= records.size()) {
                    continue;
                }
                scene::Mesh::WeightsInfos& record = records[static_cast<std::size_t>(point)];
                if (record.vertexID == 0) {
                    record.vertexID = point;
                }
                AddSkinWeight(record, weight, joint);
            }
            const fbx::AMatrix& bind = cluster.bindOffset;
            const std::array<double, 3> scale = bind.GetS();
            const fbx::AMatrix placement = bind.Inverse();
            const std::array<double, 4> q = placement.GetQ();
            const std::array<double, 3> t = placement.GetT();
            // Rotation and translation come from the inverted bind offset, the scale from the
            // offset itself. Only the translation is a length, so only it takes the unit scale, as
            // the positions do.
            froms.emplace_back(maths::Real3(t[0] * m_UnitScale, t[1] * m_UnitScale, t[2] * m_UnitScale),
                maths::Quaternion(q[0], q[1], q[2], q[3]), maths::Real3(scale[0], scale[1], scale[2]));
            names.push_back(cluster.link);
        }
        // Taken before the push_back below, so it is the place the pose is about to get. It stays
        // right only while earlier entries of m_Pending are neither removed nor reordered.
        deltaPoses.push_back(m_Pending.size());
        PendingNode pose;
        pose.name = "DeltaFromBind";
        pose.froms = std::move(froms);
        pose.jointNames = std::move(names);
        m_Pending.push_back(std::move(pose));
    }
    for (scene::Mesh::WeightsInfos& record : records) {
        // Weights and joints are pushed in pairs, so the length of one list stands for both. The
        // filler is joint 0 with weight 0.
        while (record.boneIndices.size() < 4) {
            record.weights.push_back(0.0f);
            record.boneIndices.push_back(0.0f);
        }
    }
    return records;
}

void LoaderFBX::AddSkinWeight(scene::Mesh::WeightsInfos& record, float weight, int joint)
{
    if (record.weights.size() < 4) {
        record.weights.push_back(weight);
        record.boneIndices.push_back(static_cast<float>(joint));
        return;
    }
    int smallest = -1;
    for (int i = 0; i < 4; ++i) {
        if (record.weights[i] < weight && (smallest < 0 || record.weights[i] < record.weights[smallest])) {
            smallest = i;
        }
    }
    if (smallest >= 0) {
        record.weights[smallest] = weight;
        record.boneIndices[smallest] = static_cast<float>(joint);
    }
}

} // namespace velk::importexport
