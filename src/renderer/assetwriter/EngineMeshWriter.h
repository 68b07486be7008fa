#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::renderer {

// One engine mesh as the engine binary mesh file holds it: 4 floats per vertex for every vertex array, 3
// indices per triangle, the material's name and diffuse colour, and (from version 2) a bounding sphere.
struct EngineMeshData {
    double version = 2.0;
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
    std::vector<float> normals;
    std::vector<float> colors;
    std::vector<float> uvs;
    std::string materialName;
    std::array<double, 4> diffuse { 1.0, 1.0, 1.0, 1.0 };
    std::array<double, 4> bounds { 0.0, 0.0, 0.0, 0.0 }; // centre x, y, z, radius
};

// The file's bytes: a big-endian Qt data stream whose vertex and index blocks are raw little-endian words.
QByteArray EngineMeshBytes(const EngineMeshData& mesh);
// Writes the file; false with a reason in `error` when it cannot be written.
bool WriteEngineMeshFile(const QString& path, const EngineMeshData& mesh, QString* error = nullptr);

} // namespace velk::renderer
