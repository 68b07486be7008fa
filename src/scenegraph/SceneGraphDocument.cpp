#include "scenegraph/SceneGraph.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/TimeStamp.h"
#include "importexport/versions/LoaderQNVRVersions.h"
#include "maths/RotationValue.h"
#include "maths/ScalarFunctions.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDocumentValue.h"
#include "scenegraph/SGJsonTextReader.h"
#include "scenegraph/SGJsonTextWriter.h"
#include "scenegraph/SGSpline.h"
#include "scenegraph/SceneGraphServices.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

namespace velk::scenegraph {

namespace T = scene::NodeTypes;

// What the reader takes from an attribute entry. Its texts are reused from one entry to the next. Outside the
// anonymous namespace: the reader's lambdas, members of the graph's templates, hold one.
struct SGDocumentAttributeEntry {
    std::string name;
    std::string uuid;
    std::string sourceHub;
    // The entry's "value" in a parsed text; unused for Qt's tree.
    const rapidjson::Value* textValue = nullptr;
};

namespace {

using AttributeEntry = SGDocumentAttributeEntry;

constexpr double kFileVersion = 5.0;
constexpr int kFileSystemVersion = 2;
constexpr int kFileSystemMinorVersion = 0;

// The barycenter has no name in the node-type table, so its entries would read back as "NoType" and be lost.
// Documents name it with this word instead; older documents, which wrote "NoType", still read as before.
const char* const kBarycenterTypeName = "Barycenter";

int DocumentNodeType(const std::string& typeName)
{
    if (typeName == kBarycenterTypeName) {
        return T::Barycenter;
    }
    return scene::StringToNodeType(typeName);
}

std::optional<SGDocumentValue> DocumentValueOf(const SGBaseAttribute& attribute)
{
    const SGBaseNode* node = attribute.GetNode();
    return node != nullptr ? node->DocumentValue(attribute) : std::nullopt;
}

// The node's attribute entries with the values the document keeps where they are not the ones held now.
void KeepDocumentValues(SGBaseNode& node, QJsonObject& object)
{
    std::map<QString, QJsonValue> kept;
    for (const auto& entry : node.Attributes()) {
        if (const std::optional<SGDocumentValue> value = DocumentValueOf(*entry.second)) {
            kept.emplace(QString::fromStdString(entry.second->GetUuid()), value->ToJson());
        }
    }
    if (kept.empty()) {
        return;
    }
    QJsonArray attributes = object.value("attributes").toArray();
    for (int i = 0; i < attributes.size(); ++i) {
        QJsonObject attribute = attributes.at(i).toObject();
        const auto found = kept.find(attribute.value("uuid").toString());
        if (found != kept.end()) {
            attribute.insert("value", found->second);
            attributes.replace(i, attribute);
        }
    }
    object.insert("attributes", attributes);
}

QJsonObject DocumentNodeObject(SceneGraph& graph, const std::string& uuid)
{
    QJsonObject object = graph.NodeToJson(uuid);
    SGBaseNode* node = graph.GetNode(uuid);
    if (node != nullptr && !object.isEmpty()) {
        object.insert("type", QString::fromStdString(SceneGraph::DocumentTypeName(*node)));
        KeepDocumentValues(*node, object);
    }
    return object;
}

// A document that breaks what the reader relies on: reported with the place it was noticed, then skipped.
void ReportInvalidDocument(
    int line, const char* format, const std::string& first = std::string(), const std::string& second = std::string())
{
    common::PrintMessage(3, "%s(%d): ", "SceneGraph", line);
    common::PrintMessage(3, format, first.c_str(), second.c_str());
}

// Whether the identity is in the list. A node just made is its last entry: searching from the end keeps reading
// a document of n nodes linear.
bool ListedFromTheEnd(const std::vector<std::string>& list, const std::string& uuid)
{
    return std::find(list.rbegin(), list.rend(), uuid) != list.rend();
}

// A node is recorded under the identity it was made with; once it takes its stored identity the records follow.
void FollowRenamedNode(std::set<std::string>& modified, std::vector<std::string>& created, const std::string& oldUuid,
    const std::string& newUuid)
{
    if (modified.erase(oldUuid) != 0) {
        modified.insert(newUuid);
    }
    // The identity a node was made with is fresh, so it is listed once at most, and usually last.
    const auto listed = std::find(created.rbegin(), created.rend(), oldUuid);
    if (listed != created.rend()) {
        created.erase(std::next(listed).base());
    }
}

bool ContainsAttribute(const SGDestinationList& list, SGBaseAttribute* attribute)
{
    return list.count(attribute) != 0;
}

// The lookups of the document reader on a Qt object; SGJsonTextObject makes the same on a parsed text.
class QtJsonObject {
public:
    explicit QtJsonObject(QJsonObject object)
        : m_Object(std::move(object))
    {
    }

    std::string String(const char* key) const { return m_Object.value(QLatin1String(key)).toString().toStdString(); }
    long long ArraySize(const char* key) const
    {
        const QJsonValue value = m_Object.value(QLatin1String(key));
        return value.isArray() ? value.toArray().size() : -1;
    }
    bool Bool(const char* key) const { return m_Object.value(QLatin1String(key)).toBool(false); }
    QJsonValue Value(const char* key) const { return m_Object.value(QLatin1String(key)); }
    template <typename Visit> void ForEachObject(const char* key, Visit&& visit) const
    {
        for (const QJsonValue& entry : m_Object.value(QLatin1String(key)).toArray()) {
            visit(QtJsonObject(entry.toObject()));
        }
    }

private:
    QJsonObject m_Object;
};

void ReadAttributeEntry(const QtJsonObject& object, AttributeEntry& entry)
{
    entry.name = object.String("name");
    entry.uuid = object.String("uuid");
    entry.sourceHub = object.String("sourceHub");
}

void ReadAttributeEntry(const SGJsonTextObject& object, AttributeEntry& entry)
{
    static const std::string_view kKeys[] = { "name", "uuid", "sourceHub", "value" };
    const rapidjson::Value* found[4];
    object.FindMembers(kKeys, found);
    SGJsonTextObject::AssignString(found[0], entry.name);
    SGJsonTextObject::AssignString(found[1], entry.uuid);
    SGJsonTextObject::AssignString(found[2], entry.sourceHub);
    entry.textValue = found[3];
}

// The common value types read straight from the parsed text, giving what SGValueForm::FromJson gives for the
// same value in Qt's tree: a number of the wrong kind reads as 0, an integer that is not integral or out of range
// as 0, a short array with zeros for the missing numbers. False when the value is refused.
double TextNumber(const rapidjson::Value* value)
{
    if (value == nullptr || !value->IsNumber()) {
        return 0.0;
    }
    return value->IsInt64() ? static_cast<double>(value->GetInt64()) : value->GetDouble();
}

double TextArrayNumber(const rapidjson::Value* array, rapidjson::SizeType index)
{
    return array != nullptr && array->IsArray() && index < array->Size() ? TextNumber(&(*array)[index]) : 0.0;
}

std::int64_t TextInteger(const rapidjson::Value* value, std::int64_t low, std::int64_t high)
{
    if (value == nullptr || !value->IsNumber()) {
        return 0;
    }
    const double number = TextNumber(value);
    if (!std::isfinite(number) || std::trunc(number) != number || number < static_cast<double>(low)
        || number > static_cast<double>(high)) {
        return 0;
    }
    return static_cast<std::int64_t>(number);
}

bool ReadTextValue(const rapidjson::Value* value, bool& target)
{
    target = value != nullptr && value->IsBool() && value->GetBool();
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, int& target)
{
    target = static_cast<int>(
        TextInteger(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, unsigned int& target)
{
    target = static_cast<unsigned int>(
        TextInteger(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()));
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, double& target)
{
    target = TextNumber(value);
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, maths::Real3& target)
{
    target = maths::Real3(TextArrayNumber(value, 0), TextArrayNumber(value, 1), TextArrayNumber(value, 2));
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, maths::QuatExpMap& target)
{
    maths::Real3 vector;
    ReadTextValue(value, vector);
    target = maths::QuatExpMap(vector);
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, maths::Quaternion& target)
{
    target = maths::Quaternion(
        TextArrayNumber(value, 0), TextArrayNumber(value, 1), TextArrayNumber(value, 2), TextArrayNumber(value, 3));
    return true;
}

// Four rows of four numbers, or refused.
bool ReadTextValue(const rapidjson::Value* value, maths::Matrix4x4& target)
{
    if (value == nullptr || !value->IsArray() || value->Size() != 4) {
        return false;
    }
    for (const rapidjson::Value& row : value->GetArray()) {
        if (!row.IsArray() || row.Size() != 4) {
            return false;
        }
    }
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
        for (rapidjson::SizeType j = 0; j < 4; ++j) {
            target[static_cast<int>(i)][static_cast<int>(j)] = TextNumber(&(*value)[i][j]);
        }
    }
    return true;
}

template <typename E> std::enable_if_t<std::is_enum_v<E>, bool> ReadTextValue(const rapidjson::Value* value, E& target)
{
    int number = 0;
    ReadTextValue(value, number);
    target = static_cast<E>(number);
    return true;
}

bool ReadTextValue(const rapidjson::Value* value, float& target)
{
    target = static_cast<float>(TextNumber(value));
    return true;
}

// A record that is no object reads as an empty one; a joint list shorter than the weights gives 0 for the rest.
bool ReadTextValue(const rapidjson::Value* value, scene::Mesh::WeightsInfos& target)
{
    static const std::string_view kKeys[] = { "vertexID", "weights", "boneIndices" };
    const rapidjson::Value* found[3];
    SGJsonTextObject(value).FindMembers(kKeys, found);
    target.vertexID = maths::TruncateToInt(TextNumber(found[0]));
    target.weights.clear();
    target.boneIndices.clear();
    if (found[1] == nullptr || !found[1]->IsArray()) {
        return true;
    }
    const rapidjson::SizeType count = found[1]->Size();
    target.weights.reserve(count);
    target.boneIndices.reserve(count);
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        target.weights.push_back(static_cast<float>(TextNumber(&(*found[1])[i])));
        target.boneIndices.push_back(static_cast<float>(TextArrayNumber(found[2], i)));
    }
    return true;
}

// A value that is no array reads as an empty list; a refused entry (a malformed matrix) is left out.
template <typename E> bool ReadTextValue(const rapidjson::Value* value, std::vector<E>& target)
{
    target.clear();
    if (value == nullptr || !value->IsArray()) {
        return true;
    }
    target.reserve(value->Size());
    for (const rapidjson::Value& entry : value->GetArray()) {
        E element {};
        if (ReadTextValue(&entry, element)) {
            target.push_back(std::move(element));
        }
    }
    return true;
}

template <typename T> bool SetTextValue(SGBaseAttribute* attribute, const rapidjson::Value* value)
{
    auto* typed = static_cast<SGAttribute<T>*>(attribute);
    T read {};
    if (ReadTextValue(value, read)) {
        typed->SetReadValue(std::move(read));
    }
    typed->SettleAfterRead();
    return true;
}

// Texts are read here only in ASCII, which reads the same with or without the round trip through Qt's UTF-16
// strings; any other text is left to Qt.
template <> bool SetTextValue<std::string>(SGBaseAttribute* attribute, const rapidjson::Value* value)
{
    std::string read;
    if (value != nullptr && value->IsString()) {
        const char* text = value->GetString();
        const rapidjson::SizeType length = value->GetStringLength();
        const auto ascii = [](char character) { return static_cast<unsigned char>(character) < 0x80; };
        if (!std::all_of(text, text + length, ascii)) {
            return false;
        }
        read.assign(text, length);
    }
    auto* typed = static_cast<SGAttribute<std::string>*>(attribute);
    typed->SetReadValue(std::move(read));
    typed->SettleAfterRead();
    return true;
}

// Texts as above: a list holding any other text is left to Qt.
template <> bool SetTextValue<std::vector<std::string>>(SGBaseAttribute* attribute, const rapidjson::Value* value)
{
    std::vector<std::string> read;
    if (value != nullptr && value->IsArray()) {
        read.reserve(value->Size());
        for (const rapidjson::Value& entry : value->GetArray()) {
            std::string& text = read.emplace_back();
            if (!entry.IsString()) {
                continue;
            }
            const char* characters = entry.GetString();
            const rapidjson::SizeType length = entry.GetStringLength();
            const auto ascii = [](char character) { return static_cast<unsigned char>(character) < 0x80; };
            if (!std::all_of(characters, characters + length, ascii)) {
                return false;
            }
            text.assign(characters, length);
        }
    }
    auto* typed = static_cast<SGAttribute<std::vector<std::string>>*>(attribute);
    typed->SetReadValue(std::move(read));
    typed->SettleAfterRead();
    return true;
}

// The value types of a character's attributes, by the attribute's exact class. A class met under another
// type_info object (one from another module) only takes the slower path through Qt's value.
struct TextValueSetter {
    const std::type_info* type;
    bool (*set)(SGBaseAttribute*, const rapidjson::Value*);
};

template <typename T> TextValueSetter SetterOf()
{
    return { &typeid(SGAttribute<T>), &SetTextValue<T> };
}

const TextValueSetter kTextValueSetters[] = { SetterOf<double>(), SetterOf<std::string>(), SetterOf<maths::Matrix4x4>(),
    SetterOf<maths::QuatExpMap>(), SetterOf<bool>(), SetterOf<maths::Real3>(), SetterOf<scene::KeyTangentMode>(),
    SetterOf<scene::KeyManipulationMode>(), SetterOf<int>(), SetterOf<unsigned int>(), SetterOf<maths::Quaternion>(),
    SetterOf<std::vector<float>>(), SetterOf<std::vector<unsigned int>>(), SetterOf<std::vector<int>>(),
    SetterOf<std::vector<maths::Matrix4x4>>(), SetterOf<std::vector<maths::Real3>>(),
    SetterOf<std::vector<maths::Quaternion>>(), SetterOf<std::vector<scene::Mesh::WeightsInfos>>(),
    SetterOf<std::vector<std::string>>() };

void SetValueFromEntry(SGBaseAttribute* attribute, const QtJsonObject& object, const AttributeEntry&)
{
    attribute->SetFromJson(object.Value("value"));
}

void SetValueFromEntry(SGBaseAttribute* attribute, const SGJsonTextObject&, const AttributeEntry& entry)
{
    const std::type_info* type = &typeid(*attribute);
    for (const TextValueSetter& setter : kTextValueSetters) {
        if (setter.type == type) {
            if (setter.set(attribute, entry.textValue)) {
                return;
            }
            break;
        }
    }
    attribute->SetFromJson(
        entry.textValue != nullptr ? SGJsonTextReader::ToQt(*entry.textValue) : QJsonValue(QJsonValue::Undefined));
}

// What a document's value of an input must be to be a rotation: a rotation vector, a quaternion, or a list of
// quaternions; anything else is no rotation the document could give.
enum class RotationKind { None, Vector, Quaternion, Quaternions };

RotationKind RotationKindOf(const SGBaseAttribute& attribute)
{
    if (!attribute.IsInput()) {
        return RotationKind::None;
    }
    if (dynamic_cast<const SGAttribute<maths::QuatExpMap>*>(&attribute) != nullptr) {
        return RotationKind::Vector;
    }
    if (dynamic_cast<const SGAttribute<maths::Quaternion>*>(&attribute) != nullptr) {
        return RotationKind::Quaternion;
    }
    if (dynamic_cast<const SGAttribute<std::vector<maths::Quaternion>>*>(&attribute) != nullptr) {
        return RotationKind::Quaternions;
    }
    return RotationKind::None;
}

// A rotation vector a document gives is a list of three numbers (a short list reads the missing ones as 0), finite,
// that turns less than maths::kLongestRotationVector; a quaternion a list of four numbers of length 1 (within
// maths::kUnitTolerance); a list of quaternions a list of those. Anything else is refused rather than read as some
// other rotation, or as a scaling the pose and the solve would take for one.
maths::RotationFault RotationFault(const QJsonValue& value, RotationKind kind)
{
    if (!value.isArray()) {
        return maths::RotationFault::NotNumbers;
    }
    const QJsonArray numbers = value.toArray();
    if (kind == RotationKind::Quaternions) {
        for (const QJsonValue& element : numbers) {
            const maths::RotationFault fault = RotationFault(element, RotationKind::Quaternion);
            if (fault != maths::RotationFault::None) {
                return fault;
            }
        }
        return maths::RotationFault::None;
    }
    for (const QJsonValue& number : numbers) {
        if (!number.isDouble()) {
            return maths::RotationFault::NotNumbers;
        }
    }
    if (kind == RotationKind::Quaternion) {
        return maths::CheckQuaternion(maths::Quaternion(JsonArrayNumber(numbers, 0), JsonArrayNumber(numbers, 1),
            JsonArrayNumber(numbers, 2), JsonArrayNumber(numbers, 3)));
    }
    return maths::CheckRotationVector(
        maths::Real3(JsonArrayNumber(numbers, 0), JsonArrayNumber(numbers, 1), JsonArrayNumber(numbers, 2)));
}

// The same read straight from the parsed text, as its reader reads the value: a scene holds a rotation for each
// key of a rotation curve, too many to go through Qt's tree.
maths::RotationFault RotationFault(const rapidjson::Value* value, RotationKind kind)
{
    if (value == nullptr || !value->IsArray()) {
        return maths::RotationFault::NotNumbers;
    }
    if (kind == RotationKind::Quaternions) {
        for (const rapidjson::Value& element : value->GetArray()) {
            const maths::RotationFault fault = RotationFault(&element, RotationKind::Quaternion);
            if (fault != maths::RotationFault::None) {
                return fault;
            }
        }
        return maths::RotationFault::None;
    }
    for (const rapidjson::Value& number : value->GetArray()) {
        if (!number.IsNumber()) {
            return maths::RotationFault::NotNumbers;
        }
    }
    if (kind == RotationKind::Quaternion) {
        return maths::CheckQuaternion(maths::Quaternion(TextArrayNumber(value, 0), TextArrayNumber(value, 1),
            TextArrayNumber(value, 2), TextArrayNumber(value, 3)));
    }
    return maths::CheckRotationVector(
        maths::Real3(TextArrayNumber(value, 0), TextArrayNumber(value, 1), TextArrayNumber(value, 2)));
}

maths::RotationFault RotationFaultOf(const QtJsonObject& object, const AttributeEntry&, RotationKind kind)
{
    return RotationFault(object.Value("value"), kind);
}

maths::RotationFault RotationFaultOf(const SGJsonTextObject&, const AttributeEntry& entry, RotationKind kind)
{
    return RotationFault(entry.textValue, kind);
}

// An entry's value as Qt holds it, for the message that quotes it.
QJsonValue EntryValue(const QtJsonObject& object, const AttributeEntry&)
{
    return object.Value("value");
}

QJsonValue EntryValue(const SGJsonTextObject&, const AttributeEntry& entry)
{
    return entry.textValue != nullptr ? SGJsonTextReader::ToQt(*entry.textValue) : QJsonValue(QJsonValue::Undefined);
}

// The value as the file wrote it, shortened for a message.
QString ShownValue(const QJsonValue& value)
{
    constexpr int kLongest = 80;
    // Wrapped in a list, which a JSON text needs around a number or a string, then unwrapped.
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
    const QString text = wrapped.mid(1, wrapped.size() - 2);
    return text.size() > kLongest ? text.left(kLongest) + QStringLiteral("...") : text;
}

void ReportRefusedRotation(
    SGBaseNode& node, const SGBaseAttribute& attribute, const QJsonValue& value, maths::RotationFault fault)
{
    const QString name = QString::fromStdString(node.GetName());
    const QString attributeName = QString::fromStdString(attribute.GetName());
    command::gLogger.Report(
        QStringLiteral("%1: the file's %2 %3 is %4 (%5), so it was refused.")
            .arg(name, attributeName, ShownValue(value), QString::fromStdString(maths::RotationFaultNoun(fault)),
                QString::fromStdString(maths::DescribeRotationFault(fault))),
        QStringLiteral("%1 keeps the %2 a new node has; please set it again if it mattered.").arg(name, attributeName),
        command::Logger::Warning);
}

// The common value types written straight from the value, as Qt writes their JSON form (SGValueForm::ToJson).
void WriteValueText(bool value, SGJsonTextWriter& writer)
{
    writer.Bool(value);
}

void WriteValueText(int value, SGJsonTextWriter& writer)
{
    writer.Number(static_cast<double>(value));
}

void WriteValueText(unsigned int value, SGJsonTextWriter& writer)
{
    writer.Number(static_cast<double>(static_cast<std::int32_t>(value)));
}

void WriteValueText(double value, SGJsonTextWriter& writer)
{
    writer.Number(value);
}

void WriteValueText(const std::string& value, SGJsonTextWriter& writer)
{
    writer.String(value);
}

void WriteNumbersText(std::initializer_list<double> numbers, SGJsonTextWriter& writer)
{
    writer.Raw('[');
    bool first = true;
    for (const double number : numbers) {
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        writer.Number(number);
    }
    writer.Raw(']');
}

void WriteValueText(const maths::Real3& value, SGJsonTextWriter& writer)
{
    WriteNumbersText({ value.x, value.y, value.z }, writer);
}

void WriteValueText(const maths::Quaternion& value, SGJsonTextWriter& writer)
{
    WriteNumbersText({ value.x, value.y, value.z, value.w }, writer);
}

void WriteValueText(const maths::QuatExpMap& value, SGJsonTextWriter& writer)
{
    WriteValueText(value.GetExpMap(), writer);
}

void WriteValueText(const maths::Matrix4x4& value, SGJsonTextWriter& writer)
{
    writer.Raw('[');
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            writer.Raw(',');
        }
        WriteNumbersText({ value[i][0], value[i][1], value[i][2], value[i][3] }, writer);
    }
    writer.Raw(']');
}

void WriteValueText(const std::vector<std::string>& value, SGJsonTextWriter& writer)
{
    writer.Raw('[');
    bool first = true;
    for (const std::string& element : value) {
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        writer.String(element);
    }
    writer.Raw(']');
}

void WriteValueText(float value, SGJsonTextWriter& writer)
{
    writer.Number(static_cast<double>(value));
}

// A skin-weight record as SGValueForm writes it: the members in Qt's sorted key order, as many joints as weights.
void WriteValueText(const scene::Mesh::WeightsInfos& value, SGJsonTextWriter& writer)
{
    writer.Raw("{\"boneIndices\":[");
    for (std::size_t i = 0; i < value.weights.size(); ++i) {
        if (i > 0) {
            writer.Raw(',');
        }
        writer.Number(i < value.boneIndices.size() ? static_cast<double>(value.boneIndices[i]) : 0.0);
    }
    writer.Raw("],\"vertexID\":");
    writer.Number(static_cast<double>(static_cast<int>(value.vertexID)));
    writer.Raw(",\"weights\":[");
    for (std::size_t i = 0; i < value.weights.size(); ++i) {
        if (i > 0) {
            writer.Raw(',');
        }
        writer.Number(static_cast<double>(value.weights[i]));
    }
    writer.Raw("]}");
}

template <typename E> void WriteValueText(const std::vector<E>& value, SGJsonTextWriter& writer)
{
    writer.Raw('[');
    bool first = true;
    for (const E& element : value) {
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        WriteValueText(element, writer);
    }
    writer.Raw(']');
}

// Attribute objects list their members in Qt's sorted key order; the writer follows it by hand. The value is
// read before anything else is written, as the tree writer reads it.
template <typename WriteValue>
void WriteAttributeObject(
    SGBaseAttribute* attribute, const std::string& typeText, const WriteValue& writeValue, SGJsonTextWriter& writer)
{
    constexpr std::string_view kNoUuid;
    writer.Raw("{\"attachedNode\":");
    writer.String(attribute->GetNode() != nullptr ? attribute->GetNode()->UuidText() : kNoUuid);
    writer.Raw(",\"inboundAttribute\":");
    writer.String(attribute->GetSource() != nullptr ? attribute->GetSource()->UuidText() : kNoUuid);
    writer.Raw(",\"name\":");
    writer.String(attribute->NameText());
    writer.Raw(",\"outboundAttributes\":[");
    bool first = true;
    for (SGBaseAttribute* destination : attribute->Destinations()) {
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        writer.String(destination->UuidText());
    }
    writer.Raw("],\"sourceHub\":");
    writer.String(attribute->GetSourceHub());
    writer.Raw(",\"type\":");
    writer.String(typeText);
    writer.Raw(",\"uuid\":");
    writer.String(attribute->UuidText());
    writer.Raw(",\"value\":");
    writeValue();
    writer.Raw('}');
}

// An attribute of exactly SGAttribute<T>: its value written straight from it. False for any other class. Each
// class has one type name in the program as linked, so the names' addresses tell the common classes apart without
// comparing the texts; `byAddress` false compares them as the language defines it.
template <typename T>
bool WriteTypedAttributeText(
    SGBaseAttribute* attribute, const std::type_info& type, bool byAddress, SGJsonTextWriter& writer)
{
    const std::type_info& wanted = typeid(SGAttribute<T>);
    if (byAddress ? type.name() != wanted.name() : type != wanted) {
        return false;
    }
    // Documents are written under the scene mutex.
    const T& value = static_cast<SGAttribute<T>*>(attribute)->ValueUnderSceneLock();
    WriteAttributeObject(
        attribute, ValueTypeName(value), [&] { WriteValueText(value, writer); }, writer);
    return true;
}

template <typename... T>
bool WriteAnyTypedAttributeText(
    SGBaseAttribute* attribute, const std::type_info& type, bool byAddress, SGJsonTextWriter& writer)
{
    return (WriteTypedAttributeText<T>(attribute, type, byAddress, writer) || ...);
}

void WriteAttributeText(SGBaseAttribute* attribute, SGJsonTextWriter& writer)
{
    if (const std::optional<SGDocumentValue> kept = DocumentValueOf(*attribute)) {
        std::visit(
            [&](const auto& value) {
                WriteAttributeObject(
                    attribute, ValueTypeName(value), [&] { WriteValueText(value, writer); }, writer);
            },
            kept->Get());
        return;
    }
    const std::type_info& type = typeid(*attribute);
    for (const bool byAddress : { true, false }) {
        if (WriteAnyTypedAttributeText<double, std::string, maths::Matrix4x4, maths::Real3, bool, int,
                maths::QuatExpMap, maths::Quaternion, unsigned int, std::vector<std::string>, std::vector<float>,
                std::vector<unsigned int>, std::vector<int>, std::vector<maths::Matrix4x4>, std::vector<maths::Real3>,
                std::vector<maths::Quaternion>, std::vector<scene::Mesh::WeightsInfos>>(
                attribute, type, byAddress, writer)) {
            return;
        }
    }
    std::string typeText;
    const QJsonValue value = attribute->JsonValue(typeText);
    WriteAttributeObject(
        attribute, typeText, [&] { writer.Value(value); }, writer);
}

// The history is written as empty placeholders, so its links (a diff's Parent fed by the parent diff's Self) would
// name attributes the document does not hold, and reading the file back would report each as a broken connection.
bool WritesConnectionsOf(const SGBaseNode* node)
{
    return node != nullptr && node->GetType() != T::Diff && node->GetType() != T::Branch;
}

// The node's entries of "Connections", each preceded by a comma unless it is the first of the array.
void WriteConnectionsText(SGBaseNode* node, SGJsonTextWriter& writer, bool& first)
{
    const auto write = [&writer, &first](SGBaseAttribute* attribute) {
        SGBaseAttribute* source = attribute->GetSource();
        if (source == nullptr) {
            return;
        }
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        writer.Raw("{\"destination\":");
        writer.String(attribute->UuidText());
        writer.Raw(",\"source\":");
        writer.String(source->UuidText());
        writer.Raw('}');
    };
    for (const auto& entry : node->Attributes()) {
        SGBaseAttribute* attribute = entry.second;
        if (attribute->IsArrayElement()) {
            continue;
        }
        if (attribute->IsArrayInput()) {
            for (SGBaseAttribute* element : attribute->Elements()) {
                write(element);
            }
        } else {
            write(attribute);
        }
    }
}

// Before any node is written, each curve takes the values of its changed keys: the document then keeps the curve's
// tangents for every key (KeyTangentForDocument), never those of whichever keys the writing evaluated first.
template <class Nodes> void SettleCurves(const Nodes& nodes)
{
    for (const auto& entry : nodes) {
        if (auto* curve = dynamic_cast<SGSpline*>(entry.second)) {
            curve->PullControlPoints();
        }
    }
}

} // namespace

std::string SceneGraph::DocumentTypeName(const SGBaseNode& node)
{
    return node.GetType() == T::Barycenter ? std::string(kBarycenterTypeName) : node.GetTypeName();
}

QJsonDocument SceneGraph::ToJsonDocument()
{
    const DocumentWrite write(*this);
    SettleCurves(m_NodesByUuid);
    QJsonObject document;
    document.insert("Date", QString::fromStdString(common::GetTimeStamp()));
    document.insert("NbNodes", static_cast<int>(m_NodesByUuid.size()));
    int major = 0;
    int minor = 0;
    int build = 0;
    QString commit;
    GetVersionInformation(major, minor, build, commit);
    document.insert("Quenvar version", QJsonArray { major, minor, build, commit });
    document.insert("Qnvr file version", kFileVersion);
    document.insert("Qnvr file system", QJsonArray { kFileSystemVersion, kFileSystemMinorVersion });

    QJsonArray nodes;
    QJsonArray connections;
    for (const auto& entry : m_NodesByUuid) {
        const int before = nodes.size();
        nodes.append(DocumentNodeObject(*this, entry.first));
        if (nodes.size() == before) {
            return QJsonDocument();
        }
        if (!WritesConnectionsOf(entry.second)) {
            continue;
        }
        for (const QJsonObject& connection : entry.second->ConnectionsToJson()) {
            connections.append(connection);
        }
    }
    document.insert("Nodes", nodes);
    document.insert("Connections", connections);
    return QJsonDocument(document);
}

// Members in Qt's sorted key order: "Connections", "Date", "NbNodes", "Nodes", then the three version entries.
// Connections come first in the text though the tree gathers them after each node: writing a node evaluates its
// outputs but never connects or disconnects anything, so the two passes see the same graph.
QByteArray SceneGraph::ToJsonText()
{
    SGJsonTextWriter writer;
    // An attribute takes about 300 bytes of text: growing the buffer as it fills would copy it again and again.
    writer.Reserve(std::min<std::size_t>(m_AttributesByUuid.size(), 2000000) * 512 + 4096);
    if (!WriteDocumentText(writer)) {
        return QByteArray();
    }
    return writer.TakeText();
}

bool SceneGraph::WriteJsonText(std::size_t pieceSize, const std::function<void(const char*, std::size_t)>& drain,
    const std::function<void(double)>& written)
{
    SGJsonTextWriter writer;
    if (!written) {
        writer.DrainInPieces(pieceSize, drain);
        if (!WriteDocumentText(writer)) {
            return false;
        }
        writer.Flush();
        return !writer.Overflowed();
    }
    // The attributes are most of the text, and nodes of every size are spread over the uuids' order: their share
    // follows the text's own within a piece or two.
    std::size_t attributes = 0;
    for (const auto& entry : m_NodesByUuid) {
        attributes += entry.second != nullptr ? entry.second->Attributes().size() : 0;
    }
    std::size_t attributesWritten = 0;
    writer.DrainInPieces(pieceSize, [&](const char* piece, std::size_t size) {
        drain(piece, size);
        written(attributes > 0 ? std::min(1.0, static_cast<double>(attributesWritten) / static_cast<double>(attributes))
                               : 0.0);
    });
    if (!WriteDocumentText(writer, &attributesWritten)) {
        return false;
    }
    writer.Flush();
    return !writer.Overflowed();
}

bool SceneGraph::WriteDocumentText(SGJsonTextWriter& writer, std::size_t* attributesWritten)
{
    const DocumentWrite write(*this);
    SettleCurves(m_NodesByUuid);
    writer.Raw("{\"Connections\":[");
    bool first = true;
    for (const auto& entry : m_NodesByUuid) {
        if (WritesConnectionsOf(entry.second)) {
            WriteConnectionsText(entry.second, writer, first);
        }
    }
    writer.Raw("],\"Date\":");
    writer.String(common::GetTimeStamp());
    writer.Raw(",\"NbNodes\":");
    writer.Integer(static_cast<int>(m_NodesByUuid.size()));
    writer.Raw(",\"Nodes\":[");
    first = true;
    for (const auto& entry : m_NodesByUuid) {
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        WriteNodeText(entry.second, writer);
        if (writer.Overflowed()) {
            return false;
        }
        if (attributesWritten != nullptr && entry.second != nullptr) {
            *attributesWritten += entry.second->Attributes().size();
        }
    }
    int major = 0;
    int minor = 0;
    int build = 0;
    QString commit;
    GetVersionInformation(major, minor, build, commit);
    writer.Raw("],\"Qnvr file system\":");
    writer.Value(QJsonArray { kFileSystemVersion, kFileSystemMinorVersion });
    writer.Raw(",\"Qnvr file version\":");
    writer.Number(kFileVersion);
    writer.Raw(",\"Quenvar version\":");
    writer.Value(QJsonArray { major, minor, build, commit });
    writer.Raw('}');
    return !writer.Overflowed();
}

// What NodeToJson gives, with the document's name for the barycenter type, as compact text.
void SceneGraph::WriteNodeText(SGBaseNode* node, SGJsonTextWriter& writer)
{
    if (node == nullptr || node->GetType() == T::Diff || node->GetType() == T::Branch) {
        writer.Raw("{}");
        return;
    }
    writer.Raw("{\"attributes\":[");
    bool first = true;
    for (const auto& entry : node->Attributes()) {
        SGBaseAttribute* attribute = entry.second;
        if (attribute->IsArrayElement()) {
            continue;
        }
        if (!first) {
            writer.Raw(',');
        }
        first = false;
        WriteAttributeText(attribute, writer);
        if (attribute->IsArrayInput()) {
            for (SGBaseAttribute* element : attribute->Elements()) {
                writer.Raw(',');
                WriteAttributeText(element, writer);
            }
        }
    }
    writer.Raw("],\"isDefault\":");
    writer.Bool(node->IsDefault());
    writer.Raw(",\"name\":");
    writer.String(node->GetName());
    writer.Raw(",\"type\":");
    writer.String(DocumentTypeName(*node));
    writer.Raw(",\"uuid\":");
    writer.String(node->UuidText());
    writer.Raw('}');
}

std::vector<std::string> SceneGraph::FromJsonDocument(const QJsonDocument& document, bool open)
{
    if (!m_Operations.AdmitChange("a document read")) {
        return {};
    }
    return ReadDocument(QtJsonObject(document.object()), open);
}

std::vector<std::string> SceneGraph::FromJsonText(const QByteArray& text, bool open)
{
    if (!m_Operations.AdmitChange("a document read")) {
        return {};
    }
    SGJsonTextReader reader;
    if (!reader.Parse(text)) {
        return FromJsonDocument(QJsonDocument::fromJson(text), open);
    }
    return ReadDocument(reader.Root(), open);
}

std::vector<std::string> SceneGraph::FromJsonText(const SGJsonTextReader& parsed, bool open)
{
    if (!m_Operations.AdmitChange("a document read")) {
        return {};
    }
    return ReadDocument(parsed.Root(), open);
}

const std::vector<int>& SceneGraph::SurelyMadeNodeTypes()
{
    // Types built around a model object, which CreateNode makes whatever their name; what a character's
    // document holds first of all.
    static const std::vector<int> gTypes { T::Transform, T::Joint, T::Mesh, T::Material, T::TAnimCurve, T::RAnimCurve,
        T::ExpMapAnimCurve, T::TKey, T::QuatKey, T::ExpMapKey, T::AnimLayer };
    return gTypes;
}

// ReadNode gives back a non-empty identity for every such entry while opening: it is not a default node, so it
// is created by type, and a created node keeps an identity even when the document's is taken already. The
// version checks refuse no document that names its version.
bool SceneGraph::OpenSurelyBuildsANode(const SGJsonTextReader& parsed)
{
    const SGJsonTextObject root = parsed.Root();
    if (root.Value("Quenvar version").toArray().isEmpty()) {
        return false;
    }
    const std::vector<int>& types = SurelyMadeNodeTypes();
    bool sure = false;
    root.ForEachObject("Nodes", [&](const SGJsonTextObject& entry) {
        if (sure || entry.Bool("isDefault") || entry.String("uuid").empty()) {
            return;
        }
        const int type = DocumentNodeType(entry.String("type"));
        sure = std::find(types.begin(), types.end(), type) != types.end();
    });
    return sure;
}

template <typename Object> std::vector<std::string> SceneGraph::ReadDocument(const Object& root, bool open)
{
    std::vector<std::string> result;
    if (!open) {
        m_MergeAttributeUuidMap.clear();
    }
    common::PrintMessage(3, "File created on %s\n", root.Value("Date").toString().toUtf8().constData());
    common::PrintMessage(3, "NbNodes %d\n", root.Value("NbNodes").toInt());

    const QJsonArray version = root.Value("Quenvar version").toArray();
    const double fileVersion = root.Value("Qnvr file version").toDouble(0.0);
    if (version.isEmpty()) {
        command::gLogger.Report("File version is way too old.", "No solution", command::Logger::Error);
        return result;
    }
    common::PrintMessage(3, "Quenvar version at save time: %d.%d.%d.%s\n", version.at(0).toInt(), version.at(1).toInt(),
        version.at(2).toInt(), version.at(3).toString().toUtf8().constData());
    common::PrintMessage(3, "File system version: %0.2f/%0.2f\n", fileVersion, kFileVersion);

    const bool legacy = fileVersion < kFileVersion;
    int fileSystemVersion = 0;
    int fileSystemMinor = 0;
    if (legacy) {
        const int answer = importexport::LoaderQNVR::CheckSoftwareVersion(fileVersion, kFileVersion);
        if (answer == 1 || answer == 2 || answer == 4) {
            return result;
        }
    } else {
        const QJsonArray fileSystem = root.Value("Qnvr file system").toArray();
        fileSystemVersion = fileSystem.at(0).toInt();
        fileSystemMinor = fileSystem.at(1).toInt();
        if (importexport::LoaderQNVR::CheckFileVersion(fileSystemVersion, fileSystemMinor, 0) != 0) {
            command::gLogger.Report(
                "File version is incompatible. Sorry for the inconvenience", "No solution", command::Logger::Error);
            return result;
        }
    }

    // Every attribute the document lists enters the registry: it is sized once rather than grown step by step.
    std::size_t listedAttributes = 0;
    root.ForEachObject("Nodes", [&](const auto& entry) {
        listedAttributes += static_cast<std::size_t>(std::max(entry.ArraySize("attributes"), 0LL));
    });
    m_AttributesByUuid.reserve(m_AttributesByUuid.size() + listedAttributes);

    root.ForEachObject("Nodes", [&](const auto& entry) {
        const std::string uuid = ReadNode(entry, open);
        if (!uuid.empty()) {
            result.push_back(uuid);
        }
    });

    root.ForEachObject("Connections", [&](const auto& connection) {
        std::string source = connection.String("source");
        std::string destination = connection.String("destination");
        if (!open) {
            auto mapped = m_MergeAttributeUuidMap.find(source);
            if (mapped != m_MergeAttributeUuidMap.end()) {
                source = mapped->second;
            }
            mapped = m_MergeAttributeUuidMap.find(destination);
            if (mapped != m_MergeAttributeUuidMap.end()) {
                destination = mapped->second;
            }
        }
        SGBaseAttribute* sourceAttribute = GetAttribute(source);
        SGBaseAttribute* destinationAttribute = GetAttribute(destination);
        // Merging the same document twice lists connections that are already there.
        if (sourceAttribute != nullptr && destinationAttribute != nullptr) {
            if (destinationAttribute->GetSource() != sourceAttribute) {
                Connect(sourceAttribute, destinationAttribute);
            }
            return;
        }
        // Logs which end is missing.
        Connect(source, destination);
    });

    std::vector<std::string> joints = GetNodesOfType(T::Joint);
    std::sort(joints.begin(), joints.end());
    m_RootJoints.clear();
    for (const std::string& uuid : joints) {
        std::string parent;
        if (GetAttributeValue<std::string>(uuid, "Parent", parent) && parent.empty()) {
            m_RootJoints.push_back(GetNode(uuid));
        }
    }
    PublishRootJoints();

    // A document with layers but no current-layer pointer: take an existing layer rather than leave the scene
    // without one, which would make the next request for the current layer try to build a first layer again.
    if (!GetNodesOfType(T::AnimLayer).empty() && GetCurrentAnimLayer().empty()) {
        InitAnimLayers();
    }

    if (legacy) {
        importexport::LoaderQNVR::FixAnatomicalTypes();
    }
    if (importexport::LoaderQNVR::CheckFileVersion(fileSystemVersion, fileSystemMinor, 1) != 0) {
        command::gLogger.Report(
            "File version is incompatible. Sorry for the inconvenience", "No solution", command::Logger::Error);
        return std::vector<std::string>();
    }
    return result;
}

std::string SceneGraph::ConnectedTransformUuid(const std::string& nodeUuid)
{
    const std::vector<std::string> transforms = GetConnectedNodes(nodeUuid, "ParentTransform", "WorldTransform");
    if (transforms.size() != 1) {
        ReportInvalidDocument(__LINE__, "Error! We should have a connected node.\n");
        return std::string();
    }
    return transforms.front();
}

SGBaseNode* SceneGraph::OpenDefaultNode(int nodeType, const std::string& name, const std::string& uuid)
{
    // Which identity field the entry takes over; the scene node is the one the field names before.
    std::string* field = nullptr;
    std::string* transformField = nullptr;
    std::string owner;
    switch (nodeType) {
    case T::Transform:
        if (name == "nodesSelectionGroupTransform") {
            field = &m_NodesSelectionGroupTransformUuid;
            owner = m_NodesSelectionGroupUuid;
        } else if (name == "keysSelectionGroupTransform") {
            field = &m_KeysSelectionGroupTransformUuid;
            owner = m_KeysSelectionGroupUuid;
        } else if (name == "keysInACVSelectionGroupTransform") {
            field = &m_KeysInACVSelectionGroupTransformUuid;
            owner = m_KeysInACVSelectionGroupUuid;
        } else if (name == "defaultDirectionalTransform" || name == "DefaultDirectionalTransform") {
            field = &m_DefaultDirectionalTransformUuid;
            owner = m_DefaultDirectionalUuid;
        } else {
            ReportInvalidDocument(__LINE__, "Error! deserialization of %s node (%s) not handled yet.",
                scene::NodeTypeToString(nodeType), name);
            return nullptr;
        }
        if (field->empty() && !owner.empty()) {
            *field = ConnectedTransformUuid(owner);
        }
        break;
    case T::Camera:
        field = &m_DefaultCameraUuid;
        break;
    case T::Light:
        field = &m_DefaultDirectionalUuid;
        transformField = &m_DefaultDirectionalTransformUuid;
        break;
    case T::SelectionGroup:
        if (name == "nodesSelectionGroup") {
            field = &m_NodesSelectionGroupUuid;
            transformField = &m_NodesSelectionGroupTransformUuid;
        } else if (name == "keysSelectionGroup") {
            field = &m_KeysSelectionGroupUuid;
            transformField = &m_KeysSelectionGroupTransformUuid;
        } else if (name == "keysInACVSelectionGroup") {
            field = &m_KeysInACVSelectionGroupUuid;
            transformField = &m_KeysInACVSelectionGroupTransformUuid;
        } else {
            ReportInvalidDocument(__LINE__, "Error! deserialization of %s node (%s) not handled yet.",
                scene::NodeTypeToString(nodeType), name);
            return nullptr;
        }
        break;
    case T::Branch:
        field = &m_HeadUuid;
        break;
    case T::ToolSettings:
        field = &m_DefaultToolSettingsUuid;
        break;
    case T::DisplaySettings:
        field = &m_DefaultDisplaySettingsUuid;
        break;
    case T::FbxOptionsSettings:
        field = &m_DefaultFbxOptionsSettingsUuid;
        break;
    case T::GhostsViewSettings:
        field = &m_DefaultGhostsViewSettingsUuid;
        break;
    case T::SketchSettings:
        field = &m_DefaultSketchSettingsUuid;
        break;
    case T::MirrorSettings:
        field = &m_DefaultMirrorSettingsUuid;
        break;
    case T::PosesSequence:
        field = &m_DefaultPosesSequenceUuid;
        break;
    case T::Time:
        field = &m_DefaultTimeUuid;
        break;
    case T::CopyPasteSettings:
        field = &m_CopyPasteSettingsUuid;
        break;
    case T::SceneSettings:
        field = &m_DefaultSceneSettingsUuid;
        break;
    case T::AnimCurvesViewSettings:
        field = &m_DefaultAnimCurvesViewSettingsUuid;
        break;
    case T::StreamingSettings:
        field = &m_DefaultStreamingSettingsUuid;
        break;
    case T::Pointer: {
        const std::string created = CreateNode(nodeType, name);
        return GetNode(created);
    }
    default:
        ReportInvalidDocument(__LINE__, "Error! deserialization of %s node (%s) not handled yet.",
            scene::NodeTypeToString(nodeType), name);
        return nullptr;
    }
    SGBaseNode* node = GetNode(*field);
    if (node == nullptr || node->GetType() != nodeType) {
        return nullptr;
    }
    if (transformField != nullptr) {
        *transformField = ConnectedTransformUuid(*field);
    }
    // The caller renames the node to the document's identity; the field follows it.
    *field = uuid;
    return node;
}

SGBaseNode* SceneGraph::MergeDefaultNode(int nodeType, const std::string& name)
{
    std::string uuid;
    switch (nodeType) {
    case T::Camera:
        uuid = m_DefaultCameraUuid;
        break;
    case T::SelectionGroup:
        if (name == "nodesSelectionGroup") {
            uuid = m_NodesSelectionGroupUuid;
        } else if (name == "keysSelectionGroup") {
            uuid = m_KeysSelectionGroupUuid;
        } else if (name == "keysInACVSelectionGroup") {
            uuid = m_KeysInACVSelectionGroupUuid;
        } else {
            ReportInvalidDocument(__LINE__, "Default selection group not recognized");
            return nullptr;
        }
        break;
    case T::Branch:
        uuid = m_HeadUuid;
        break;
    case T::ToolSettings:
        uuid = m_DefaultToolSettingsUuid;
        break;
    case T::DisplaySettings:
        uuid = m_DefaultDisplaySettingsUuid;
        break;
    case T::PosesSequence:
        uuid = m_DefaultPosesSequenceUuid;
        break;
    case T::Time:
        uuid = m_DefaultTimeUuid;
        break;
    case T::SceneSettings:
        uuid = m_DefaultSceneSettingsUuid;
        break;
    case T::AnimCurvesViewSettings:
        uuid = m_DefaultAnimCurvesViewSettingsUuid;
        break;
    default:
        command::gLogger.WriteLogLine("Deserialization of default node not handled yet", command::Logger::Warning);
        return nullptr;
    }
    return GetNode(uuid);
}

std::string SceneGraph::NodeFromJson(const QJsonObject& entry, bool open)
{
    return ReadNode(QtJsonObject(entry), open);
}

template <typename Object> std::string SceneGraph::ReadNode(const Object& entry, bool open)
{
    const std::string uuid = entry.String("uuid");
    const std::string name = entry.String("name");
    const int nodeType = DocumentNodeType(entry.String("type"));
    const bool isDefault = entry.Bool("isDefault");

    if (isDefault && !open) {
        SGBaseNode* sceneNode = MergeDefaultNode(nodeType, name);
        if (sceneNode == nullptr) {
            return std::string();
        }
        entry.ForEachObject("attributes", [&](const auto& attribute) {
            SGBaseAttribute* own = sceneNode->GetAttribute(attribute.String("name"));
            if (own != nullptr) {
                m_MergeAttributeUuidMap.emplace(attribute.String("uuid"), own->GetUuid());
            }
        });
        return std::string();
    }

    // A node made for the entry takes its attributes' identities from it; those it does not give are made at the
    // end of the entry.
    struct IdentityDeferral {
        SceneGraph& graph;
        bool active;
        ~IdentityDeferral()
        {
            if (active) {
                graph.GiveDeferredIdentities();
            }
        }
    } deferral { *this, !isDefault };
    SGBaseAttribute::SetIdentitiesDeferred(deferral.active);

    SGBaseNode* node = nullptr;
    if (isDefault) {
        node = OpenDefaultNode(nodeType, name, uuid);
    } else {
        node = GetNode(CreateNode(nodeType, name));
    }
    if (node == nullptr || uuid.empty()) {
        return std::string();
    }
    // Merging a document twice brings identities the scene has already: the older node keeps them, and this
    // copy keeps the fresh identity it was made with rather than shadow the other one in the registry.
    const bool duplicate = node->UuidText() != uuid && NodeExists(uuid);
    if (duplicate && isDefault) {
        return std::string();
    }
    const std::string madeUuid = node->GetUuid();
    if (!duplicate && madeUuid != uuid) {
        RenameNodeUuid(madeUuid, uuid);
        const bool wasCreated = ListedFromTheEnd(m_PendingCreatedNodes, madeUuid);
        FollowRenamedNode(m_ModifiedNodeUuids, m_PendingCreatedNodes, madeUuid, uuid);
        if (wasCreated) {
            m_PendingCreatedNodes.push_back(uuid);
        }
    }

    // The attributes the node had before this entry: the elements it makes are left out of the lookups.
    const SGBaseNode::AttributeMap& existing = node->Attributes();
    std::vector<SGBaseAttribute*> made;
    AttributeEntry fields;
    entry.ForEachObject("attributes", [&](const auto& object) {
        ReadAttributeEntry(object, fields);
        SGBaseAttribute* attribute = nullptr;
        auto found = existing.find(fields.name);
        if (found != existing.end() && std::find(made.begin(), made.end(), found->second) == made.end()) {
            attribute = found->second;
        } else {
            SGBaseAttribute* hub = GetAttribute(fields.sourceHub);
            if (hub == nullptr || hub->GetNode() != node || !hub->IsArrayInput()) {
                return;
            }
            attribute = hub->AddArrayElement(fields.name);
            if (attribute == nullptr) {
                return;
            }
            made.push_back(attribute);
            attribute->Clean();
            RegisterAttribute(attribute);
        }
        if (!fields.uuid.empty() && attribute->UuidText() != fields.uuid && GetAttribute(fields.uuid) == nullptr) {
            MoveAttributeUuid(attribute, fields.uuid);
        }
        // An output's value is computed again, whatever the file held.
        const RotationKind rotation = RotationKindOf(*attribute);
        const maths::RotationFault fault
            = rotation != RotationKind::None ? RotationFaultOf(object, fields, rotation) : maths::RotationFault::None;
        if (fault != maths::RotationFault::None) {
            ReportRefusedRotation(*node, *attribute, EntryValue(object, fields), fault);
        } else if (!(duplicate && fields.name == "Self")) {
            SetValueFromEntry(attribute, object, fields);
        }
    });
    return node->GetUuid();
}

// Elements a step made or removed: undo and redo take them away with their connections.
void SceneGraph::RemoveElements(SGBaseNode& node, const QJsonArray& names)
{
    for (const QJsonValue& name : names) {
        SGBaseAttribute* element = node.GetAttribute(name.toString().toStdString());
        if (element == nullptr || !element->IsArrayElement()) {
            continue;
        }
        DisconnectInput(element);
        RecordConnectionChange(nullptr, element);
        node.RemoveAttribute(element);
    }
}

bool SceneGraph::CreateNodeFromJson(const std::string& uuid, const QJsonObject& nodeData, bool whole)
{
    if (!m_Operations.AdmitChange("a node creation")) {
        return false;
    }
    bool created = false;
    if (!NodeExists(uuid)) {
        if (nodeData.value("uuid").toString().toStdString() != uuid) {
            common::PrintMessage(3, "ERROR: given UUID is not consistent with UUID from nodeData\n");
            return false;
        }
        const int nodeType = DocumentNodeType(nodeData.value("type").toString().toStdString());
        const std::string made = CreateNode(nodeType, nodeData.value("name").toString().toStdString());
        if (!made.empty() && RenameNodeUuid(made, uuid)) {
            FollowRenamedNode(m_ModifiedNodeUuids, m_PendingCreatedNodes, made, uuid);
            m_PendingCreatedNodes.push_back(uuid);
            created = true;
        }
    }
    SGBaseNode* node = GetNode(uuid);
    if (node == nullptr) {
        return false;
    }
    // A default node brought back by undo is found by the default-node lookups again.
    if (nodeData.value("isDefault").toBool(false)) {
        node->SetDefault();
    }
    if (whole) {
        RemoveElements(*node, nodeData.value("removedElements").toArray());
    }
    const QJsonArray attributes = nodeData.value("attributes").toArray();
    const std::map<std::string, SGBaseAttribute*> existing = node->GetAttributes();

    // Connections name attributes of other nodes, and a connection between attributes of the wrong kinds would
    // break the graph's invariants: the whole node is refused before anything is written.
    for (const QJsonValue& value : attributes) {
        const QJsonObject object = value.toObject();
        auto found = existing.find(object.value("name").toString().toStdString());
        const bool inputSide = found == existing.end() || found->second->IsInput();
        const bool outputSide = found == existing.end() ? false : found->second->IsOutput();
        const std::string inbound = object.value("inboundAttribute").toString().toStdString();
        SGBaseAttribute* inboundAttribute = inbound.empty() ? nullptr : GetAttribute(inbound);
        bool malformed
            = (!inbound.empty() && !inputSide) || (inboundAttribute != nullptr && !inboundAttribute->IsOutput());
        for (const QJsonValue& outbound : object.value("outboundAttributes").toArray()) {
            const std::string target = outbound.toString().toStdString();
            if (target.empty()) {
                continue;
            }
            SGBaseAttribute* targetAttribute = GetAttribute(target);
            malformed = malformed || !outputSide || (targetAttribute != nullptr && !targetAttribute->IsInput());
        }
        if (malformed) {
            const std::string message = "Node " + uuid + " refused: attribute "
                + object.value("name").toString().toStdString() + " lists connections its kind cannot have";
            common::PrintMessage(3, "%s\n", message.c_str());
            command::gLogger.WriteLogLine(QString::fromStdString(message), command::Logger::Error);
            if (created) {
                m_ModifiedNodeUuids.erase(uuid);
                auto& createdList = m_PendingCreatedNodes;
                createdList.erase(std::remove(createdList.begin(), createdList.end(), uuid), createdList.end());
                DeleteRegisteredNode(node, false);
            }
            return false;
        }
    }

    for (const QJsonValue& value : attributes) {
        const QJsonObject object = value.toObject();
        SGBaseAttribute* attribute = nullptr;
        auto found = existing.find(object.value("name").toString().toStdString());
        if (found != existing.end()) {
            attribute = found->second;
        } else {
            SGBaseAttribute* hub = GetAttribute(object.value("sourceHub").toString().toStdString());
            if (hub == nullptr || hub->GetNode() != node || !hub->IsArrayInput()) {
                continue;
            }
            // Undo and redo bring an element back under its own name, so the text reads as it did.
            attribute = hub->AddArrayElement(whole ? object.value("name").toString().toStdString() : std::string());
            if (attribute == nullptr) {
                continue;
            }
            attribute->Clean();
            RegisterAttribute(attribute);
        }
        const std::string inbound = object.value("inboundAttribute").toString().toStdString();
        if (whole && inbound.empty() && attribute->IsInput()) {
            DisconnectInput(attribute);
        }
        // Undo and redo bring back a value written over a connected input (an animated joint posed off its keys)
        // while the input still holds what the step left there; once its source moved on (another frame, say),
        // the input reads the source as any connected input does.
        bool keepWritten = false;
        const QJsonValue heldOver = object.value("heldOver");
        if (!heldOver.isUndefined() && attribute->IsInput() && !attribute->IsDirty()) {
            std::string heldType;
            keepWritten = attribute->TakeSnapshot()->ToJson(heldType) == heldOver;
        }
        attribute->SetFromJson(object.value("value"));
        // A connected input reads its source again rather than keep the value its text recorded.
        if (whole && !inbound.empty() && attribute->IsInput() && !keepWritten) {
            attribute->MarkDirty();
        }

        const std::string attributeUuid = object.value("uuid").toString().toStdString();
        if (!attributeUuid.empty() && attributeUuid != attribute->GetUuid() && GetAttribute(attributeUuid) != nullptr) {
            // Taking an identity another attribute holds would leave one of the two unreachable by uuid.
            const std::string message = "Node " + uuid + ": attribute " + attribute->GetName() + " keeps its uuid, "
                + attributeUuid + " belongs to another attribute";
            common::PrintMessage(3, "%s\n", message.c_str());
            command::gLogger.WriteLogLine(QString::fromStdString(message), command::Logger::Warning);
        } else if (!attributeUuid.empty() && attributeUuid != attribute->GetUuid()
            && GetAttribute(attribute->GetUuid()) == attribute) {
            UnregisterAttribute(attribute);
            attribute->SetUuid(attributeUuid);
            RegisterAttribute(attribute);
        }

        if (!inbound.empty()) {
            SGBaseAttribute* source = GetAttribute(inbound);
            if (source == nullptr) {
                AddPendingConnection(inbound, attribute->GetUuid());
            } else if (!ContainsAttribute(source->Destinations(), attribute)) {
                Connect(source, attribute);
            }
        }
        for (const QJsonValue& outbound : object.value("outboundAttributes").toArray()) {
            const std::string target = outbound.toString().toStdString();
            if (target.empty()) {
                continue;
            }
            SGBaseAttribute* destination = GetAttribute(target);
            if (destination == nullptr) {
                AddPendingConnection(attribute->GetUuid(), target);
            } else if (destination->GetSource() != attribute) {
                Connect(attribute, destination);
            }
        }
    }

    for (const auto& entry : node->GetAttributes()) {
        SGBaseAttribute* attribute = entry.second;
        if (GetAttribute(attribute->GetUuid()) != attribute) {
            continue;
        }
        SGBaseAttribute* source = attribute->GetSource();
        if (source != nullptr && !ContainsAttribute(source->Destinations(), attribute)) {
            Connect(source, attribute);
        }
        for (SGBaseAttribute* destination : attribute->GetDestinations()) {
            if (destination->GetSource() != attribute) {
                Connect(attribute, destination);
            }
        }
    }
    RecordNodeChange(node);
    return true;
}

} // namespace velk::scenegraph
