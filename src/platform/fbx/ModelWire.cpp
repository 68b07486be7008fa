/*
 * Turns a scene into one flat run of bytes and back into a tree of nodes. Encoding pushes the
 * scene through a Writer, which either counts or stores, so the size measured first and the bytes
 * written later come from the same Encode routine. Decoding moves a Reader over the bytes in the
 * same order, so each Decode function has to read field by field what its Encode twin writes; a
 * change to one needs the same change in the other, in the kMin sizes and in the version.
 * Materials come before nodes because node material indices are checked against them. The first
 * failure stays in the Reader, and DecodeScene then empties the scene.
 */
#include "platform/fbx/ModelWire.h"

#include "platform/fbx/FbxObjectList.h"
#include "platform/fbx/ModelFrames.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace velk::platform::fbx {

namespace {

// Numbers are copied as they lie in memory, with no conversion on either side, so both the byte
// order and the absence of padding in the block types are part of the format.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire carries numbers in the host's little-endian order");
static_assert(sizeof(Double3) == 3 * sizeof(double), "Double3 arrays travel as one block of doubles");
static_assert(sizeof(std::array<double, 2>) == 2 * sizeof(double), "UV arrays travel as one block of doubles");

// Four characters without a terminator; sizeof gives exactly the bytes written and compared.
constexpr char kMagic[4] = { 'Q', 'V', 'M', 'W' };
// Both counts take the last enumerator plus one. An enumerator with a higher value than Line or
// AllSame would be written by the encoder but refused by Reader::Enum until the count here follows
// it.
constexpr int kAttributeTypeCount = static_cast<int>(AttributeType::Line) + 1;
constexpr int kMappingModeCount = static_cast<int>(MappingMode::AllSame) + 1;
// The fewest bytes an element of each list takes, so that a count can be weighed before anything is made.
constexpr std::size_t kMinMaterial = 3 * 4;
// A name's length (4) and three doubles (24) make 28 bytes; an empty name adds nothing. These
// minimums must not exceed what the encoder can write, or valid scenes are refused.
constexpr std::size_t kMinProperty = 4 + 3 * 8;
constexpr std::size_t kMinTexture = 2 * 4 + 2 * 8 + 2;
// In the order of EncodeNode, with the parent position first: 18 bytes up to the hidden flag, 256
// for the two matrices, then 9 for the material count, light flag and mesh count, 283 in all.
constexpr std::size_t kMinNode = 4 + 4 + 1 + 4 + 4 + 1 + 2 * 16 * 8 + 4 + 1 + 4;
// Six block counts (24 bytes), then skipped faces, material, mapping and skin count at 4 bytes
// each: 40 for a mesh with nothing in it.
constexpr std::size_t kMinMesh = 6 * 4 + 4 + 4 + 4 + 4;
constexpr std::size_t kMinSkin = 4;
constexpr std::size_t kMinCluster = 4 + 4 + 4 + 16 * 8;
// The scene's own root and a node made for geometry on the file's root stand above the deepest model a reader
// lets through; the loaders and the tree's destructor recurse over the depth, which must stay bounded here too.
constexpr std::size_t kMaxDepth = FbxObjectList::kMaxModelDepth + 2;

// Writes into `out`, or into memory measured for it, or, without either, only counts the bytes it would write:
// the encoder measures the scene first so that the reply is allocated once, not doubled and copied as it grows.
class Writer {
public:
    // A null string is allowed and makes a Writer that only counts.
    explicit Writer(std::string* out)
        : m_Out(out)
    {
    }
    // The memory must hold all that will be written, as measured by a counting Writer beforehand;
    // Bytes does not check its end.
    explicit Writer(char* raw)
        : m_Raw(raw)
    {
    }

    // Counts what this Writer has put out, not what the string already held before it.
    std::size_t Size() const { return m_Size; }

    void Bytes(const void* data, std::size_t size)
    {
        // The size test keeps an empty vector's data pointer, which may be null, away from memcpy,
        // where a null pointer is undefined even for zero bytes.
        if (size > 0 && m_Out != nullptr) {
            m_Out->append(static_cast<const char*>(data), size);
        } else if (size > 0 && m_Raw != nullptr) {
            std::memcpy(m_Raw + m_Size, data, size);
        }
        // Moves on in all three modes; for raw memory it is also the offset of the next write.
        m_Size += size;
    }
    template <typename T> void Put(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        Bytes(&value, sizeof(T));
    }
    // Counts elements, not bytes: a block of two Double3 is written as the number 2 followed by 48
    // bytes.
    void Count(std::size_t count) { Put(static_cast<std::uint32_t>(count)); }
    void Text(const std::string& text)
    {
        Count(text.size());
        Bytes(text.data(), text.size());
    }
    template <typename T> void Block(const std::vector<T>& values)
    {
        Count(values.size());
        Bytes(values.data(), values.size() * sizeof(T));
    }
    // Row by row, so the element at row 1, column 2 lands in values[6]. Reader::Matrix hands the
    // same layout to FromRows.
    void Matrix(const AMatrix& matrix)
    {
        double values[16];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                values[r * 4 + c] = matrix.Get(r, c);
            }
        }
        Bytes(values, sizeof(values));
    }
    // The value is written even when it is not valid, so the field keeps one length: an
    // Optional<double> takes 1 + 8 bytes either way, and the Reader needs no branch.
    template <typename T> void Maybe(const Optional<T>& value)
    {
        Put<std::uint8_t>(value.valid ? 1 : 0);
        Put(value.value);
    }
    void Maybe(const Optional<Double3>& value)
    {
        Put<std::uint8_t>(value.valid ? 1 : 0);
        for (double v : value.value) {
            Put(v);
        }
    }
    // Written as an explicit 0 or 1 because the Reader takes it back through Flag, which refuses
    // other bytes.
    void Maybe(const Optional<bool>& value)
    {
        Put<std::uint8_t>(value.valid ? 1 : 0);
        Put<std::uint8_t>(value.value ? 1 : 0);
    }

private:
    std::string* m_Out = nullptr;
    char* m_Raw = nullptr;
    std::size_t m_Size = 0;
};

// A forward cursor over bytes it does not own; they must outlive the Reader, while texts and
// blocks are copied out. Each advance follows a check against Left, so m_At does not pass m_End.
class Reader {
public:
    Reader(const char* data, std::size_t size)
        : m_At(data)
        , m_End(data + size)
    {
    }

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    std::size_t Left() const { return static_cast<std::size_t>(m_End - m_At); }
    // Keeps the first reason and returns false so that callers can return it directly. When Get
    // runs out of bytes and its caller then fails with a broader message, the reader still reports
    // "the reply is cut short".
    bool Fail(const std::string& error)
    {
        if (m_Error.empty()) {
            m_Error = error;
        }
        return false;
    }

    // The width comes from the type of the variable passed in, so it has to match the type the
    // encoder put there. On failure the value is left as it was.
    template <typename T> bool Get(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if (Left() < sizeof(T)) {
            return Fail("the reply is cut short");
        }
        // Copied rather than read through a cast pointer, since texts of any length before it
        // leave numbers unaligned.
        std::memcpy(&value, m_At, sizeof(T));
        m_At += sizeof(T);
        return true;
    }
    bool Flag(bool& value)
    {
        // Read as a byte first: copying a value other than 0 or 1 straight into a bool would be
        // undefined.
        std::uint8_t byte = 0;
        if (!Get(byte)) {
            return false;
        }
        if (byte > 1) {
            return Fail("the reply holds a flag that is neither 0 nor 1");
        }
        value = byte == 1;
        return true;
    }
    // A count of elements of at least `minBytes` each, which the bytes left must be able to hold.
    bool Count(std::size_t& count, std::size_t minBytes)
    {
        std::uint32_t value = 0;
        if (!Get(value)) {
            return false;
        }
        // Divides instead of multiplying so that a huge count cannot overflow. With 100 bytes left
        // and 26 per texture, 100 / 26 is 3, so a count of 4 is refused before the caller resizes
        // anything.
        if (minBytes > 0 && value > Left() / minBytes) {
            return Fail("the reply counts more elements than it holds");
        }
        count = value;
        return true;
    }
    bool Text(std::string& text)
    {
        std::size_t size = 0;
        if (!Count(size, 1)) {
            return false;
        }
        text.assign(m_At, size);
        m_At += size;
        return true;
    }
    template <typename T> bool Block(std::vector<T>& values)
    {
        std::size_t count = 0;
        if (!Count(count, sizeof(T))) {
            return false;
        }
        // Count has already shown that this many whole elements are left, so neither the resize
        // nor the copy needs another check.
        values.resize(count);
        if (count > 0) {
            std::memcpy(values.data(), m_At, count * sizeof(T));
            m_At += count * sizeof(T);
        }
        return true;
    }

    // A count, checked against `minBytes` per item, then each item read by `decode`.
    template <typename T, typename Decode> bool List(std::vector<T>& items, std::size_t minBytes, Decode decode)
    {
        std::size_t count = 0;
        if (!Count(count, minBytes)) {
            return false;
        }
        // All items are made before the first is decoded. If one fails, those after it stay in
        // their default state, and the failure travels up until DecodeScene drops the scene.
        items.resize(count);
        for (T& item : items) {
            if (!decode(item)) {
                return false;
            }
        }
        return true;
    }
    bool Matrix(AMatrix& matrix)
    {
        if (Left() < 16 * sizeof(double)) {
            return Fail("the reply is cut short");
        }
        double rows[4][4];
        std::memcpy(rows, m_At, sizeof(rows));
        m_At += sizeof(rows);
        matrix = AMatrix::FromRows(rows);
        return true;
    }
    // The && keeps the reading order: flag first, then the value, which is consumed even when the
    // flag is 0 because the Writer put it there.
    template <typename T> bool Maybe(Optional<T>& value) { return Flag(value.valid) && Get(value.value); }
    bool Maybe(Optional<Double3>& value)
    {
        return Flag(value.valid) && Get(value.value[0]) && Get(value.value[1]) && Get(value.value[2]);
    }
    bool Maybe(Optional<bool>& value) { return Flag(value.valid) && Flag(value.value); }
    // Accepts 0 up to count - 1; the check runs on the plain number, before the caller casts it to
    // an enumeration. `what` completes the error text.
    bool Enum(int& value, int count, const char* what)
    {
        std::int32_t v = 0;
        if (!Get(v)) {
            return false;
        }
        if (v < 0 || v >= count) {
            return Fail(std::string("the reply holds an unknown ") + what);
        }
        value = v;
        return true;
    }

private:
    const char* m_At;
    const char* m_End;
    std::string m_Error;
};

// True for an empty list whatever the bound. The sign is tested first, because a negative index
// cast to size_t would turn into a huge number.
bool AllBelow(const std::vector<int>& indices, std::size_t bound)
{
    for (int index : indices) {
        if (index < 0 || static_cast<std::size_t>(index) >= bound) {
            return false;
        }
    }
    return true;
}

// Properties are written in the order they are stored, and decoding puts them back in that order.
void EncodeMaterial(Writer& w, const FbxSurfaceMaterial& material)
{
    w.Text(material.name);
    w.Count(material.properties.size());
    for (const auto& [name, value] : material.properties) {
        w.Text(name);
        for (double v : value) {
            w.Put(v);
        }
    }
    w.Count(material.textures.size());
    for (const FbxTexture& texture : material.textures) {
        w.Text(texture.channel);
        w.Text(texture.fileName);
        w.Put(texture.scaleU);
        w.Put(texture.scaleV);
        w.Put<std::uint8_t>(texture.swapUV ? 1 : 0);
        w.Put<std::uint8_t>(texture.layered ? 1 : 0);
    }
}

// Properties and textures are resized only after their own count has passed against the bytes
// left; the one count variable serves both in turn.
bool DecodeMaterial(Reader& r, FbxSurfaceMaterial& material)
{
    std::size_t count = 0;
    if (!r.Text(material.name) || !r.Count(count, kMinProperty)) {
        return false;
    }
    material.properties.resize(count);
    for (auto& [name, value] : material.properties) {
        if (!r.Text(name) || !r.Get(value[0]) || !r.Get(value[1]) || !r.Get(value[2])) {
            return false;
        }
    }
    if (!r.Count(count, kMinTexture)) {
        return false;
    }
    material.textures.resize(count);
    for (FbxTexture& texture : material.textures) {
        if (!r.Text(texture.channel) || !r.Text(texture.fileName) || !r.Get(texture.scaleU) || !r.Get(texture.scaleV)
            || !r.Flag(texture.swapUV) || !r.Flag(texture.layered)) {
            return false;
        }
    }
    return true;
}

// Unset fields are written too, each with its flag, so the decoder can tell an unset value from
// one that happens to equal the default.
void EncodeLight(Writer& w, const FbxLight& light)
{
    w.Maybe(light.type);
    w.Maybe(light.color);
    w.Maybe(light.intensity);
    w.Maybe(light.decayStart);
    w.Maybe(light.outerAngle);
    w.Maybe(light.innerAngle);
    w.Maybe(light.castLight);
    w.Maybe(light.castShadows);
    w.Put<std::uint8_t>(light.enableNearAttenuation ? 1 : 0);
    w.Put<std::uint8_t>(light.enableFarAttenuation ? 1 : 0);
    w.Maybe(light.nearAttenuationStart);
    w.Maybe(light.nearAttenuationEnd);
    w.Maybe(light.farAttenuationStart);
    w.Maybe(light.farAttenuationEnd);
}

// One chain of && that stops at the first failed field; its order is the wire order, so fields
// cannot be rearranged here alone.
bool DecodeLight(Reader& r, FbxLight& light)
{
    return r.Maybe(light.type) && r.Maybe(light.color) && r.Maybe(light.intensity) && r.Maybe(light.decayStart)
        && r.Maybe(light.outerAngle) && r.Maybe(light.innerAngle) && r.Maybe(light.castLight)
        && r.Maybe(light.castShadows) && r.Flag(light.enableNearAttenuation) && r.Flag(light.enableFarAttenuation)
        && r.Maybe(light.nearAttenuationStart) && r.Maybe(light.nearAttenuationEnd)
        && r.Maybe(light.farAttenuationStart) && r.Maybe(light.farAttenuationEnd);
}

// Point, normal and UV lists go before the skins so that the decoder knows the point count when it
// checks the clusters.
void EncodeMesh(Writer& w, const FbxMesh& mesh)
{
    w.Block(mesh.controlPoints);
    w.Block(mesh.polygonVertices);
    w.Put<std::int32_t>(mesh.skippedFaces);
    w.Block(mesh.normalIndices);
    w.Block(mesh.normals);
    w.Block(mesh.uvIndices);
    w.Block(mesh.uvs);
    w.Put<std::int32_t>(mesh.material);
    w.Put<std::int32_t>(static_cast<std::int32_t>(mesh.materialMapping));
    w.Count(mesh.skins.size());
    for (const FbxSkin& skin : mesh.skins) {
        w.Count(skin.clusters.size());
        for (const FbxCluster& cluster : skin.clusters) {
            w.Text(cluster.link);
            w.Block(cluster.controlPoints);
            w.Block(cluster.weights);
            w.Matrix(cluster.bindOffset);
        }
    }
}

// Checks the mesh's references as soon as the lists they point into are read. `nodeMaterials` is
// the length of the owning node's material list, which must therefore be decoded before its
// meshes.
bool DecodeMesh(Reader& r, FbxMesh& mesh, std::size_t nodeMaterials)
{
    if (!r.Block(mesh.controlPoints) || !r.Block(mesh.polygonVertices) || !r.Get(mesh.skippedFaces)
        || !r.Block(mesh.normalIndices) || !r.Block(mesh.normals) || !r.Block(mesh.uvIndices) || !r.Block(mesh.uvs)
        || !r.Get(mesh.material)) {
        return false;
    }
    const std::size_t points = mesh.controlPoints.size();
    const std::size_t corners = mesh.polygonVertices.size();
    // Corners come in threes, one triangle each: 6 corners are two triangles, 7 are refused. Each
    // corner is an index into the control points.
    if (corners % 3 != 0 || !AllBelow(mesh.polygonVertices, points)) {
        return r.Fail("the reply holds a triangle outside its mesh's points");
    }
    // Without normal indices the mesh passes whatever normals it holds; with them there must be
    // one per corner. UVs below follow the same rule.
    if ((!mesh.normalIndices.empty() && mesh.normalIndices.size() != corners)
        || !AllBelow(mesh.normalIndices, mesh.normals.size())) {
        return r.Fail("the reply holds a normal index outside its mesh");
    }
    if ((!mesh.uvIndices.empty() && mesh.uvIndices.size() != corners) || !AllBelow(mesh.uvIndices, mesh.uvs.size())) {
        return r.Fail("the reply holds a UV index outside its mesh");
    }
    if (mesh.skippedFaces < 0) {
        return r.Fail("the reply counts skipped faces below zero");
    }
    // Indexes the node's own material list, not the scene's, with -1 also allowed: a node with two
    // materials takes -1, 0 or 1.
    if (mesh.material < -1 || (mesh.material >= 0 && static_cast<std::size_t>(mesh.material) >= nodeMaterials)) {
        return r.Fail("the reply holds a mesh material outside its node's materials");
    }
    int mapping = 0;
    if (!r.Enum(mapping, kMappingModeCount, "material mapping")) {
        return false;
    }
    mesh.materialMapping = static_cast<MappingMode>(mapping);
    std::size_t count = 0;
    if (!r.Count(count, kMinSkin)) {
        return false;
    }
    mesh.skins.resize(count);
    for (FbxSkin& skin : mesh.skins) {
        // Reusing `count` is harmless here, as the outer loop runs over the already resized skins.
        if (!r.Count(count, kMinCluster)) {
            return false;
        }
        skin.clusters.resize(count);
        for (FbxCluster& cluster : skin.clusters) {
            if (!r.Text(cluster.link) || !r.Block(cluster.controlPoints) || !r.Block(cluster.weights)
                || !r.Matrix(cluster.bindOffset)) {
                return false;
            }
            // Weights run parallel to the control points, entry for entry, so the two lists must
            // have equal lengths.
            if (cluster.weights.size() != cluster.controlPoints.size() || !AllBelow(cluster.controlPoints, points)) {
                return r.Fail("the reply holds a skin weight outside its mesh's points");
            }
        }
    }
    return true;
}

// `parent` is the position of the parent among the nodes already written, -1 for the root. It
// stands first because Decode reads it and attaches the node before it calls DecodeNode for the
// rest.
void EncodeNode(Writer& w, const FbxNode& node, std::int32_t parent)
{
    w.Put(parent);
    w.Text(node.name);
    w.Put<std::uint8_t>(node.hasAttribute ? 1 : 0);
    w.Put<std::int32_t>(static_cast<std::int32_t>(node.type));
    w.Put<std::int32_t>(node.skeletonType);
    w.Put<std::uint8_t>(node.hidden ? 1 : 0);
    w.Matrix(node.local);
    w.Matrix(node.geometric);
    w.Block(node.materials);
    w.Put<std::uint8_t>(node.light != nullptr ? 1 : 0);
    if (node.light != nullptr) {
        EncodeLight(w, *node.light);
    }
    w.Count(node.meshes.size());
    for (const FbxMesh& mesh : node.meshes) {
        EncodeMesh(w, mesh);
    }
}

bool DecodeNode(Reader& r, FbxNode& node, std::size_t sceneMaterials)
{
    int type = 0;
    bool hasLight = false;
    if (!r.Text(node.name) || !r.Flag(node.hasAttribute) || !r.Enum(type, kAttributeTypeCount, "node attribute")
        || !r.Enum(node.skeletonType, 4, "skeleton type") || !r.Flag(node.hidden) || !r.Matrix(node.local)
        || !r.Matrix(node.geometric) || !r.Block(node.materials) || !r.Flag(hasLight)) {
        return false;
    }
    node.type = static_cast<AttributeType>(type);
    // A node's materials are indices into the scene's list. Mesh materials then index this list,
    // so both steps have to hold for a mesh to reach a material.
    if (!AllBelow(node.materials, sceneMaterials)) {
        return r.Fail("the reply holds a node material outside the scene's materials");
    }
    if (hasLight) {
        node.light = std::make_unique<FbxLight>();
        if (!DecodeLight(r, *node.light)) {
            return false;
        }
    }
    return r.List(
        node.meshes, kMinMesh, [&r, &node](FbxMesh& mesh) { return DecodeMesh(r, mesh, node.materials.size()); });
}

// The count goes out ahead of the nodes, so the tree is walked once just for it, with a stack of
// its own instead of recursion. The order of the visit does not matter; the root counts too, so
// the result is at least 1.
std::size_t CountNodes(const FbxNode& root)
{
    std::size_t count = 0;
    std::vector<const FbxNode*> stack { &root };
    while (!stack.empty()) {
        const FbxNode* node = stack.back();
        stack.pop_back();
        ++count;
        for (const auto& child : node->children) {
            stack.push_back(child.get());
        }
    }
    return count;
}

// Builds into `scene` as it goes and may leave it half filled on failure; the caller clears it.
// `tooManyNodes` is set only for the node bound, so that the caller can tell that refusal from
// malformed bytes.
bool Decode(Reader& r, FbxScene& scene, std::uint64_t maxNodes, bool& tooManyNodes)
{
    char magic[4];
    for (char& c : magic) {
        if (!r.Get(c)) {
            return false;
        }
    }
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        return r.Fail("the reply is not a model reader's");
    }
    std::uint32_t version = 0;
    if (!r.Get(version)) {
        return false;
    }
    // Checked before the fields that follow, since another version may lay them out differently.
    if (version != ModelWire::kVersion) {
        return r.Fail("the reply comes from a model reader of another version");
    }
    int axes[6] = {};
    if (!r.Text(scene.format) || !r.Get(scene.versionMajor) || !r.Get(scene.versionMinor)
        || !r.Get(scene.versionRevision) || !r.Get(scene.unitScaleFactor)) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        // Axes 0..2, signs -1 or +1.
        std::int32_t v = 0;
        if (!r.Get(v)) {
            return false;
        }
        // Even positions hold an axis, odd ones a sign. The sequence 1, 1, 2, -1, 0, 1 gives up
        // axis 1 with sign 1, front axis 2 with sign -1 and coordinate axis 0 with sign 1.
        if (i % 2 == 0 ? (v < 0 || v > 2) : (v != -1 && v != 1)) {
            return r.Fail("the reply holds an unknown axis");
        }
        axes[i] = v;
    }
    scene.upAxis = axes[0];
    scene.upSign = axes[1];
    scene.frontAxis = axes[2];
    scene.frontSign = axes[3];
    scene.coordAxis = axes[4];
    scene.coordSign = axes[5];
    if (!r.Flag(scene.axesConverted)) {
        return false;
    }
    if (!r.Maybe(scene.ambient)) {
        return false;
    }
    if (!r.List(scene.materials, kMinMaterial,
            [&r](FbxSurfaceMaterial& material) { return DecodeMaterial(r, material); })) {
        return false;
    }
    std::size_t count = 0;
    std::uint8_t hasRoot = 0;
    if (!r.Get(hasRoot) || hasRoot > 1) {
        return r.Fail("the reply's node tree is malformed");
    }
    // A scene without a root is valid and ends here, as Encode stops at the same place.
    if (hasRoot == 0) {
        return true;
    }
    if (!r.Count(count, kMinNode) || count == 0) {
        return r.Fail("the reply's node tree is malformed");
    }
    // Tested before the reserves below. With a bound of 1000, a count of 1000 goes on and 1001 is
    // refused; a bound of 0 switches the test off.
    if (maxNodes != 0 && count > maxNodes) {
        tooManyNodes = true;
        return r.Fail(ModelWire::TooManyNodes(maxNodes));
    }
    // Nodes come in pre-order, each after its parent: a plain list of pointers rebuilds the tree.
    std::vector<FbxNode*> nodes;
    std::vector<std::size_t> depths;
    nodes.reserve(count);
    depths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t parent = 0;
        if (!r.Get(parent)) {
            return false;
        }
        // Only the first node may lack a parent, and a parent must be an earlier position. This
        // keeps the lookups below in range and rules out cycles and second roots.
        const bool valid = i == 0 ? parent == -1 : (parent >= 0 && static_cast<std::size_t>(parent) < i);
        if (!valid) {
            return r.Fail("the reply's node tree is malformed");
        }
        // Parents -1, 0, 0, 2 give depths 0, 1, 1, 2. The limit is tested before the node is
        // attached, so even a tree dropped halfway stays shallow enough to destroy.
        const std::size_t depth = i == 0 ? 0 : depths[static_cast<std::size_t>(parent)] + 1;
        if (depth > kMaxDepth) {
            return r.Fail("the reply nests nodes deeper than " + std::to_string(kMaxDepth));
        }
        auto node = std::make_unique<FbxNode>();
        // The plain pointer stays good after the move below, since only the ownership moves and
        // not the node itself.
        FbxNode* raw = node.get();
        if (i == 0) {
            scene.root = std::move(node);
        } else {
            FbxNode* owner = nodes[static_cast<std::size_t>(parent)];
            raw->parent = owner;
            owner->children.push_back(std::move(node));
        }
        nodes.push_back(raw);
        depths.push_back(depth);
        if (!DecodeNode(r, *raw, scene.materials.size())) {
            return false;
        }
    }
    if (r.Left() != 0) {
        return r.Fail("the reply holds bytes after its scene");
    }
    return true;
}

} // namespace

namespace {

// Runs once to measure and again to write, so it must put out the same bytes both times; the scene
// may not change in between.
void Encode(Writer& w, const FbxScene& scene)
{
    w.Bytes(kMagic, sizeof(kMagic));
    w.Put(ModelWire::kVersion);
    w.Text(scene.format);
    w.Put<std::int32_t>(scene.versionMajor);
    w.Put<std::int32_t>(scene.versionMinor);
    w.Put<std::int32_t>(scene.versionRevision);
    w.Put(scene.unitScaleFactor);
    // The order has to match the axes array in Decode: axis then sign, for up, front and
    // coordinate.
    for (int v : { scene.upAxis, scene.upSign, scene.frontAxis, scene.frontSign, scene.coordAxis, scene.coordSign }) {
        w.Put<std::int32_t>(v);
    }
    w.Put<std::uint8_t>(scene.axesConverted ? 1 : 0);
    w.Maybe(scene.ambient);
    w.Count(scene.materials.size());
    for (const FbxSurfaceMaterial& material : scene.materials) {
        EncodeMaterial(w, material);
    }
    w.Put<std::uint8_t>(scene.root != nullptr ? 1 : 0);
    if (scene.root == nullptr) {
        return;
    }
    w.Count(CountNodes(*scene.root));
    // Pre-order without recursion; children are pushed in reverse so that they come out in their order.
    std::vector<std::pair<const FbxNode*, std::int32_t>> stack { { scene.root.get(), -1 } };
    std::int32_t position = 0;
    while (!stack.empty()) {
        const auto [node, parent] = stack.back();
        stack.pop_back();
        EncodeNode(w, *node, parent);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            // `position` is the place of the node just written, which its children name as parent.
            // For a root A with children B and C, and D under C, the nodes go out as A, B, C, D
            // with parents -1, 0, 0, 2.
            stack.emplace_back(child->get(), position);
        }
        ++position;
    }
}

} // namespace

void ModelWire::EncodeScene(const FbxScene& scene, std::string& out)
{
    // Reserves room on top of what `out` already holds, as the scene is appended to it.
    out.reserve(out.size() + EncodedSize(scene));
    Writer w(&out);
    Encode(w, scene);
}

std::size_t ModelWire::EncodedSize(const FbxScene& scene)
{
    // The cast picks the string constructor; a bare nullptr would fit both constructors equally
    // and not compile.
    Writer measure(static_cast<std::string*>(nullptr));
    Encode(measure, scene);
    return measure.Size();
}

// Writes exactly EncodedSize bytes for the same scene, without a terminator or a check of the room
// in `out`.
void ModelWire::EncodeScene(const FbxScene& scene, char* out)
{
    Writer w(out);
    Encode(w, scene);
}

std::string ModelWire::EncodeScene(const FbxScene& scene)
{
    std::string out;
    EncodeScene(scene, out);
    return out;
}

// Shared wording: a bound of 1000 reads "the scene holds more than 1000 nodes, the most it can
// build".
std::string ModelWire::TooManyNodes(std::uint64_t maxNodes)
{
    return "the scene holds more than " + std::to_string(maxNodes) + " nodes, the most it can build";
}

// Empties `scene` first, so nothing from an earlier use survives. `error` is written only on
// failure, while `failure`, when given, is set on success too, to None.
bool ModelWire::DecodeScene(const char* data, std::size_t size, FbxScene& scene, std::string& error,
    std::uint64_t maxNodes, DecodeFailure* failure)
{
    scene = FbxScene();
    DecodeFailure kind = DecodeFailure::None;
    bool tooManyNodes = false;
    Reader r(data, size);
    // The size is judged before a byte is read; exactly kMaxReply bytes are still accepted.
    if (size > model_frames::kMaxReply) {
        error = std::string("the reply is larger than ") + model_frames::kMaxReplyText;
        kind = DecodeFailure::Malformed;
    } else if (!Decode(r, scene, maxNodes, tooManyNodes)) {
        error = r.Failed() ? r.Error() : "the reply is malformed";
        // Drops whatever part of the tree was built before the failure, after the reason has been
        // copied out of the Reader.
        scene = FbxScene();
        kind = tooManyNodes ? DecodeFailure::TooManyNodes : DecodeFailure::Malformed;
    }
    if (failure != nullptr) {
        *failure = kind;
    }
    return kind == DecodeFailure::None;
}

} // namespace velk::platform::fbx
