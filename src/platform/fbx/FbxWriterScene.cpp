/*
 * Collects a skeleton with its animation keys and writes it as a complete FBX scene. Nodes are
 * added first, parents before children, and curves and keys are then attached by the index
 * AddSkeletonNode returned. Serialize turns this state into a tree of records, in which objects
 * carry numeric ids and a separate list of connections ties them together: curve to curve node,
 * curve node to layer and model, layer to stack. The tree then goes to the text or binary writer.
 * Serialize changes nothing in the scene and starts its ids afresh, so it can be called again.
 */
#include "platform/fbx/FbxWriterScene.h"

#include "platform/fbx/FbxWriterRecord.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace velk::platform::fbx {

namespace {

using V = WriterValue;

// Keys are linear, with automatic tangents: the flags, and the data every key shares (slopes 0, weights
// 1/3 each as two 16-bit ten-thousandths, velocities 0).
constexpr std::int32_t kLinearAutoKeyFlags = 0x00000004 | 0x00000100;
// Both halves hold 3333, about a third of 10,000, which makes the integer 218,434,821. Serialize
// places these bits in a float array without converting the number.
constexpr std::int32_t kThirdWeights = 3333 | (3333 << 16);
constexpr std::int32_t kCurveKeyVersion = 4009;

std::string ObjectName(const std::string& name, const char* objectClass)
{
    // The binary form separates name and class with "\x00\x01", so a name cannot hold a NUL.
    std::string clean;
    // "Hips" and "Model" give "Hips\x00\x01Model". As NULs are dropped from the name, the
    // separator added here is the first one the text writer finds when it swaps the two parts.
    clean.reserve(name.size());
    for (const char c : name) {
        if (c != '\0') {
            clean += c;
        }
    }
    return clean + std::string("\0\1", 2) + objectClass;
}

void AddProperty(WriterRecord& properties, const char* name, const char* type, const char* label, const char* flags,
    std::vector<V> values)
{
    // A property is a "P" record whose first four values are its name, type, label and flags, in
    // that order; its own values follow. With none given, as for "Compound", the four strings
    // stand alone.
    std::vector<V> all { V::String(name), V::String(type), V::String(label), V::String(flags) };
    for (V& value : values) {
        all.push_back(std::move(value));
    }
    properties.Add("P", std::move(all));
}

void AddInt(WriterRecord& properties, const char* name, int value)
{
    AddProperty(properties, name, "int", "Integer", "", { V::Int32(value) });
}

void AddEnum(WriterRecord& properties, const char* name, int value)
{
    AddProperty(properties, name, "enum", "", "", { V::Int32(value) });
}

void AddDouble(WriterRecord& properties, const char* name, double value)
{
    AddProperty(properties, name, "double", "Number", "", { V::Double(value) });
}

void AddTime(WriterRecord& properties, const char* name, std::int64_t ticks)
{
    AddProperty(properties, name, "KTime", "Time", "", { V::Int64(ticks) });
}

void AddString(WriterRecord& properties, const char* name, const std::string& value)
{
    AddProperty(properties, name, "KString", "", "", { V::String(value) });
}

std::string DateText(const std::array<int, 7>& stamp)
{
    char text[64];
    // An ordinary stamp takes 23 characters; snprintf cuts off anything that would pass the
    // buffer.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d:%03d", stamp[0], stamp[1], stamp[2], stamp[3],
        stamp[4], stamp[5], stamp[6]);
    return text;
}

WriterRecord HeaderExtension(const FbxWriterScene::Settings& settings)
{
    WriterRecord header("FBXHeaderExtension");
    header.Add("FBXHeaderVersion", { V::Int32(1003) });
    header.Add("FBXVersion", { V::Int32(settings.version) });
    header.Add("EncryptionType", { V::Int32(0) });
    // The reference points into the children of `header`, so the stamp has to be filled before the
    // next header.Add, which may move it. The same holds for `meta` within `info` below.
    WriterRecord& stamp = header.Add("CreationTimeStamp");
    stamp.Add("Version", { V::Int32(1000) });
    static const char* const kStampFields[] = { "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond" };
    for (int i = 0; i < 7; ++i) {
        // The field names run parallel to settings.creation, whose order, year down to
        // millisecond, DateText relies on as well.
        stamp.Add(kStampFields[i], { V::Int32(settings.creation[static_cast<std::size_t>(i)]) });
    }
    header.Add("Creator", { V::String(settings.creator) });
    WriterRecord& info
        = header.Add("SceneInfo", { V::String(ObjectName("GlobalInfo", "SceneInfo")), V::String("UserData") });
    info.Add("Type", { V::String("UserData") });
    info.Add("Version", { V::Int32(100) });
    WriterRecord& meta = info.Add("MetaData");
    meta.Add("Version", { V::Int32(100) });
    meta.Add("Title", { V::String(settings.title) });
    meta.Add("Subject", { V::String(settings.subject) });
    meta.Add("Author", { V::String(settings.author) });
    meta.Add("Keywords", { V::String(settings.keywords) });
    meta.Add("Revision", { V::String(settings.revision) });
    meta.Add("Comment", { V::String(settings.comment) });
    WriterRecord& properties = info.Add("Properties70");
    AddProperty(properties, "Original", "Compound", "", "", {});
    AddString(properties, "Original|ApplicationName", settings.creator);
    AddProperty(properties, "Original|DateTime_GMT", "DateTime", "", "", { V::String(DateText(settings.creation)) });
    AddProperty(properties, "LastSaved", "Compound", "", "", {});
    AddString(properties, "LastSaved|ApplicationName", settings.creator);
    AddProperty(properties, "LastSaved|DateTime_GMT", "DateTime", "", "", { V::String(DateText(settings.creation)) });
    return header;
}

WriterRecord GlobalSettings(const FbxWriterScene::Settings& settings)
{
    WriterRecord global("GlobalSettings");
    global.Add("Version", { V::Int32(1000) });
    WriterRecord& properties = global.Add("Properties70");
    // Y up, Z front, X right: right-handed.
    AddInt(properties, "UpAxis", 1);
    AddInt(properties, "UpAxisSign", 1);
    AddInt(properties, "FrontAxis", 2);
    AddInt(properties, "FrontAxisSign", 1);
    AddInt(properties, "CoordAxis", 0);
    AddInt(properties, "CoordAxisSign", 1);
    AddInt(properties, "OriginalUpAxis", 1);
    AddInt(properties, "OriginalUpAxisSign", 1);
    AddDouble(properties, "UnitScaleFactor", settings.unitScaleFactor);
    AddDouble(properties, "OriginalUnitScaleFactor", settings.unitScaleFactor);
    AddProperty(
        properties, "AmbientColor", "ColorRGB", "Color", "", { V::Double(0.0), V::Double(0.0), V::Double(0.0) });
    AddString(properties, "DefaultCamera", "Producer Perspective");
    // The mode names the frame rate; CustomFrameRate below is written in every case, but gives the
    // rate only when the mode is the custom one.
    AddEnum(properties, "TimeMode", settings.timeMode);
    AddEnum(properties, "TimeProtocol", 1);
    AddEnum(properties, "SnapOnFrameMode", 0);
    AddTime(properties, "TimeSpanStart", settings.startTicks);
    AddTime(properties, "TimeSpanStop", settings.stopTicks);
    AddDouble(properties, "CustomFrameRate", settings.customFrameRate);
    return global;
}

} // namespace

FbxWriterScene::FbxWriterScene(Settings settings)
    : m_Settings(std::move(settings))
{
}

int FbxWriterScene::AddSkeletonNode(const std::string& name, int parent, double size,
    const std::array<double, 3>& translation, const std::array<double, 3>& rotation)
{
    Node node;
    node.name = name;
    // Only a node already added can be a parent; any other index makes the node a root. With two
    // nodes present, parent 1 is kept and parent 2 becomes -1. Serialize depends on this, as it
    // looks up the parent's id while still walking the nodes in order.
    node.parent = parent >= 0 && parent < NodeCount() ? parent : -1;
    node.size = size;
    node.translation = translation;
    node.rotation = rotation;
    m_Nodes.push_back(std::move(node));
    return NodeCount() - 1;
}

// Compares whole names exactly and returns the lowest index, so of several nodes with one name
// only the first can be found; -1 means no match.
int FbxWriterScene::FindNode(const std::string& name) const
{
    for (int i = 0; i < NodeCount(); ++i) {
        if (m_Nodes[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return -1;
}

// Marks a channel as animated without giving it keys. Serialize then writes a curve holding the
// rest value. Calling it again for the same channel changes nothing, and a bad node or channel is
// ignored.
void FbxWriterScene::AddCurve(int node, Channel channel)
{
    if (node < 0 || node >= NodeCount() || channel < TranslationX || channel > RotationZ) {
        return;
    }
    m_Nodes[static_cast<std::size_t>(node)].curves[static_cast<std::size_t>(channel)].present = true;
}

void FbxWriterScene::AddKeys(int node, Channel channel, const std::vector<Key>& keys)
{
    AddCurve(node, channel);
    // AddCurve ignores bad arguments without reporting it, so the range has to be tested again
    // before indexing.
    if (node < 0 || node >= NodeCount() || channel < TranslationX || channel > RotationZ) {
        return;
    }
    std::vector<Key>& target = m_Nodes[static_cast<std::size_t>(node)].curves[static_cast<std::size_t>(channel)].keys;
    // Keys go behind those of earlier calls and are neither sorted nor merged, so they reach the
    // file in the order of the calls. An empty list still leaves the curve marked as present.
    target.insert(target.end(), keys.begin(), keys.end());
}

std::string FbxWriterScene::Serialize() const
{
    // Every object takes the next number, so ids are unique within the file. 0 is not handed out,
    // because it stands for the scene's root node.
    std::int64_t nextId = 1000000000LL;
    const auto newId = [&nextId] { return nextId++; };
    std::vector<WriterRecord> records;
    records.push_back(HeaderExtension(m_Settings));
    if (m_Settings.format == Format::Binary) {
        records.emplace_back("FileId",
            std::vector<V> {
                V::Raw(std::string("\x28\xb3\x2a\xeb\xb6\x24\xcc\xc2\xbf\xc8\xb0\x2a\xa9\x2b\xfc\xf1", 16)) });
    }
    records.emplace_back("CreationTime", std::vector<V> { V::String(DateText(m_Settings.creation)) });
    records.emplace_back("Creator", std::vector<V> { V::String(m_Settings.creator) });
    records.push_back(GlobalSettings(m_Settings));

    // This reference is good only until `records` grows again, so the document is completed before
    // "References" is added.
    WriterRecord& documents = records.emplace_back("Documents");
    documents.Add("Count", { V::Int32(1) });
    WriterRecord& document
        = documents.Add("Document", { V::Int64(newId()), V::String(m_Settings.sceneName), V::String("Scene") });
    WriterRecord& documentProperties = document.Add("Properties70");
    AddProperty(documentProperties, "SourceObject", "object", "", "", {});
    AddString(documentProperties, "ActiveAnimStackName", m_Settings.stackName);
    document.Add("RootNode", { V::Int64(0) });
    records.emplace_back("References");

    // Built apart from `records`, because "Definitions" must come before them in the file but
    // needs counts that are known only after the node loop.
    WriterRecord objects("Objects");
    WriterRecord connections("Connections");
    // Child first, then parent. "OO" links two objects; the "OP" form below links an object to a
    // named property of the parent.
    const auto connect = [&connections](std::int64_t child, std::int64_t parent) {
        connections.Add("C", { V::String("OO"), V::Int64(child), V::Int64(parent) });
    };
    const auto connectProperty = [&connections](std::int64_t child, std::int64_t parent, const char* property) {
        connections.Add("C", { V::String("OP"), V::Int64(child), V::Int64(parent), V::String(property) });
    };

    // The ids are taken before the loop, since curve nodes connect to the layer while its own
    // record is added only afterwards.
    const std::int64_t stack = newId();
    const std::int64_t layer = newId();
    int curveNodeCount = 0;
    int curveCount = 0;
    std::vector<std::int64_t> modelIds;
    for (const Node& node : m_Nodes) {
        const bool root = node.parent < 0;
        const std::int64_t attribute = newId();
        const std::int64_t model = newId();
        // Filled in node order, so modelIds[i] is the model of node i and a child finds its
        // parent's id there.
        modelIds.push_back(model);
        const char* kind = root ? "Root" : "LimbNode";
        WriterRecord& attributeRecord = objects.Add("NodeAttribute",
            { V::Int64(attribute), V::String(ObjectName(node.name, "NodeAttribute")), V::String(kind) });
        AddDouble(attributeRecord.Add("Properties70"), "Size", node.size);
        attributeRecord.Add("TypeFlags",
            root ? std::vector<V> { V::String("Null"), V::String("Skeleton"), V::String("Root") }
                 : std::vector<V> { V::String("Skeleton") });

        // Adding to `objects` may move the records already in it, so attributeRecord must not be
        // used from here on. The same goes for modelRecord once the first curve node is added.
        WriterRecord& modelRecord
            = objects.Add("Model", { V::Int64(model), V::String(ObjectName(node.name, "Model")), V::String(kind) });
        modelRecord.Add("Version", { V::Int32(232) });
        WriterRecord& properties = modelRecord.Add("Properties70");
        AddEnum(properties, "RotationOrder", 0);
        AddProperty(properties, "RotationActive", "bool", "", "", { V::Int32(1) });
        AddEnum(properties, "InheritType", 1);
        AddInt(properties, "DefaultAttributeIndex", 0);
        // The rest pose, which holds where no curve applies. Curve nodes attach to these two
        // properties by name, so the names must match kProperties below.
        AddProperty(properties, "Lcl Translation", "Lcl Translation", "", "A",
            { V::Double(node.translation[0]), V::Double(node.translation[1]), V::Double(node.translation[2]) });
        AddProperty(properties, "Lcl Rotation", "Lcl Rotation", "", "A",
            { V::Double(node.rotation[0]), V::Double(node.rotation[1]), V::Double(node.rotation[2]) });
        modelRecord.Add("Culling", { V::String("CullingOff") });

        connect(attribute, model);
        // A root hangs under id 0, the RootNode given in the document record.
        connect(model, root ? 0 : modelIds[static_cast<std::size_t>(node.parent)]);

        static const char* const kCurveNodeNames[2] = { "T", "R" };
        static const char* const kProperties[2] = { "Lcl Translation", "Lcl Rotation" };
        static const char* const kAxes[3] = { "d|X", "d|Y", "d|Z" };
        for (int group = 0; group < 2; ++group) {
            // The six channels lie as three translations followed by three rotations: group 1
            // starts at index 3, so curves[2] is then channel 5, RotationZ.
            const Curve* curves = &node.curves[static_cast<std::size_t>(group * 3)];
            if (!curves[0].present && !curves[1].present && !curves[2].present) {
                continue;
            }
            const std::array<double, 3>& rest = group == 0 ? node.translation : node.rotation;
            const std::int64_t curveNode = newId();
            ++curveNodeCount;
            WriterRecord& curveNodeRecord = objects.Add("AnimationCurveNode",
                { V::Int64(curveNode), V::String(ObjectName(kCurveNodeNames[group], "AnimCurveNode")), V::String("") });
            WriterRecord& curveNodeProperties = curveNodeRecord.Add("Properties70");
            // All three axes get their rest value even if only one has a curve; an axis without
            // one then keeps its rest value.
            for (int axis = 0; axis < 3; ++axis) {
                AddProperty(curveNodeProperties, kAxes[axis], "Number", "", "A",
                    { V::Double(rest[static_cast<std::size_t>(axis)]) });
            }
            connect(curveNode, layer);
            connectProperty(curveNode, model, kProperties[group]);
            for (int axis = 0; axis < 3; ++axis) {
                if (!curves[axis].present) {
                    continue;
                }
                const std::int64_t curve = newId();
                ++curveCount;
                std::vector<std::int64_t> times;
                std::vector<float> values;
                times.reserve(curves[axis].keys.size() + 1);
                values.reserve(curves[axis].keys.size() + 1);
                for (const Key& key : curves[axis].keys) {
                    times.push_back(key.ticks);
                    values.push_back(key.value);
                }
                // A curve without keys stands for the rest value, and some readers fail on one (Assimp reads
                // past its end): it holds that value once, at the start.
                if (times.empty()) {
                    times.push_back(m_Settings.startTicks);
                    values.push_back(static_cast<float>(rest[static_cast<std::size_t>(axis)]));
                }
                float weights = 0.0f;
                // The bits are copied, not converted, because the file keeps this packed pair in a
                // float array. They form an ordinary float, so widening to double in FloatArray
                // and narrowing again on output gives back the same bits.
                std::memcpy(&weights, &kThirdWeights, sizeof(weights));
                // Has to be read before `times` is moved into its record below, which would leave
                // the vector without a dependable size.
                const auto count = static_cast<std::int32_t>(times.size());
                WriterRecord& curveRecord = objects.Add(
                    "AnimationCurve", { V::Int64(curve), V::String(ObjectName("", "AnimCurve")), V::String("") });
                curveRecord.Add("Default", { V::Double(rest[static_cast<std::size_t>(axis)]) });
                curveRecord.Add("KeyVer", { V::Int32(kCurveKeyVersion) });
                curveRecord.Add("KeyTime", { V::Int64Array(std::move(times)) });
                curveRecord.Add("KeyValueFloat", { V::FloatArray(std::move(values)) });
                // Keys share their attributes: one flags entry, one set of four floats, and a
                // reference count saying how many keys in a row use them. A curve of 250 keys
                // therefore writes 250 as its only count.
                curveRecord.Add("KeyAttrFlags", { V::Int32Array({ kLinearAutoKeyFlags }) });
                curveRecord.Add("KeyAttrDataFloat", { V::FloatArray({ 0.0f, 0.0f, weights, 0.0f }) });
                curveRecord.Add("KeyAttrRefCount", { V::Int32Array({ count }) });
                connectProperty(curve, curveNode, kAxes[axis]);
            }
        }
    }
    WriterRecord& stackRecord = objects.Add(
        "AnimationStack", { V::Int64(stack), V::String(ObjectName(m_Settings.stackName, "AnimStack")), V::String("") });
    WriterRecord& stackProperties = stackRecord.Add("Properties70");
    AddTime(stackProperties, "LocalStart", m_Settings.startTicks);
    AddTime(stackProperties, "LocalStop", m_Settings.stopTicks);
    AddTime(stackProperties, "ReferenceStart", m_Settings.startTicks);
    AddTime(stackProperties, "ReferenceStop", m_Settings.stopTicks);
    // Readers expect a layer's nested list even when it is empty.
    objects
        .Add("AnimationLayer",
            { V::Int64(layer), V::String(ObjectName(m_Settings.layerName, "AnimLayer")), V::String("") })
        .Add("Properties70");
    // The last link of the chain: values flow from curve to curve node, layer and stack.
    connect(layer, stack);

    WriterRecord& definitions = records.emplace_back("Definitions");
    definitions.Add("Version", { V::Int32(100) });
    // The counts must agree with the objects written above. Two nodes, one of them with three
    // rotation curves, give 1 + 1 + 1 + 2 + 2 + 1 + 3 = 11 in total.
    const std::pair<const char*, int> kinds[]
        = { { "GlobalSettings", 1 }, { "AnimationStack", 1 }, { "AnimationLayer", 1 }, { "NodeAttribute", NodeCount() },
              { "Model", NodeCount() }, { "AnimationCurveNode", curveNodeCount }, { "AnimationCurve", curveCount } };
    int total = 0;
    for (const auto& kind : kinds) {
        total += kind.second;
    }
    definitions.Add("Count", { V::Int32(total) });
    for (const auto& kind : kinds) {
        // A kind with no objects is left out; it added 0 to the total, so the sum still agrees
        // with the entries.
        if (kind.second > 0) {
            definitions.Add("ObjectType", { V::String(kind.first) }).Add("Count", { V::Int32(kind.second) });
        }
    }
    // Growing `records` ends the use of `definitions`, which is complete by now.
    records.push_back(std::move(objects));
    records.push_back(std::move(connections));

    WriterRecord& takes = records.emplace_back("Takes");
    takes.Add("Current", { V::String(m_Settings.stackName) });
    WriterRecord& take = takes.Add("Take", { V::String(m_Settings.stackName) });
    take.Add("FileName", { V::String(m_Settings.stackName + ".tak") });
    take.Add("LocalTime", { V::Int64(m_Settings.startTicks), V::Int64(m_Settings.stopTicks) });
    take.Add("ReferenceTime", { V::Int64(m_Settings.startTicks), V::Int64(m_Settings.stopTicks) });

    // An empty string from the binary writer, its sign of failure, is passed on to the caller as
    // it is.
    return m_Settings.format == Format::Binary ? ToBinaryFbx(records, m_Settings.version)
                                               : ToAsciiFbx(records, m_Settings.version);
}

} // namespace velk::platform::fbx
