/*
 * Turns attribute values into JSON, rebuilds them from JSON and reads them from a text stream, one
 * set of functions per value type. The templates in the header pick the form by type, and the list
 * form calls the same functions once per element, so a change here reaches both single values and
 * lists. Reading JSON rests on a few number readers that put 0 for what is missing or of the wrong
 * kind, which lets nearly every form accept any input; only Matrix4x4 refuses a bad shape. ToJson
 * and FromJson of a type must agree on element order and key names, since nothing in the JSON
 * names an array's components.
 */
#include "scenegraph/SGValueTypes.h"

#include "maths/ScalarFunctions.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace velk::scenegraph {

namespace {

// Shared by bool, int, unsigned int and double, so the type text alone cannot tell a reader which
// of the four an attribute holds.
constexpr const char* kScalarTypeText = "Integer";

bool IsIntegral(double number)
{
    return std::isfinite(number) && std::trunc(number) == number;
}

// Reads a whole number from low to high, both ends included. Anything else gives 0 rather than the
// nearest bound: with a high of 2147483647, the number 3000000000 reads as 0.
std::int64_t JsonInteger64(const QJsonValue& json, std::int64_t low, std::int64_t high)
{
    if (!json.isDouble()) {
        return 0;
    }
    const double number = json.toDouble();
    // This must come before the cast below, because converting a double that does not fit the
    // integer type is undefined behaviour. The callers pass 32-bit bounds, which a double holds
    // exactly, so the comparison does not round.
    if (!IsIntegral(number) || number < static_cast<double>(low) || number > static_cast<double>(high)) {
        return 0;
    }
    return static_cast<std::int64_t>(number);
}

// The order of the arguments is the order in the file; the matching FromJson picks the numbers out
// again by index.
QJsonArray NumberArray(std::initializer_list<double> numbers)
{
    QJsonArray array;
    for (double number : numbers) {
        array.append(number);
    }
    return array;
}

// Takes three numbers starting at index first, so one flat array can hold several vectors: a
// stroke segment uses 0 and 3. A short array is filled up with zeros, so [1, 2] gives (1, 2, 0).
maths::Real3 Real3FromArray(const QJsonArray& array, int first)
{
    return maths::Real3(
        JsonArrayNumber(array, first), JsonArrayNumber(array, first + 1), JsonArrayNumber(array, first + 2));
}

// One template serves both matrix types, as it needs only the [row][column] access. The first
// index is the outer array, and both FromJson functions read it back that way.
template <typename Matrix> QJsonValue MatrixToJson(const Matrix& matrix)
{
    QJsonArray rows;
    for (int i = 0; i < 4; ++i) {
        rows.append(NumberArray({ matrix[i][0], matrix[i][1], matrix[i][2], matrix[i][3] }));
    }
    return rows;
}

// A starting value for FromText, which is handed a copy of the attribute's old value and must not
// let old entries show through.
maths::Matrix4x4 ZeroMatrix4x4()
{
    return maths::Matrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

maths::Matrix4x4Gen ZeroMatrix4x4Gen()
{
    return maths::Matrix4x4Gen(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Only the end points of each line are written. Colour and the other line properties are left out,
// and StrokeFromJson fills them with fixed values.
QJsonArray LinesToJson(const std::vector<scene::Line>& lines)
{
    QJsonArray segments;
    for (const scene::Line& line : lines) {
        const maths::Real3 start = line.GetStart();
        const maths::Real3 end = line.GetEnd();
        segments.append(NumberArray({ start.x, start.y, start.z, end.x, end.y, end.z }));
    }
    return segments;
}

// Each line comes back white with 1.0 as its last argument, whatever it had when written. An entry
// that is not an array still adds a line, with both ends at the origin; JSON that is not an array
// gives a stroke without lines.
scene::Stroke StrokeFromJson(const QJsonValue& json)
{
    std::vector<scene::Line> lines;
    for (const QJsonValue& entry : json.toArray()) {
        const QJsonArray segment = entry.toArray();
        lines.emplace_back(Real3FromArray(segment, 0), Real3FromArray(segment, 3), scene::Color::White, 1.0);
    }
    scene::Stroke stroke;
    stroke.SetLines(lines);
    return stroke;
}

} // namespace

double JsonNumber(const QJsonValue& json)
{
    return json.isDouble() ? json.toDouble() : 0.0;
}

// The index must be 0 or more, as only the upper end is tested. An index past the end reads as 0,
// which is how the forms accept short arrays.
double JsonArrayNumber(const QJsonArray& array, int index)
{
    return index < array.size() ? JsonNumber(array.at(index)) : 0.0;
}

// The bounds keep the result within 32 bits, so the narrowing cast cannot change it. 2147483647 is
// kept and 2147483648 reads as 0.
std::int32_t JsonInteger(const QJsonValue& json)
{
    return static_cast<std::int32_t>(
        JsonInteger64(json, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// bool

std::string SGValueForm<bool>::TypeText()
{
    return kScalarTypeText;
}

QJsonValue SGValueForm<bool>::ToJson(const bool& value)
{
    return QJsonValue(value);
}

// Only the JSON literal true gives true; the number 1 and the text "true" both read as false.
bool SGValueForm<bool>::FromJson(const QJsonValue& json, bool& target)
{
    target = json.isBool() && json.toBool();
    return true;
}

// Expects the words true and false because ValueFromString sets boolalpha on the stream; a stream
// without that flag would take 0 and 1.
void SGValueForm<bool>::FromText(std::istream& stream, bool& target)
{
    stream >> target;
}

// int

std::string SGValueForm<int>::TypeText()
{
    return kScalarTypeText;
}

QJsonValue SGValueForm<int>::ToJson(const int& value)
{
    return QJsonValue(value);
}

// A fraction is not truncated: 2.5 reads as 0, not 2.
bool SGValueForm<int>::FromJson(const QJsonValue& json, int& target)
{
    target = JsonInteger(json);
    return true;
}

void SGValueForm<int>::FromText(std::istream& stream, int& target)
{
    stream >> target;
}

// unsigned int: written as the signed integer of the same 32 bits.

std::string SGValueForm<unsigned int>::TypeText()
{
    return kScalarTypeText;
}

// 4294967295 is written as -1 and 3000000000 as -1294967296; FromJson turns them back.
QJsonValue SGValueForm<unsigned int>::ToJson(const unsigned int& value)
{
    return QJsonValue(static_cast<std::int32_t>(value));
}

// The accepted range joins the signed and the unsigned one, and the cast wraps modulo 2^32, so -1
// and 4294967295 both give 4294967295. A number outside the joined range gives 0.
bool SGValueForm<unsigned int>::FromJson(const QJsonValue& json, unsigned int& target)
{
    // Files written elsewhere may hold the unsigned number itself; both read the same.
    target = static_cast<unsigned int>(
        JsonInteger64(json, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max()));
    return true;
}

void SGValueForm<unsigned int>::FromText(std::istream& stream, unsigned int& target)
{
    stream >> target;
}

// double

std::string SGValueForm<double>::TypeText()
{
    return kScalarTypeText;
}

QJsonValue SGValueForm<double>::ToJson(const double& value)
{
    return QJsonValue(value);
}

bool SGValueForm<double>::FromJson(const QJsonValue& json, double& target)
{
    target = JsonNumber(json);
    return true;
}

void SGValueForm<double>::FromText(std::istream& stream, double& target)
{
    stream >> target;
}

// float: list elements only.

QJsonValue SGValueForm<float>::ToJson(const float& value)
{
    // Widening a float to double is exact, so the narrowing cast in FromJson returns the same
    // float.
    return QJsonValue(static_cast<double>(value));
}

bool SGValueForm<float>::FromJson(const QJsonValue& json, float& target)
{
    target = static_cast<float>(JsonNumber(json));
    return true;
}

void SGValueForm<float>::FromText(std::istream& stream, float& target)
{
    stream >> target;
}

// std::string

std::string SGValueForm<std::string>::TypeText()
{
    return "String";
}

QJsonValue SGValueForm<std::string>::ToJson(const std::string& value)
{
    return QJsonValue(QString::fromStdString(value));
}

// A number or any other kind of JSON value is not converted to text; it gives the empty string.
bool SGValueForm<std::string>::FromJson(const QJsonValue& json, std::string& target)
{
    target = json.isString() ? json.toString().toStdString() : std::string();
    return true;
}

// Inside a list an element is one word.
void SGValueForm<std::string>::FromText(std::istream& stream, std::string& target)
{
    // Extraction ends at white space only, so a separator needs a space before it: "[a , b ]"
    // gives a and b. A single string attribute does not come here, as ValueFromString takes its
    // whole text directly.
    stream >> target;
}

// Real3

std::string SGValueForm<maths::Real3>::TypeText()
{
    return "Real3";
}

QJsonValue SGValueForm<maths::Real3>::ToJson(const maths::Real3& value)
{
    return NumberArray({ value.x, value.y, value.z });
}

// The array length is not tested: missing components become 0 and extra ones are ignored.
bool SGValueForm<maths::Real3>::FromJson(const QJsonValue& json, maths::Real3& target)
{
    target = Real3FromArray(json.toArray(), 0);
    return true;
}

void SGValueForm<maths::Real3>::FromText(std::istream& stream, maths::Real3& target)
{
    // The target arrives holding the old value. Clearing it first keeps old components out of the
    // result should the stream operator leave any unset.
    target = maths::Real3(0, 0, 0);
    stream >> target;
}

// Vec2

std::string SGValueForm<maths::Vec2>::TypeText()
{
    return "Vec2";
}

QJsonValue SGValueForm<maths::Vec2>::ToJson(const maths::Vec2& value)
{
    return NumberArray({ value.x, value.y });
}

bool SGValueForm<maths::Vec2>::FromJson(const QJsonValue& json, maths::Vec2& target)
{
    const QJsonArray array = json.toArray();
    target = maths::Vec2(JsonArrayNumber(array, 0), JsonArrayNumber(array, 1));
    return true;
}

void SGValueForm<maths::Vec2>::FromText(std::istream& stream, maths::Vec2& target)
{
    target = maths::Vec2(0, 0);
    stream >> target;
}

// Quaternion

std::string SGValueForm<maths::Quaternion>::TypeText()
{
    return "Quaternion";
}

QJsonValue SGValueForm<maths::Quaternion>::ToJson(const maths::Quaternion& value)
{
    return NumberArray({ value.x, value.y, value.z, value.w });
}

bool SGValueForm<maths::Quaternion>::FromJson(const QJsonValue& json, maths::Quaternion& target)
{
    const QJsonArray array = json.toArray();
    // An empty or missing array passes four zeros here, not the identity rotation.
    target = maths::Quaternion(
        JsonArrayNumber(array, 0), JsonArrayNumber(array, 1), JsonArrayNumber(array, 2), JsonArrayNumber(array, 3));
    return true;
}

void SGValueForm<maths::Quaternion>::FromText(std::istream& stream, maths::Quaternion& target)
{
    target = maths::Quaternion(0, 0, 0, 0);
    stream >> target;
}

// QuatExpMap: only the rotation vector is written; the quaternion follows from it.

std::string SGValueForm<maths::QuatExpMap>::TypeText()
{
    return "QuatExpMap";
}

QJsonValue SGValueForm<maths::QuatExpMap>::ToJson(const maths::QuatExpMap& value)
{
    const maths::Real3 vector = value.GetExpMap();
    return NumberArray({ vector.x, vector.y, vector.z });
}

// The quaternion is not in the JSON, so the value is rebuilt through the constructor that takes
// the rotation vector.
bool SGValueForm<maths::QuatExpMap>::FromJson(const QJsonValue& json, maths::QuatExpMap& target)
{
    target = maths::QuatExpMap(Real3FromArray(json.toArray(), 0));
    return true;
}

void SGValueForm<maths::QuatExpMap>::FromText(std::istream& stream, maths::QuatExpMap& target)
{
    target = maths::QuatExpMap();
    stream >> target;
}

// Matrix4x4: four rows of four numbers, or the value is refused.

std::string SGValueForm<maths::Matrix4x4>::TypeText()
{
    return "Matrix4x4";
}

QJsonValue SGValueForm<maths::Matrix4x4>::ToJson(const maths::Matrix4x4& value)
{
    return MatrixToJson(value);
}

// A false result makes the list form drop the entry, so the matrices after it move up: three
// entries with a malformed second one read as two matrices.
bool SGValueForm<maths::Matrix4x4>::FromJson(const QJsonValue& json, maths::Matrix4x4& target)
{
    if (!json.isArray()) {
        return false;
    }
    const QJsonArray rows = json.toArray();
    if (rows.size() != 4) {
        return false;
    }
    // The shape of all four rows is tested before the first write, so a refused value leaves the
    // target as it was.
    for (int i = 0; i < 4; ++i) {
        if (!rows.at(i).isArray() || rows.at(i).toArray().size() != 4) {
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const QJsonArray row = rows.at(i).toArray();
        for (int j = 0; j < 4; ++j) {
            // The shape test does not look at the entries; one that is not a number becomes 0 and
            // the matrix is still accepted.
            target[i][j] = JsonNumber(row.at(j));
        }
    }
    return true;
}

void SGValueForm<maths::Matrix4x4>::FromText(std::istream& stream, maths::Matrix4x4& target)
{
    target = ZeroMatrix4x4();
    stream >> target;
}

// Matrix4x4Gen: the sixteen entries, missing ones as 0, with no test of the shape.

std::string SGValueForm<maths::Matrix4x4Gen>::TypeText()
{
    return "Matrix4x4Gen";
}

QJsonValue SGValueForm<maths::Matrix4x4Gen>::ToJson(const maths::Matrix4x4Gen& value)
{
    return MatrixToJson(value);
}

bool SGValueForm<maths::Matrix4x4Gen>::FromJson(const QJsonValue& json, maths::Matrix4x4Gen& target)
{
    const QJsonArray rows = json.toArray();
    for (int i = 0; i < 4; ++i) {
        // A row past the end becomes an empty array, whose entries all read as 0. So [[1, 2]]
        // gives 1 and 2 in the first row and zeros in the other fourteen places.
        const QJsonArray row = i < rows.size() ? rows.at(i).toArray() : QJsonArray();
        for (int j = 0; j < 4; ++j) {
            target[i][j] = JsonArrayNumber(row, j);
        }
    }
    return true;
}

void SGValueForm<maths::Matrix4x4Gen>::FromText(std::istream& stream, maths::Matrix4x4Gen& target)
{
    target = ZeroMatrix4x4Gen();
    stream >> target;
}

// Color

std::string SGValueForm<scene::Color>::TypeText()
{
    return "Color";
}

QJsonValue SGValueForm<scene::Color>::ToJson(const scene::Color& value)
{
    return NumberArray({ value.r, value.g, value.b, value.a });
}

bool SGValueForm<scene::Color>::FromJson(const QJsonValue& json, scene::Color& target)
{
    const QJsonArray array = json.toArray();
    // With only three numbers the fourth component becomes 0, so [1, 0, 0] does not read as an
    // opaque colour.
    target = scene::Color(
        JsonArrayNumber(array, 0), JsonArrayNumber(array, 1), JsonArrayNumber(array, 2), JsonArrayNumber(array, 3));
    return true;
}

void SGValueForm<scene::Color>::FromText(std::istream& stream, scene::Color& target)
{
    target = scene::Color();
    stream >> target;
}

// Polyline: each point as [x, y, z, r, g, b, a, time]; read back through SetPoints.

std::string SGValueForm<scene::Polyline>::TypeText()
{
    return "Polyline";
}

// Only the points are written, and of each point its position, colour and time. FromJson depends
// on these eight positions.
QJsonValue SGValueForm<scene::Polyline>::ToJson(const scene::Polyline& value)
{
    QJsonArray points;
    for (const scene::Point& point : value.GetPoints()) {
        const maths::Real3 position = point.GetPosition();
        const scene::Color color = point.GetColor();
        points.append(
            NumberArray({ position.x, position.y, position.z, color.r, color.g, color.b, color.a, point.GetTime() }));
    }
    return points;
}

bool SGValueForm<scene::Polyline>::FromJson(const QJsonValue& json, scene::Polyline& target)
{
    std::vector<scene::Point> points;
    for (const QJsonValue& entry : json.toArray()) {
        const QJsonArray array = entry.toArray();
        const scene::Color color(
            JsonArrayNumber(array, 3), JsonArrayNumber(array, 4), JsonArrayNumber(array, 5), JsonArrayNumber(array, 6));
        // The constructor takes the time before the colour, while the array holds it last, at
        // index 7. Every point gets the same text "Point", as none is written. An entry that is
        // not an array still adds a point, with all numbers 0.
        points.emplace_back("Point", Real3FromArray(array, 0), JsonArrayNumber(array, 7), color);
    }
    // The target is not reset first, so whatever SetPoints leaves alone keeps its earlier state.
    target.SetPoints(points);
    return true;
}

// A polyline has no text form: the text reads as an empty polyline.
void SGValueForm<scene::Polyline>::FromText(std::istream&, scene::Polyline& target)
{
    // The stream is not marked as failed, so ValueFromString returns true and the empty polyline
    // replaces the old value, whatever the text was.
    target = scene::Polyline();
}

// Stroke (list element): its segment lines as [sx, sy, sz, ex, ey, ez].

QJsonValue SGValueForm<scene::Stroke>::ToJson(const scene::Stroke& value)
{
    return LinesToJson(value.GetLines());
}

// No entry is refused, so strokes keep their positions in a list even when one of them reads as
// empty.
bool SGValueForm<scene::Stroke>::FromJson(const QJsonValue& json, scene::Stroke& target)
{
    target = StrokeFromJson(json);
    return true;
}

// Strokes have no text form inside a list: the element fails, so the list ends.
void SGValueForm<scene::Stroke>::FromText(std::istream& stream, scene::Stroke&)
{
    // The list form tests for failure right after each element and stops before storing it.
    // ValueFromString does not count a failed stream against a list, so the text gives an empty
    // list and a result of true.
    stream.setstate(std::ios::failbit);
}

// String/stroke pair (list element): {"name": text, "stroke": segments as for a
// stroke}. Older files hold the string "NOT SERIALIZED" instead; such an entry reads
// as an empty name with an empty stroke.

QJsonValue SGValueForm<StringStrokePair>::ToJson(const StringStrokePair& value)
{
    QJsonObject object;
    object.insert("name", QString::fromStdString(value.first));
    object.insert("stroke", LinesToJson(value.second.GetLines()));
    return object;
}

bool SGValueForm<StringStrokePair>::FromJson(const QJsonValue& json, StringStrokePair& target)
{
    // A string such as the older entry converts to an empty object; both lookups below then find
    // nothing and give the empty name and stroke.
    const QJsonObject object = json.toObject();
    const QJsonValue name = object.value("name");
    target.first = name.isString() ? name.toString().toStdString() : std::string();
    target.second = StrokeFromJson(object.value("stroke"));
    return true;
}

void SGValueForm<StringStrokePair>::FromText(std::istream& stream, StringStrokePair&)
{
    stream.setstate(std::ios::failbit);
}

// Skin weights (list element).

QJsonValue SGValueForm<scene::Mesh::WeightsInfos>::ToJson(const scene::Mesh::WeightsInfos& value)
{
    QJsonArray weights;
    QJsonArray boneIndices;
    // The weights decide the length, so bone indices beyond the last weight are not written.
    for (std::size_t i = 0; i < value.weights.size(); ++i) {
        weights.append(static_cast<double>(value.weights[i]));
        // The record keeps both lists equally long; a short one stands in 0, as a reader would.
        boneIndices.append(i < value.boneIndices.size() ? static_cast<double>(value.boneIndices[i]) : 0.0);
    }
    QJsonObject object;
    object.insert("vertexID", static_cast<int>(value.vertexID));
    object.insert("weights", weights);
    object.insert("boneIndices", boneIndices);
    return object;
}

bool SGValueForm<scene::Mesh::WeightsInfos>::FromJson(const QJsonValue& json, scene::Mesh::WeightsInfos& target)
{
    const QJsonObject object = json.toObject();
    // This does not go through JsonInteger, so its test for a whole number does not apply to the
    // vertex.
    target.vertexID = maths::TruncateToInt(JsonNumber(object.value("vertexID")));
    const QJsonArray weights = object.value("weights").toArray();
    const QJsonArray boneIndices = object.value("boneIndices").toArray();
    // The loop below appends, so without clearing, a target already in use would keep its old
    // entries in front of the new ones.
    target.weights.clear();
    target.boneIndices.clear();
    // Both lists come out as long as the weights: three weights with two bone indices give a third
    // index of 0, and surplus indices are dropped.
    for (int i = 0; i < weights.size(); ++i) {
        target.weights.push_back(static_cast<float>(JsonNumber(weights.at(i))));
        target.boneIndices.push_back(static_cast<float>(JsonArrayNumber(boneIndices, i)));
    }
    return true;
}

// Skin weights have no text form: each element reads nothing and stays a default record.
void SGValueForm<scene::Mesh::WeightsInfos>::FromText(std::istream&, scene::Mesh::WeightsInfos& target)
{
    // Nothing is read and no failure is set, so the list form stores a record and goes on to the
    // next separator: "[,]" gives two default records.
    target = scene::Mesh::WeightsInfos();
}

// Undo operations (list element).

QJsonValue SGValueForm<SGDiffOperation>::ToJson(const SGDiffOperation& value)
{
    QJsonObject object;
    object.insert("uuid", QString::fromStdString(value.GetUuid()));
    object.insert("operation", value.GetOperation());
    object.insert("nodeData", value.GetNodeData());
    return object;
}

// Every field is set on each call, so nothing of an earlier operation stays in the target. A
// missing uuid becomes empty text, a missing operation 0 and missing node data an empty object.
bool SGValueForm<SGDiffOperation>::FromJson(const QJsonValue& json, SGDiffOperation& target)
{
    const QJsonObject object = json.toObject();
    const QJsonValue uuid = object.value("uuid");
    target.SetUuid(uuid.isString() ? uuid.toString().toStdString() : std::string());
    target.SetOperation(JsonInteger(object.value("operation")));
    target.SetNodeData(object.value("nodeData").toObject());
    return true;
}

void SGValueForm<SGDiffOperation>::FromText(std::istream& stream, SGDiffOperation& target)
{
    stream >> target;
}

} // namespace velk::scenegraph
