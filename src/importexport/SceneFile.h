#pragma once

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velk::common {
class ByteBuffer;
}

namespace velk::scenegraph {
class SGJsonTextReader;
}

namespace velk::importexport {

// The scene file's container and its document before the scene sees it. The container is the compact text of
// the scene document compressed as qCompress writes it: the text's length as a 4-byte big-endian integer, then
// a zlib stream. A file is read, uncompressed and parsed before anything touches the open scene, so a damaged
// file can be refused while that scene is still whole.
class SceneFile {
public:
    // The longest text Qt's parser and a QByteArray take in. A longer one, up to the 4 GiB the container's length
    // can state, is read by the compiled parser alone.
    static constexpr std::size_t kLargestQtText = std::size_t(std::numeric_limits<int>::max()) - 64;

    explicit SceneFile(std::size_t largestQtText = kLargestQtText);
    ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    // Reads, uncompresses and parses the file; false, with Problem() set, when a step fails or the top level
    // is not an object.
    bool Read(const std::string& path);
    // The same for a file's content already in memory.
    bool ReadBytes(const QByteArray& block);
    // What a scene document needs besides being an object: a non-empty "Quenvar version" and a non-empty
    // "Nodes" list. False, with Problem() set, when one is missing.
    bool CheckDocument();
    // Builds the document into the scene graph; the uuids of the created nodes, empty when none was built.
    std::vector<std::string> Load(bool replaceScene) const;
    // Lets go of the text and its parsed tree, as large as the scene they build together: once Load has built
    // the scene, what follows an open need not find them in memory. Load then builds nothing.
    void Release();
    // Whether Load(true) is sure to build a node, whatever the scene holds (SceneGraph::OpenSurelyBuildsANode).
    bool OpenSurelyBuildsANode() const;

    // The document as Qt's tree, built on request.
    QJsonDocument Document() const;
    // Why the last Read or CheckDocument failed, as a sentence fragment for the user.
    const std::string& Problem() const { return m_Problem; }

    // The container of a document's text: one zlib stream, compressed in blocks on several threads when the
    // text is large (SceneFileCompressor).
    static QByteArray Compress(const QByteArray& text);
    // Empty, with `problem` set, when the block is not a whole container or its text is longer than
    // kLargestQtText.
    static QByteArray Uncompress(const QByteArray& block, std::string& problem);

private:
    // The container's text, however long; empty, with `problem` set, when the block is not a whole container.
    static common::ByteBuffer InflateText(const QByteArray& block, std::string& problem);
    bool Fail(std::string problem);

    // A document is parsed by the compiled parser; one only Qt's parser accepts is kept as Qt's tree instead.
    std::unique_ptr<scenegraph::SGJsonTextReader> m_Parsed;
    QJsonDocument m_QtDocument;
    std::string m_Problem;
    std::size_t m_LargestQtText;
};

} // namespace velk::importexport
