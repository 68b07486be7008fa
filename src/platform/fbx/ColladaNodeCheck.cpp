#include "platform/fbx/ColladaNodeCheck.h"

#include "platform/fbx/FbxObjectList.h"
#include "platform/fbx/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velk::platform::fbx {

// A namespace of its own inside the unnamed one: the library is built in unity files, where the helpers of
// other sources share this one's unnamed namespace.
namespace {
namespace collada {

constexpr int kMaxDepth = FbxObjectList::kMaxModelDepth;
constexpr std::uint64_t kMaxInstances = FbxObjectList::kMaxModelPaths;
// Other elements are read by recursion too (animations inside animations): any element nests no deeper than a
// chain of nodes at the limit and the document's own levels around it.
constexpr std::size_t kMaxElementDepth = kMaxDepth + 100;
// Names longer than this are no name we look for; the rest of them is read past, not kept.
constexpr std::size_t kLongestName = 16;

// The file's bytes in blocks, so that a file of any size is measured in a small, fixed buffer.
class ByteSource {
public:
    explicit ByteSource(std::istream& stream)
        : m_Stream(stream)
        , m_Buffer(1 << 16)
    {
    }

    int Get()
    {
        if (m_Next == m_End && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(m_Buffer[m_Next++]);
    }

    int Peek()
    {
        if (m_Next == m_End && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(m_Buffer[m_Next]);
    }

    // Reads past the next occurrence of `text` (or to the end).
    void SkipPast(const char* text)
    {
        const std::size_t length = std::strlen(text);
        std::string last;
        for (int c = Get(); c != -1; c = Get()) {
            last.push_back(static_cast<char>(c));
            if (last.size() > length) {
                last.erase(0, 1);
            }
            if (last == text) {
                return;
            }
        }
    }

    // Takes `text` when the bytes ahead start with it; otherwise takes what matched of it, which no caller
    // needs back.
    bool Take(const char* text)
    {
        for (const char* at = text; *at != '\0'; ++at) {
            if (Peek() != static_cast<unsigned char>(*at)) {
                return false;
            }
            Get();
        }
        return true;
    }

private:
    bool Fill()
    {
        m_Stream.read(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
        m_Next = 0;
        m_End = static_cast<std::size_t>(m_Stream.gcount());
        return m_End > 0;
    }

    std::istream& m_Stream;
    std::vector<char> m_Buffer;
    std::size_t m_Next = 0;
    std::size_t m_End = 0;
};

bool IsSpaceChar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNode(const std::string& lowerName)
{
    return lowerName == "node" || lowerName == "visual_scene";
}

bool IsArray(const std::string& lowerName)
{
    return lowerName == "float_array" || lowerName == "int_array" || lowerName == "name_array"
        || lowerName == "idref_array" || lowerName == "bool_array";
}

// A count attribute's value, saturated far above any real array; an unreadable one is none (-1).
std::int64_t CountValue(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && IsSpaceChar(text[at])) {
        ++at;
    }
    if (at == text.size() || text[at] < '0' || text[at] > '9') {
        return -1;
    }
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), std::int64_t(1) << 50);
    }
    return value;
}

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return text;
}

struct StartTag {
    std::string name; // lower case, cut at kLongestName + 1 characters
    std::string id;
    std::string nodeName;
    std::string url;
    // An array's or an accessor's: its count, an accessor's source, stride and offset, as written.
    std::string count;
    std::string source;
    std::string stride;
    std::string offset;
    unsigned seen = 0; // which of the attributes were given
    bool empty = false;
};

struct SceneNode {
    int parent = -1;
    // A visual scene: the reader makes it the root node, which an instance may name too, but it adds no depth.
    bool scene = false;
    std::string id;
    std::string name;
};

// Reads the XML's markup: which node each node and node instance sits in. Comments, processing instructions,
// character data and declarations are read past as the XML reader reads past them, so that no element hidden
// in them counts and none outside them is missed.
class NodeReader {
public:
    explicit NodeReader(std::istream& stream)
        : m_Source(stream)
    {
    }

    bool Read(std::string& reason)
    {
        for (int c = m_Source.Get(); c != -1; c = m_Source.Get()) {
            if (c != '<') {
                continue;
            }
            if (m_Source.Take("/")) {
                m_Source.SkipPast(">");
                Close();
            } else if (m_Source.Take("?")) {
                m_Source.SkipPast("?>");
            } else if (m_Source.Take("!")) {
                SkipDeclaration();
            } else if (!Open(ReadStartTag(), reason)) {
                return false;
            }
        }
        return true;
    }

    const std::vector<SceneNode>& Nodes() const { return m_Nodes; }
    // The node each instance sits in, and the node it names.
    const std::vector<std::pair<int, std::string>>& Instances() const { return m_Instances; }

    // False, with the reason, when an accessor reaches past the array it names: the reader checks the indices it
    // reads against the accessor's count alone, so such an accessor makes it read past the array's end.
    bool CheckAccessors(std::string& reason) const
    {
        for (const Accessor& accessor : m_Accessors) {
            const auto array = m_ArrayCounts.find(accessor.source);
            if (array == m_ArrayCounts.end() || accessor.count <= 0) {
                continue;
            }
            const std::int64_t room = array->second - accessor.offset;
            if (room < 0 || accessor.count > room / accessor.stride) {
                reason = "an accessor reads past the end of array \"" + accessor.source + "\"";
                return false;
            }
        }
        return true;
    }

private:
    StartTag ReadStartTag()
    {
        StartTag tag;
        int c = m_Source.Peek();
        for (; c != -1 && !IsSpace(c) && c != '/' && c != '>'; c = m_Source.Peek()) {
            if (tag.name.size() <= kLongestName) {
                tag.name.push_back(static_cast<char>(c));
            }
            m_Source.Get();
        }
        tag.name = Lower(tag.name);
        const bool wanted
            = IsNode(tag.name) || tag.name == "instance_node" || tag.name == "accessor" || IsArray(tag.name);
        while ((c = m_Source.Get()) != -1) {
            if (c == '>') {
                return tag;
            }
            if (c == '/' && m_Source.Peek() == '>') {
                m_Source.Get();
                tag.empty = true;
                return tag;
            }
            if (IsSpace(c) || c == '/') {
                continue;
            }
            std::string attribute(1, static_cast<char>(c));
            for (c = m_Source.Peek(); c != -1 && !IsSpace(c) && c != '=' && c != '>' && c != '/'; c = m_Source.Peek()) {
                if (attribute.size() <= kLongestName) {
                    attribute.push_back(static_cast<char>(c));
                }
                m_Source.Get();
            }
            while (IsSpace(m_Source.Peek())) {
                m_Source.Get();
            }
            if (!m_Source.Take("=")) {
                continue;
            }
            while (IsSpace(m_Source.Peek())) {
                m_Source.Get();
            }
            const int quote = m_Source.Peek();
            if (quote != '"' && quote != '\'') {
                continue;
            }
            m_Source.Get();
            std::string value;
            for (c = m_Source.Get(); c != -1 && c != quote; c = m_Source.Get()) {
                if (wanted) {
                    value.push_back(static_cast<char>(c));
                }
            }
            if (!wanted) {
                continue;
            }
            // The reader asks for these names exactly and is given the first attribute of each.
            const char* const kWanted[] = { "id", "name", "url", "count", "source", "stride", "offset" };
            std::string* const fields[]
                = { &tag.id, &tag.nodeName, &tag.url, &tag.count, &tag.source, &tag.stride, &tag.offset };
            for (std::size_t i = 0; i < sizeof(kWanted) / sizeof(kWanted[0]); ++i) {
                if (attribute == kWanted[i] && (tag.seen & (1u << i)) == 0) {
                    *fields[i] = DecodeXmlText(value, XmlTextKind::AttributeValue);
                    tag.seen |= 1u << i;
                }
            }
        }
        return tag;
    }

    void NoteArrays(const StartTag& tag)
    {
        if (IsArray(tag.name) && !tag.id.empty()) {
            m_ArrayCounts[tag.id] = std::max<std::int64_t>(CountValue(tag.count), 0);
        } else if (tag.name == "accessor" && tag.source.size() > 1 && tag.source[0] == '#') {
            const std::int64_t stride = CountValue(tag.stride);
            m_Accessors.push_back({ tag.source.substr(1), CountValue(tag.count), stride < 1 ? 1 : stride,
                std::max<std::int64_t>(CountValue(tag.offset), 0) });
        }
    }

    bool Open(const StartTag& tag, std::string& reason)
    {
        NoteArrays(tag);
        const int node = m_NodeStack.empty() ? -1 : m_NodeStack.back();
        if (tag.name == "instance_node") {
            // Only a reference within the file is followed; the reader leaves others alone.
            if (node >= 0 && !tag.url.empty() && tag.url[0] == '#') {
                m_Instances.emplace_back(node, tag.url.substr(1));
            }
        }
        if (tag.empty) {
            if (IsNode(tag.name)) {
                m_Nodes.push_back({ node, tag.name != "node", tag.id, tag.nodeName });
            }
            return true;
        }
        m_Open.push_back(IsNode(tag.name));
        if (m_Open.size() > kMaxElementDepth) {
            reason = "it nests XML elements deeper than " + std::to_string(kMaxElementDepth);
            return false;
        }
        if (!m_Open.back()) {
            return true;
        }
        m_NodeDepth += tag.name == "node" ? 1 : 0;
        // A chain that is too deep is refused as it streams past, before the rest of the file is kept.
        if (m_NodeDepth > kMaxDepth) {
            reason = "it nests nodes deeper than " + std::to_string(kMaxDepth);
            return false;
        }
        m_NodeStack.push_back(static_cast<int>(m_Nodes.size()));
        m_Nodes.push_back({ node, tag.name != "node", tag.id, tag.nodeName });
        return true;
    }

    void Close()
    {
        if (m_Open.empty()) {
            return;
        }
        if (m_Open.back()) {
            m_NodeDepth -= m_Nodes[static_cast<std::size_t>(m_NodeStack.back())].scene ? 0 : 1;
            m_NodeStack.pop_back();
        }
        m_Open.pop_back();
    }

    // After "<![" in a declaration: a conditional section, skipped as the reader skips it, to its matching "]]>"
    // with sections nested in it counted and nothing else, quotes included, taken for markup.
    void SkipConditionalSection()
    {
        std::size_t depth = 0;
        std::size_t brackets = 0; // the "]" just before
        for (int c = m_Source.Get(); c != -1; c = m_Source.Get()) {
            if (c == '>' && brackets >= 2 && depth-- == 0) {
                return;
            }
            brackets = c == ']' ? brackets + 1 : 0;
            if (c == '<' && m_Source.Take("![")) {
                ++depth;
            }
        }
    }

    // After "<!": a comment, a character data section, or a declaration, whose internal subset may hold
    // quoted texts, comments, instructions, conditional sections and declarations of its own.
    void SkipDeclaration()
    {
        if (m_Source.Take("--")) {
            m_Source.SkipPast("-->");
            return;
        }
        if (m_Source.Take("[CDATA[")) {
            m_Source.SkipPast("]]>");
            return;
        }
        int depth = 0;
        for (int c = m_Source.Get(); c != -1; c = m_Source.Get()) {
            if (c == '"' || c == '\'') {
                const char quote[] = { static_cast<char>(c), '\0' };
                m_Source.SkipPast(quote);
            } else if (c == '<' && m_Source.Take("!")) {
                if (m_Source.Take("--")) {
                    m_Source.SkipPast("-->");
                } else if (m_Source.Take("[")) {
                    SkipConditionalSection();
                } else {
                    ++depth;
                }
            } else if (c == '<' && m_Source.Take("?")) {
                m_Source.SkipPast("?>");
            } else if (c == '>' && depth-- == 0) {
                return;
            }
        }
    }

    ByteSource m_Source;
    std::vector<bool> m_Open; // one per open element: whether it is a node
    std::vector<int> m_NodeStack;
    int m_NodeDepth = 0; // open nodes, visual scenes left out
    std::vector<SceneNode> m_Nodes;
    struct Accessor {
        std::string source;
        std::int64_t count;
        std::int64_t stride;
        std::int64_t offset;
    };
    std::vector<Accessor> m_Accessors;
    std::unordered_map<std::string, std::int64_t> m_ArrayCounts;
    std::vector<std::pair<int, std::string>> m_Instances;
};

std::string Quoted(const SceneNode& node)
{
    return "\"" + (node.id.empty() ? node.name : node.id) + "\"";
}

// The node tree as Assimp builds it, each instance a child of the node it sits in: no node below itself, no
// path from a top node (a library's included) deeper than the limit, and no more nodes, counted once per path
// from a visual scene, than the limit. Every node read and every link followed count too, whether a scene
// reaches them or not: past the limit they are no real scene either.
bool CheckTree(const NodeReader& reader, std::string& reason)
{
    const std::vector<SceneNode>& nodes = reader.Nodes();
    if (nodes.size() > kMaxInstances) {
        reason = "its nodes, counted once per instance, exceed " + std::to_string(kMaxInstances);
        return false;
    }
    // An instance names a node by its id, or by its name when no id matches; every node that could be meant
    // is taken, so that the measure never falls short of what the reader builds.
    std::unordered_map<std::string, std::vector<int>> byId;
    std::unordered_map<std::string, std::vector<int>> byName;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        byId[nodes[i].id].push_back(static_cast<int>(i));
        byName[nodes[i].name].push_back(static_cast<int>(i));
    }
    std::vector<std::vector<int>> children(nodes.size());
    std::uint64_t links = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent >= 0) {
            children[static_cast<std::size_t>(nodes[i].parent)].push_back(static_cast<int>(i));
        }
    }
    for (const auto& instance : reader.Instances()) {
        auto found = byId.find(instance.second);
        if (found == byId.end()) {
            found = byName.find(instance.second);
            if (found == byName.end()) {
                continue;
            }
        }
        links += found->second.size();
        if (links > kMaxInstances) {
            reason = "its nodes, counted once per instance, exceed " + std::to_string(kMaxInstances);
            return false;
        }
        std::vector<int>& below = children[static_cast<std::size_t>(instance.first)];
        below.insert(below.end(), found->second.begin(), found->second.end());
    }

    enum class Mark : unsigned char { Unseen, Open, Done };
    std::vector<Mark> marks(nodes.size(), Mark::Unseen);
    std::vector<int> order;
    order.reserve(nodes.size());
    std::vector<std::pair<int, std::size_t>> stack;
    for (std::size_t top = 0; top < nodes.size(); ++top) {
        if (nodes[top].parent >= 0) {
            continue;
        }
        marks[top] = Mark::Open;
        stack.emplace_back(static_cast<int>(top), 0);
        while (!stack.empty()) {
            const int id = stack.back().first;
            const std::vector<int>& below = children[static_cast<std::size_t>(id)];
            if (stack.back().second == below.size()) {
                marks[static_cast<std::size_t>(id)] = Mark::Done;
                order.push_back(id);
                stack.pop_back();
                continue;
            }
            const int child = below[stack.back().second++];
            if (marks[static_cast<std::size_t>(child)] == Mark::Open) {
                reason = "node " + Quoted(nodes[static_cast<std::size_t>(child)]) + " is instanced below itself";
                return false;
            }
            if (marks[static_cast<std::size_t>(child)] == Mark::Unseen) {
                marks[static_cast<std::size_t>(child)] = Mark::Open;
                stack.emplace_back(child, 0);
            }
        }
    }
    std::reverse(order.begin(), order.end());
    std::vector<int> depth(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        depth[i] = nodes[i].scene ? 0 : 1;
    }
    std::vector<std::uint64_t> paths(nodes.size(), 0);
    std::uint64_t allPaths = 0;
    for (const int id : order) {
        const std::size_t at = static_cast<std::size_t>(id);
        if (nodes[at].scene) {
            paths[at] = std::min<std::uint64_t>(paths[at] + 1, kMaxInstances + 1);
        }
        allPaths = std::min(allPaths + paths[at], kMaxInstances + 1);
        for (const int child : children[at]) {
            const std::size_t to = static_cast<std::size_t>(child);
            depth[to] = std::max(depth[to], depth[at] + (nodes[to].scene ? 0 : 1));
            paths[to] = std::min(paths[to] + paths[at], kMaxInstances + 1);
            if (depth[to] > kMaxDepth) {
                reason = "it nests nodes deeper than " + std::to_string(kMaxDepth);
                return false;
            }
        }
    }
    if (allPaths > kMaxInstances) {
        reason = "its nodes, counted once per instance, exceed " + std::to_string(kMaxInstances);
        return false;
    }
    return true;
}

} // namespace collada
} // namespace

bool ColladaNodeCheck::CheckFile(const std::string& path, std::string& reason)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        reason = "the file cannot be opened";
        return false;
    }
    return Check(stream, reason);
}

bool ColladaNodeCheck::Check(std::istream& stream, std::string& reason)
{
    collada::NodeReader reader(stream);
    return reader.Read(reason) && collada::CheckTree(reader, reason) && reader.CheckAccessors(reason);
}

} // namespace velk::platform::fbx
