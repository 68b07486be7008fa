#include "importexport/SceneFile.h"

#include "scenegraph/SceneGraph.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <utility>

namespace velk::importexport {

namespace {

constexpr int kLengthPrefixSize = 4;
// zlib never expands data by more than about 1032 to 1: a larger stated length is a damaged or hostile file,
// and believing it would make qUncompress reserve up to 2 GiB before it reads a byte.
constexpr quint64 kMaxInflationRatio = 1032;
constexpr quint64 kInflationSlack = 1024;

quint32 StatedLength(const QByteArray& block)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.constData());
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

} // namespace

bool SceneFile::Read(const std::string& path)
{
    m_Document = QJsonDocument();
    m_Problem.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail("the file cannot be read (" + file.errorString().toStdString() + ")");
    }
    const QByteArray block = file.readAll();
    file.close();
    return ReadBytes(block);
}

bool SceneFile::ReadBytes(const QByteArray& block)
{
    m_Document = QJsonDocument();
    m_Problem.clear();
    std::string problem;
    const QByteArray text = Uncompress(block, problem);
    if (text.isEmpty()) {
        return Fail(problem);
    }
    QJsonParseError error;
    m_Document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        return Fail("its scene text is not valid JSON (" + error.errorString().toStdString() + " at byte "
            + std::to_string(error.offset) + ")");
    }
    if (!m_Document.isObject()) {
        return Fail("its scene text is not a JSON object");
    }
    return true;
}

bool SceneFile::CheckDocument()
{
    const QJsonObject root = m_Document.object();
    // The reader refuses the same documents with the same words, after the scene has been replaced.
    if (root.value(QStringLiteral("Quenvar version")).toArray().isEmpty()) {
        return Fail("File version is way too old.");
    }
    const QJsonValue nodes = root.value(QStringLiteral("Nodes"));
    if (!nodes.isArray()) {
        return Fail("the document has no Nodes list");
    }
    if (nodes.toArray().isEmpty()) {
        return Fail("the document holds no node");
    }
    return true;
}

std::vector<std::string> SceneFile::Load(bool replaceScene) const
{
    return scenegraph::SceneGraph::GetInstance()->FromJsonDocument(m_Document, replaceScene);
}

QByteArray SceneFile::Compress(const QByteArray& text)
{
    return qCompress(text);
}

QByteArray SceneFile::Uncompress(const QByteArray& block, std::string& problem)
{
    if (block.isEmpty()) {
        problem = "the file is empty";
        return QByteArray();
    }
    if (block.size() <= kLengthPrefixSize) {
        problem = "the file is too short to hold a scene";
        return QByteArray();
    }
    const quint64 stated = StatedLength(block);
    const quint64 compressed = quint64(block.size() - kLengthPrefixSize);
    if (stated == 0 || stated > compressed * kMaxInflationRatio + kInflationSlack) {
        problem = "its compressed data is damaged (the stated length is impossible)";
        return QByteArray();
    }
    QByteArray text = qUncompress(block);
    if (text.isEmpty()) {
        problem = "its compressed data is damaged or cut short";
    }
    return text;
}

bool SceneFile::Fail(std::string problem)
{
    m_Problem = std::move(problem);
    return false;
}

} // namespace velk::importexport
