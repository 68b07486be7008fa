/*
 * Reads a mesh, its material and its bounding sphere from a binary file, and makes ovra meshes
 * from scene meshes. ReadEngineMeshFile checks the magic string and the block counts, reads into
 * local arrays, and changes the caller's mesh, bounds and material list only once all reads have
 * succeeded. CreateEngineMesh copies a scene mesh's arrays into a new ovra mesh and returns its
 * id.
 */
#include "renderer/EngineMeshFile.h"

#include "common/PrintMessage.h"
#include "maths/Sphere.h"
#include "ovra/ovra.h"
#include "renderer/RendererState.h"
#include "scene/Material.h"
#include "scene/Mesh.h"

#include <QDataStream>
#include <QFile>

#include <cstdint>
#include <iostream>

namespace velk::renderer {

namespace {

// T must be 4 bytes wide, and count × 4 must fit an int, which the caller checks first. Raw reads
// do not convert byte order as the stream's >> does.
template <class T> bool ReadBlock(QDataStream& in, std::vector<T>& values, qint64 count)
{
    values.resize(static_cast<std::size_t>(count));
    const qint64 bytes = count * 4;
    return bytes == 0 || in.readRawData(reinterpret_cast<char*>(values.data()), static_cast<int>(bytes)) == bytes;
}

// For 3 vertices 12 floats are needed, so an array of 9 gives null.
float* DataOrNull(std::vector<float>& values, std::size_t needed)
{
    return values.empty() || values.size() < needed ? nullptr : values.data();
}

} // namespace

BoneMeshes::~BoneMeshes()
{
    std::cout << "BoneMeshes destroyed" << std::endl;
}

bool ReadEngineMeshFile(
    std::string path, scene::Mesh& mesh, maths::Sphere& bounds, std::vector<scene::Material*>& materials)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        common::PrintMessage(2, "Could not open file in read binary from %s\n", path.c_str());
        return false;
    }
    QDataStream in(&file);
    QString magic;
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != QLatin1String("QnvrBinFile ")) {
        common::PrintMessage(2, "This isn't a valid application file. (%s)\n", path.c_str());
        return false;
    }
    double version = 0.0;
    // Numbers of 4-byte values, not of vertices or faces, in the order positions, indices,
    // normals, colours, UVs.
    qint64 counts[5] = { 0, 0, 0, 0, 0 };
    in >> version >> counts[0] >> counts[1] >> counts[2] >> counts[3] >> counts[4];
    // The counts come from the file: each block must fit in what is left of it before anything is allocated.
    qint64 remaining = file.size() - file.pos();
    bool fits = in.status() == QDataStream::Ok;
    for (qint64 count : counts) {
        // Dividing what is left, rather than multiplying the count first, keeps a huge count from
        // overflowing: with 100 bytes left 25 passes and 26 fails. Each accepted block is
        // subtracted, so the five must fit together.
        fits = fits && count >= 0 && count <= remaining / 4 && count * 4 <= INT32_MAX;
        if (fits)
            remaining -= count * 4;
    }
    std::vector<float> positions, normals, colors, uvs;
    std::vector<std::uint32_t> indices;
    // A failed count check stops the chain before the first resize; the order of the calls is the
    // order of the blocks in the file.
    fits = fits && ReadBlock(in, positions, counts[0]) && ReadBlock(in, indices, counts[1])
        && ReadBlock(in, normals, counts[2]) && ReadBlock(in, colors, counts[3]) && ReadBlock(in, uvs, counts[4]);
    QString materialName;
    double diffuse[4] = { 0.0, 0.0, 0.0, 0.0 };
    double sphere[4] = { 0.0, 0.0, 0.0, 0.0 };
    if (fits) {
        in >> materialName >> diffuse[0] >> diffuse[1] >> diffuse[2] >> diffuse[3];
        if (version > 1.0)
            in >> sphere[0] >> sphere[1] >> sphere[2] >> sphere[3];
        fits = in.status() == QDataStream::Ok;
    }
    if (!fits) {
        common::PrintMessage(2, "The mesh file %s is cut short or its counts do not fit its length.\n", path.c_str());
        return false;
    }

    // Created only after the last failure return, so a rejected file leaves no material behind.
    // The list receives the raw pointer, and nothing here deletes it.
    auto* material = new scene::Material(materialName.toStdString());
    material->SetDiffuse(scene::Color(static_cast<float>(diffuse[0]), static_cast<float>(diffuse[1]),
        static_cast<float>(diffuse[2]), static_cast<float>(diffuse[3])));
    materials.push_back(material);
    // Files of version 1.0 or lower carry no sphere, and the caller's bounds stay unchanged.
    if (version > 1.0)
        bounds = maths::Sphere(maths::Real3(sphere[0], sphere[1], sphere[2]), static_cast<float>(sphere[3]));
    mesh.SetPositions(positions);
    mesh.SetFacesIndices(indices);
    mesh.SetNormals(normals);
    mesh.SetColors(colors);
    mesh.SetUVs(uvs);
    return true;
}

int CreateEngineMesh(const scene::Mesh& mesh)
{
    // ovra reads 4 floats per vertex from every array it is given: a shorter one is left out.
    std::vector<float> positions = mesh.GetPositions(), normals = mesh.GetNormals(), colors = mesh.GetColors(),
                       uvs = mesh.GetUVs();
    std::vector<std::uint32_t> indices = mesh.GetFacesIndices();
    const std::size_t vertices = positions.size() / 4;
    const int id = ovra::mesh_create(vertices, indices.size() / 3);
    // An id of zero or less goes back to the caller as it is, with no data uploaded.
    if (id <= 0)
        return id;
    ovra::mesh_set_vertices_attribs(id, DataOrNull(positions, vertices * 4), DataOrNull(normals, vertices * 4),
        DataOrNull(colors, vertices * 4), DataOrNull(uvs, vertices * 4));
    ovra::mesh_set_faces_indices(id, indices.empty() ? nullptr : indices.data());
    return id;
}

} // namespace velk::renderer
