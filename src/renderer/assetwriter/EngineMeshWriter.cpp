/*
 * Turns a mesh into the bytes of an engine mesh file and saves them. Fields sent with << use
 * QDataStream's default big-endian order, while the arrays are raw little-endian words, so a
 * reader has to switch between the two. The order of the writes is the file's layout.
 */
#include "renderer/assetwriter/EngineMeshWriter.h"

#include <QDataStream>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace velk::renderer {

namespace {

template <class T> void WriteRawLittleEndian(QDataStream& stream, const std::vector<T>& values)
{
    static_assert(sizeof(T) == 4);
    for (T value : values) {
        std::uint32_t word = 0;
        // Copying the bits lets floats and integers share one path without converting their
        // values.
        std::memcpy(&word, &value, 4);
        const std::uint32_t little = qToLittleEndian(word);
        stream.writeRawData(reinterpret_cast<const char*>(&little), 4);
    }
}

} // namespace

QByteArray EngineMeshBytes(const EngineMeshData& mesh)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << QStringLiteral("QnvrBinFile ");
    stream << mesh.version;
    // These count array elements, not bytes: 9 positions take 36 bytes.
    stream << static_cast<qint64>(mesh.positions.size()) << static_cast<qint64>(mesh.indices.size())
           << static_cast<qint64>(mesh.normals.size()) << static_cast<qint64>(mesh.colors.size())
           << static_cast<qint64>(mesh.uvs.size());
    WriteRawLittleEndian(stream, mesh.positions);
    WriteRawLittleEndian(stream, mesh.indices);
    WriteRawLittleEndian(stream, mesh.normals);
    WriteRawLittleEndian(stream, mesh.colors);
    WriteRawLittleEndian(stream, mesh.uvs);
    stream << QString::fromStdString(mesh.materialName);
    for (double c : mesh.diffuse)
        stream << c;
    // At version 1.0 exactly, the data ends after the diffuse colour.
    if (mesh.version > 1.0)
        for (double b : mesh.bounds)
            stream << b;
    return bytes;
}

bool WriteEngineMeshFile(const QString& path, const EngineMeshData& mesh, QString* error)
{
    QFile file(path);
    const QByteArray bytes = EngineMeshBytes(mesh);
    // A partial write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace velk::renderer
