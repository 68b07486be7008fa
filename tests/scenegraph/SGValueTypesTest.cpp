/*
 * Pins how attribute values are named, written to JSON, read back from JSON and read from text.
 * The two readers fail differently: JSON of the wrong kind mostly overwrites the target with zeros
 * or an empty list and still returns true, while scalar or vector text that does not parse returns
 * false and leaves the target alone. Targets therefore often start from a conspicuous value, which
 * shows whether a read replaced it. Round trips go through real document text, and separate tests
 * fix the written layout, because a writer and reader changed together would still agree with each
 * other.
 */
#include "scenegraph/SGValueTypes.h"

#include "scenegraph/SGExactEquality.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace velk::scenegraph {
namespace {

using maths::Matrix4x4;
using maths::Matrix4x4Gen;
using maths::Quaternion;
using maths::QuatExpMap;
using maths::Real3;
using maths::Vec2;
using scene::Color;

// Through the text of a document, as the scene file and the undo records carry it.
QJsonValue ThroughDocument(const QJsonValue& value)
{
    // A QJsonDocument holds an array or an object at its top level, so a bare number or string has
    // to be wrapped to be turned into text.
    QJsonArray wrapper;
    wrapper.append(value);
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(text).array().at(0);
}

// Pass a start value that differs from the one written when a reader that stores nothing could
// otherwise pass, as with false, which is also the default. A refused read is reported as a
// failure, and the start value is returned.
template <typename T> T RoundTrip(const T& value, T start = T())
{
    T read = start;
    EXPECT_TRUE(ValueFromJson(ThroughDocument(ValueToJson(value)), read));
    return read;
}

// The added brackets let a test give a bare value such as 7 or null. A typing mistake in the JSON
// is reported here, instead of passing unnoticed as a value that reads as a default.
QJsonValue Parse(const char* text)
{
    const QByteArray wrapped = QByteArray("[") + text + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array().at(0);
}

// Entry [i][j] holds 4 * i + j + 1, for example 12 at [2][3]. No number repeats, so swapped rows
// and columns or a misplaced entry show up.
Matrix4x4 Counting()
{
    return Matrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
}

TEST(SGValueTypes, TypeTexts)
{
    // bool, int, unsigned int and double share the text "Integer", so this name cannot tell the
    // scalar types apart. Their lists do have separate names, such as "Integers", "Unsigned
    // Integers" and "Floats".
    const std::pair<std::string, const char*> cases[] = {
        { ValueTypeName(true), "Integer" },
        { ValueTypeName(1), "Integer" },
        { ValueTypeName(1u), "Integer" },
        { ValueTypeName(1.0), "Integer" },
        { ValueTypeName(std::string()), "String" },
        { ValueTypeName(Real3()), "Real3" },
        { ValueTypeName(Vec2()), "Vec2" },
        { ValueTypeName(Quaternion()), "Quaternion" },
        { ValueTypeName(QuatExpMap()), "QuatExpMap" },
        { ValueTypeName(Matrix4x4()), "Matrix4x4" },
        { ValueTypeName(Matrix4x4Gen()), "Matrix4x4Gen" },
        { ValueTypeName(Color()), "Color" },
        { ValueTypeName(scene::Polyline()), "Polyline" },
        { ValueTypeName(std::vector<int>()), "Integers" },
        { ValueTypeName(std::vector<unsigned int>()), "Unsigned Integers" },
        { ValueTypeName(std::vector<float>()), "Floats" },
        { ValueTypeName(std::vector<std::string>()), "Strings" },
        { ValueTypeName(std::vector<Real3>()), "Real3s" },
        { ValueTypeName(std::vector<Quaternion>()), "Quaternions" },
        { ValueTypeName(std::vector<Matrix4x4>()), "Matrix4x4s" },
        { ValueTypeName(std::vector<Color>()), "Colors" },
        { ValueTypeName(std::vector<SGDiffOperation>()), "DiffOperations" },
        { ValueTypeName(motionedit::AnimLayer::BlendingType()), "BlendingType" },
        { ValueTypeName(scene::Brush()), "Brush" },
        { ValueTypeName(scene::GhostsViewMode()), "GhostsViewMode" },
        { ValueTypeName(scene::KeyManipulationMode()), "KeyManipulationMode" },
        { ValueTypeName(scene::KeyTangentMode()), "KeyTangentMode" },
        { ValueTypeName(scene::LightType()), "LightType" },
        { ValueTypeName(scene::ManipulationMode()), "ManipulationMode" },
        { ValueTypeName(scene::MirrorDirection()), "MirrorDirection" },
        { ValueTypeName(scene::MirrorOperation()), "MirrorOperation" },
        { ValueTypeName(scene::MirrorPlane()), "MirrorPlane" },
        { ValueTypeName(scene::NumIKMode()), "NumIKMode" },
        { ValueTypeName(scene::PFIKMode()), "PFIKMode" },
        { ValueTypeName(scene::PinningMode()), "PinningMode" },
        { ValueTypeName(scene::Projection()), "Projection" },
        { ValueTypeName(scene::RefPoseMode()), "RefPoseMode" },
        { ValueTypeName(Real3::RotationOrder()), "RotationOrder" },
        { ValueTypeName(scene::SketchingMode()), "SketchingMode" },
        { ValueTypeName(scene::Space()), "Space" },
        { ValueTypeName(scene::StreamingJointOrientMode()), "StreamingJointOrientMode" },
        { ValueTypeName(scene::StreamingMode()), "StreamingMode" },
        { ValueTypeName(scene::TrackingMode()), "TrackingMode" },
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(text, expected);
    }
}

TEST(SGValueTypes, ScalarsRoundTripThroughJson)
{
    EXPECT_TRUE(RoundTrip(true));
    EXPECT_FALSE(RoundTrip(false, true));
    for (int value : { 0, -7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() }) {
        EXPECT_EQ(RoundTrip(value, 99), value);
    }
    // The last two values are above the largest int. They are written as negative numbers and have
    // to come back with the same bits.
    for (unsigned int value : { 0u, 7u, 2147483648u, 4294967295u }) {
        EXPECT_EQ(RoundTrip(value, 99u), value);
    }
    // Compared without a tolerance, so the document text must carry enough digits to restore the
    // same double.
    for (double value : { 0.0, -1.5, 0.1, 1e-300, 123456789.123456789 }) {
        EXPECT_EQ(RoundTrip(value, 99.0), value);
    }
    for (const char* value : { "", "Joint_1", "Épaule → 肩" }) {
        EXPECT_EQ(RoundTrip(std::string(value), std::string("x")), value);
    }
}

TEST(SGValueTypes, UnsignedIsWrittenAsTheSignedIntegerOfItsBits)
{
    // 4294967295 has its 32 bits all set, which is -1 as a signed int. 2147483648 has only the top
    // bit set, which is the smallest int.
    EXPECT_EQ(ValueToJson(4294967295u), QJsonValue(-1));
    EXPECT_EQ(ValueToJson(2147483648u), QJsonValue(std::numeric_limits<int>::min()));
    unsigned int read = 0;
    ValueFromJson(QJsonValue(-1), read);
    EXPECT_EQ(read, 4294967295u);
    // A file holding the unsigned number itself reads the same.
    ValueFromJson(QJsonValue(4294967295.0), read);
    EXPECT_EQ(read, 4294967295u);
}

TEST(SGValueTypes, MathsAndSceneValuesRoundTripThroughJson)
{
    const Real3 real3(1.5, -2.25, 3e-7);
    EXPECT_TRUE(RoundTrip(real3).Equals(real3, 1e-15));
    const Vec2 vec2(0.1, -0.2);
    EXPECT_EQ(RoundTrip(vec2), vec2);
    const Quaternion quaternion(0.1, 0.2, 0.3, 0.9);
    const Quaternion readQuaternion = RoundTrip(quaternion);
    EXPECT_EQ(readQuaternion.x, 0.1);
    EXPECT_EQ(readQuaternion.w, 0.9);
    const Color color(0.25, 0.5, 0.75, 0.125);
    const Color readColor = RoundTrip(color, Color::Black);
    EXPECT_EQ(readColor.r, 0.25);
    EXPECT_EQ(readColor.a, 0.125);

    Matrix4x4 identity;
    identity.SetIdentity();
    // Reading starts from the identity, which agrees with Counting() only at [0][0], so an entry
    // that was not read shows up nearly everywhere.
    const Matrix4x4 readMatrix = RoundTrip(Counting(), identity);
    const Matrix4x4Gen readGen = RoundTrip(Matrix4x4Gen(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(readMatrix[i][j], 4 * i + j + 1);
            EXPECT_EQ(readGen[i][j], 4 * i + j + 1);
        }
    }
}

TEST(SGValueTypes, ArrayFormsAsWritten)
{
    // These checks fix the layout itself. Reordering the components in writer and reader together
    // would pass the round trips but change the meaning of existing documents.
    EXPECT_EQ(ValueToJson(Real3(1, 2, 3)), Parse("[1,2,3]"));
    EXPECT_EQ(ValueToJson(Quaternion(1, 2, 3, 4)), Parse("[1,2,3,4]"));
    EXPECT_EQ(ValueToJson(Color(1, 0.5, 0, 1)), Parse("[1,0.5,0,1]"));
    EXPECT_EQ(ValueToJson(Counting()), Parse("[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]]"));
    EXPECT_EQ(ValueToJson(std::vector<float> { 0.5f, 0.25f }), Parse("[0.5,0.25]"));
    // List elements follow the same signed rule as a single unsigned value.
    EXPECT_EQ(ValueToJson(std::vector<unsigned int> { 1u, 4294967295u }), Parse("[1,-1]"));
    EXPECT_EQ(ValueToJson(scene::Space::Screen), QJsonValue(2));
}

TEST(SGValueTypes, QuatExpMapKeepsItsRotationVectorAndRecomputesTheQuaternion)
{
    // Beyond half a turn: a vector that the quaternion alone would not give back.
    const QuatExpMap value(Real3(0, 0, 4.0));
    // Only the three numbers of the rotation vector are written; the quaternion is left out and
    // has to be derived on reading.
    EXPECT_EQ(ValueToJson(value), Parse("[0,0,4]"));
    QuatExpMap read;
    ASSERT_TRUE(ValueFromJson(ThroughDocument(ValueToJson(value)), read));
    EXPECT_TRUE(read.GetExpMap().Equals(Real3(0, 0, 4.0), 1e-12));
    const Quaternion q = read.GetQuaternion();
    // A quaternion holds half the angle: 4 radians about z gives z = sin(2), about 0.909, and w =
    // cos(2), about -0.416. The negative w shows that the sign is not flipped to get the shorter
    // turn.
    EXPECT_NEAR(q.z, std::sin(2.0), 1e-12);
    EXPECT_NEAR(q.w, std::cos(2.0), 1e-12);
}

TEST(SGValueTypes, WrongJsonKindsReadAsDefaults)
{
    const char* notNumbers[] = { "\"12\"", "true", "null", "[]", "{}" };
    for (const char* text : notNumbers) {
        int integer = 5;
        unsigned int natural = 5;
        double real = 5;
        scene::Space space = scene::Space::Screen;
        // A true result does not mean that the JSON had the right kind. The target has been
        // overwritten with zero, so a caller cannot use the result to detect a wrong kind. The
        // text "12" is not converted either.
        EXPECT_TRUE(ValueFromJson(Parse(text), integer));
        ValueFromJson(Parse(text), natural);
        ValueFromJson(Parse(text), real);
        ValueFromJson(Parse(text), space);
        EXPECT_EQ(integer, 0) << text;
        EXPECT_EQ(natural, 0u) << text;
        EXPECT_EQ(real, 0.0) << text;
        EXPECT_EQ(space, scene::Space::World) << text;
    }
    // Integers must be integral and fit in 32 bits.
    for (const char* text : { "1.5", "3000000000", "-3000000000", "1e300" }) {
        int integer = 5;
        ValueFromJson(Parse(text), integer);
        EXPECT_EQ(integer, 0) << text;
    }
    int integral = 0;
    // Being integral is judged by the value, not the spelling, so 2.0 is accepted where 1.5 above
    // became 0.
    ValueFromJson(Parse("2.0"), integral);
    EXPECT_EQ(integral, 2);

    // Only a JSON boolean can give true. The number 1 and the text "true" both read as false, and
    // the flag starts as true to show that it is overwritten.
    for (const char* text : { "1", "\"true\"", "null", "{}" }) {
        bool flag = true;
        ValueFromJson(Parse(text), flag);
        EXPECT_FALSE(flag) << text;
    }
    // Other kinds are not turned into text: the number 1 gives an empty string, not "1".
    for (const char* text : { "1", "true", "[\"a\"]", "{}" }) {
        std::string word = "x";
        ValueFromJson(Parse(text), word);
        EXPECT_EQ(word, "") << text;
    }
}

TEST(SGValueTypes, MissingAndWrongArrayEntriesReadAsZero)
{
    // The nines would remain visible if a missing entry were skipped rather than set to zero.
    Real3 real3(9, 9, 9);
    ValueFromJson(Parse("[1, 2]"), real3);
    EXPECT_TRUE(real3.Equals(Real3(1, 2, 0)));
    ValueFromJson(Parse("\"1 2 3\""), real3);
    EXPECT_TRUE(real3.Equals(Real3(0, 0, 0)));
    // The text in second place becomes 0 without shifting the 3 that follows, and the fourth entry
    // is ignored.
    ValueFromJson(Parse("[1, \"2\", 3, 4]"), real3);
    EXPECT_TRUE(real3.Equals(Real3(1, 0, 3)));

    Color color;
    ValueFromJson(Parse("[0.5]"), color);
    // Missing alpha reads as 0 like the other components, not as opaque.
    EXPECT_EQ(color, Color(0.5, 0, 0, 0));
    ValueFromJson(Parse("{}"), color);
    EXPECT_EQ(color, Color(0, 0, 0, 0));

    Vec2 vec2(9, 9);
    ValueFromJson(Parse("[3]"), vec2);
    EXPECT_EQ(vec2, Vec2(3, 0));

    Quaternion quaternion;
    ValueFromJson(Parse("7"), quaternion);
    // A quaternion read from the wrong kind gets w = 0 as well, so it is not the identity
    // rotation, and code that needs a unit quaternion cannot rely on one here.
    EXPECT_EQ(quaternion.w, 0.0);
}

TEST(SGValueTypes, MalformedMatrixIsRefused)
{
    // Unlike the vectors above, this matrix type needs exactly four rows of exactly four entries.
    // The cases are a missing and an extra row, a short and a long row, a number in place of a
    // row, a flat list of sixteen, and values that are not arrays.
    const char* malformed[] = {
        "[[1,2,3,4],[5,6,7,8],[9,10,11,12]]",
        "[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16],[0,0,0,0]]",
        "[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15]]",
        "[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16,17]]",
        "[[1,2,3,4],[5,6,7,8],[9,10,11,12],7]",
        "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]",
        "\"identity\"",
        "null",
    };
    for (const char* text : malformed) {
        Matrix4x4 matrix;
        EXPECT_FALSE(ValueFromJson(Parse(text), matrix)) << text;
    }
    // A malformed entry of a list is skipped; the others are kept in order.
    std::vector<Matrix4x4> list;
    ASSERT_TRUE(ValueFromJson(Parse("[[[1,2,3,4],[5,6,7,8],[9,10,11,12]],"
                                    " [[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]], 5]"),
        list));
    // The three-row entry and the 5 are dropped, so a matrix's index in the list can differ from
    // its index in the JSON.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][3][3], 16.0);
}

TEST(SGValueTypes, GeneralMatrixReadsAnyShape)
{
    // The general matrix accepts what Matrix4x4 refuses and fills the gaps with zeros. Starting
    // from 5.0 shows that the missing fourth row is cleared rather than left over.
    Matrix4x4Gen matrix(5.0);
    ASSERT_TRUE(ValueFromJson(Parse("[[1,2,3,4],[5,6,7,8],[9,10,11,12]]"), matrix));
    EXPECT_EQ(matrix[2][3], 12.0);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(matrix[3][j], 0.0);
    }
    // The same matrix is read again: [0][2] held 3 and [1][0] held 5 from the first read. Both
    // must become 0, one because it is missing and the other because it is text.
    ASSERT_TRUE(ValueFromJson(Parse("[[1,2],[\"x\"]]"), matrix));
    EXPECT_EQ(matrix[0][1], 2.0);
    EXPECT_EQ(matrix[0][2], 0.0);
    EXPECT_EQ(matrix[1][0], 0.0);
}

TEST(SGValueTypes, ListsRoundTripThroughJson)
{
    const std::vector<int> integers { 3, -1, 0 };
    // The target already holds a 7, so reading has to replace the list, not append to it.
    EXPECT_EQ(RoundTrip(integers, { 7 }), integers);
    const std::vector<unsigned int> naturals { 0u, 4294967295u };
    EXPECT_EQ(RoundTrip(naturals), naturals);
    const std::vector<float> floats { 0.1f, -2.5f };
    EXPECT_EQ(RoundTrip(floats), floats);
    const std::vector<std::string> words { "a", "", "b c" };
    EXPECT_EQ(RoundTrip(words), words);
    const std::vector<Real3> vectors { Real3(1, 2, 3), Real3(-1, 0, 0.5) };
    EXPECT_EQ(RoundTrip(vectors), vectors);
    const std::vector<Quaternion> rotations { Quaternion(0, 0, 0, 1), Quaternion(1, 0, 0, 0) };
    EXPECT_EQ(RoundTrip(rotations), rotations);
    const std::vector<Color> colors { Color::Orange, Color::Black };
    EXPECT_EQ(RoundTrip(colors), colors);
    const std::vector<Matrix4x4> matrices { Counting(), Counting() };
    EXPECT_EQ(RoundTrip(matrices).size(), 2u);
    // An empty array clears the two elements that were there.
    EXPECT_TRUE(RoundTrip(std::vector<int>(), { 1, 2 }).empty());
}

TEST(SGValueTypes, ListsReadFromOtherKindsAreEmptyAndEntriesDefault)
{
    std::vector<int> integers { 1, 2 };
    ValueFromJson(Parse("{\"0\": 1}"), integers);
    EXPECT_TRUE(integers.empty());
    // Bad entries become defaults and keep their place, so indices still match the JSON. This
    // differs from the list of Matrix4x4, where they are dropped.
    ValueFromJson(Parse("[1, \"2\", 3.5, null]"), integers);
    EXPECT_EQ(integers, (std::vector<int> { 1, 0, 0, 0 }));
    std::vector<std::string> words;
    ValueFromJson(Parse("[\"a\", 2]"), words);
    EXPECT_EQ(words, (std::vector<std::string> { "a", "" }));
    std::vector<Real3> vectors;
    ValueFromJson(Parse("[[1], \"x\"]"), vectors);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_TRUE(vectors[0].Equals(Real3(1, 0, 0)));
    EXPECT_TRUE(vectors[1].Equals(Real3(0, 0, 0)));
}

TEST(SGValueTypes, EnumerationsTakeAnyNumber)
{
    scene::PinningMode pinning = scene::PinningMode::None;
    // The number is not checked against the enumerators and is written back unchanged. Code that
    // switches on a value read this way has to cope with numbers it does not know.
    ASSERT_TRUE(ValueFromJson(Parse("42"), pinning));
    EXPECT_EQ(static_cast<int>(pinning), 42);
    EXPECT_EQ(ValueToJson(pinning), QJsonValue(42));
    Real3::RotationOrder order = Real3::XYZ;
    ValueFromJson(Parse("-3"), order);
    EXPECT_EQ(ValueToJson(order), QJsonValue(-3));
}

TEST(SGValueTypes, PolylineWritesItsPointsAndReadsThemBackThroughSetPoints)
{
    scene::Polyline polyline;
    polyline.SetPoints({ scene::Point("Point", Real3(0, 0, 0), 0.0, Color::Red),
        scene::Point("Point", Real3(1, 2, 3), 0.5, Color(0.1, 0.2, 0.3, 0.4)) });
    // Each point is eight numbers: position, colour with alpha, then the number given to the
    // point's constructor after the position. The second point ends in 0.5 for that reason. The
    // point's name is not written.
    EXPECT_EQ(ValueToJson(polyline), Parse("[[0,0,0,1,0,0,1,0],[1,2,3,0.1,0.2,0.3,0.4,0.5]]"));
    EXPECT_EQ(RoundTrip(polyline), polyline);

    // The setter's own rule applies: a point on top of the last one is dropped. Short
    // and wrong entries read as zeros.
    scene::Polyline read;
    ASSERT_TRUE(ValueFromJson(Parse("[[0,0,0,1,1,1,1,0],[0,0,0,1,1,1,1,0],[1],\"x\"]"), read));
    // Four entries give three points. The second repeats the position of the first and is dropped,
    // [1] becomes (1, 0, 0), and "x" becomes the origin. That last one stays because the point
    // before it is not at the origin.
    ASSERT_EQ(read.GetPointCount(), 3u);
    EXPECT_TRUE(read.GetPoints()[1].GetPosition().Equals(Real3(1, 0, 0)));
    EXPECT_EQ(read.GetPoints()[1].GetColor(), Color(0, 0, 0, 0));
    EXPECT_TRUE(read.GetPoints()[2].GetPosition().Equals(Real3(0, 0, 0)));

    ValueFromJson(Parse("{}"), read);
    EXPECT_TRUE(read.IsEmpty());
}

// Points are joined in the order given: three of them make two segments, and an empty list makes a
// stroke without any.
scene::Stroke MakeStroke(std::initializer_list<Real3> points)
{
    scene::Stroke stroke;
    for (const Real3& point : points) {
        stroke.AddPoint(point);
    }
    return stroke;
}

TEST(SGValueTypes, StrokesWriteTheirSegmentsAndReadBackThroughSetLines)
{
    const std::vector<scene::Stroke> strokes { MakeStroke({ Real3(0, 0, 0), Real3(1, 0, 0), Real3(1, 2, 0) }),
        MakeStroke({}), MakeStroke({ Real3(5, 5, 5), Real3(5, 6, 5) }) };
    EXPECT_EQ(ValueTypeName(strokes), "Strokes");
    // A segment is written as six numbers, start then end, so a shared corner such as (1, 0, 0)
    // appears twice. The empty stroke is written as [] and keeps its place between the others.
    EXPECT_EQ(ValueToJson(strokes), Parse("[[[0,0,0,1,0,0],[1,0,0,1,2,0]],[],[[5,5,5,5,6,5]]]"));
    const std::vector<scene::Stroke> read = RoundTrip(strokes);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read, strokes);
    EXPECT_EQ(read[0].GetLines().size(), 2u);

    std::vector<scene::Stroke> odd;
    ASSERT_TRUE(ValueFromJson(Parse("[\"x\", [[1,2,3]]]"), odd));
    // A text entry becomes a stroke without segments instead of being dropped, so both entries
    // count.
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_TRUE(odd[0].GetLines().empty());
}

TEST(SGValueTypes, StringStrokePairsKeepNameAndStroke)
{
    // The second pair has neither a name nor segments and must still survive the round trip as a
    // pair of its own.
    const std::vector<StringStrokePair> pairs { { "A1B2C3D4-0000-0000-0000-000000000001",
                                                    MakeStroke({ Real3(0, 0, 0), Real3(0, 1, 0) }) },
        { "", MakeStroke({}) } };
    EXPECT_EQ(ValueTypeName(pairs), "StringStrokePairs");
    const QJsonObject first = ValueToJson(pairs).toArray().at(0).toObject();
    EXPECT_EQ(first.value("name"), QJsonValue("A1B2C3D4-0000-0000-0000-000000000001"));
    EXPECT_EQ(first.value("stroke"), Parse("[[0,0,0,0,1,0]]"));
    EXPECT_EQ(RoundTrip(pairs), pairs);
}

TEST(SGValueTypes, StringStrokePairsOfOlderFilesReadAsEmptyPairs)
{
    std::vector<StringStrokePair> pairs { { "kept", MakeStroke({ Real3(0, 0, 0), Real3(1, 1, 1) }) } };
    ASSERT_TRUE(ValueFromJson(Parse("[\"NOT SERIALIZED\", \"NOT SERIALIZED\"]"), pairs));
    // Each text entry yields one empty pair, so the count is preserved, while the pair held before
    // the read is replaced.
    ASSERT_EQ(pairs.size(), 2u);
    for (const StringStrokePair& pair : pairs) {
        EXPECT_EQ(pair.first, "");
        EXPECT_TRUE(pair.second.GetLines().empty());
    }
}

TEST(SGValueTypes, SkinWeightsKeepBothListsEquallyLong)
{
    using Weights = scene::Mesh::WeightsInfos;
    const std::vector<Weights> weights { Weights(7, { 0.25f, 0.75f }, { 3.0f, 12.0f }), Weights(8, {}, {}) };
    EXPECT_EQ(ValueTypeName(weights), "WeightsInfos");
    const QJsonObject first = ValueToJson(weights).toArray().at(0).toObject();
    EXPECT_EQ(first.value("vertexID"), QJsonValue(7));
    EXPECT_EQ(first.value("weights"), Parse("[0.25,0.75]"));
    // Bone indices are held as floats, but whole ones are written as plain integers.
    EXPECT_EQ(first.value("boneIndices"), Parse("[3,12]"));
    EXPECT_EQ(RoundTrip(weights), weights);

    struct Case {
        const char* json;
        std::int32_t vertex;
        std::vector<float> weights;
        std::vector<float> bones;
    };
    // The weights decide the length: weights [0.5, 0.5] with bones [3] give bones 3 and 0, and
    // weights [1] with bones [3, 4] lose the 4. The vertex number is more lenient than a plain
    // int: 4.9 is cut to 4 and 1e20 is held at 2147483647, where an int would read 0. Text in its
    // place still gives 0.
    const Case cases[] = {
        { R"({"vertexID": 4, "weights": [0.5, 0.5], "boneIndices": [3]})", 4, { 0.5f, 0.5f }, { 3.0f, 0.0f } },
        { R"({"vertexID": 4.9, "weights": [1], "boneIndices": [3, 4]})", 4, { 1.0f }, { 3.0f } },
        { R"({"vertexID": "4", "weights": "1", "boneIndices": [3]})", 0, {}, {} },
        { R"({"vertexID": 1e20, "weights": ["x"]})", 2147483647, { 0.0f }, { 0.0f } },
        { R"("text")", 0, {}, {} },
    };
    for (const Case& c : cases) {
        // The old vertex, weight and bone are all values that no case expects, so a field left
        // unread is noticed.
        Weights read(99, { 9.0f }, { 9.0f });
        ASSERT_TRUE(ValueFromJson(Parse(c.json), read)) << c.json;
        EXPECT_EQ(read.vertexID, c.vertex) << c.json;
        EXPECT_EQ(read.weights, c.weights) << c.json;
        EXPECT_EQ(read.boneIndices, c.bones) << c.json;
    }
}

TEST(SGValueTypes, SkinWeightsWithMissingBoneIndicesWriteZero)
{
    // Two weights but one bone index: the writer itself fills the gap with 0, so the written lists
    // have equal length even when the record does not.
    const scene::Mesh::WeightsInfos broken(1, { 0.5f, 0.5f }, { 2.0f });
    const QJsonObject json = ValueToJson(std::vector<scene::Mesh::WeightsInfos> { broken }).toArray().at(0).toObject();
    EXPECT_EQ(json.value("boneIndices"), Parse("[2,0]"));
}

// Skin weights are exactly equal when their document forms are, whatever the records hold past what is written.
TEST(SGValueTypes, SkinWeightsAreExactlyEqualWhenWrittenAlike)
{
    using Weights = scene::Mesh::WeightsInfos;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // For vertex 1 with weights 0.5 and 0.25, bones { 2 } and bones { 2, 0 } are both written as
    // [2,0], so these two records must count as equal although their vectors differ.
    const Weights records[] = { Weights(1, { 0.5f, 0.25f }, { 2.0f, 3.0f }),
        Weights(2, { 0.5f, 0.25f }, { 2.0f, 3.0f }), Weights(1, { 0.5f }, { 2.0f }),
        Weights(1, { 0.5f, 0.25f }, { 2.0f }), Weights(1, { 0.5f, 0.25f }, { 2.0f, 0.0f }),
        Weights(1, { 0.5f, 0.25f }, { 2.0f, 3.0f, 4.0f }), Weights(1, { 0.5f, 0.5f }, { 2.0f, 3.0f }),
        Weights(1, { 0.0f }, { 1.0f }), Weights(1, { -0.0f }, { 1.0f }), Weights(1, { nan }, { 1.0f }),
        Weights(1, { -nan }, { 1.0f }), Weights(1, { std::numeric_limits<float>::signaling_NaN() }, { 1.0f }),
        Weights(1, { infinity }, { 1.0f }), Weights(1, { -infinity }, { 1.0f }), Weights(1, { 1.0f }, { nan }),
        Weights(1, { 1.0f }, {}), Weights(1, {}, { 1.0f }), Weights() };
    for (std::size_t i = 0; i < std::size(records); ++i) {
        // The inner loop starts at 0, not at i, so each pair is checked in both orders and each
        // record against itself. The latter matters for NaN, which is not equal to itself under
        // ordinary comparison.
        for (std::size_t j = 0; j < std::size(records); ++j) {
            SCOPED_TRACE("records " + std::to_string(i) + " and " + std::to_string(j));
            const Weights& a = records[i];
            const Weights& b = records[j];
            EXPECT_EQ(ExactlyEqual(a, b), ValueToJson(a) == ValueToJson(b));
            // The first elements are the same, so a difference can only come from the second; a
            // comparison that stopped early would miss it.
            EXPECT_EQ(ExactlyEqual(std::vector<Weights> { a, a }, std::vector<Weights> { a, b }),
                ValueToJson(a) == ValueToJson(b));
        }
    }
}

TEST(SGValueTypes, StrokeAndSkinWeightListsHaveNoTextForm)
{
    std::vector<scene::Stroke> strokes { MakeStroke({ Real3(0, 0, 0), Real3(1, 0, 0) }) };
    // The text is not interpreted, yet the target does not keep its old stroke: it is cleared. The
    // pairs below behave the same way.
    ValueFromString("[0 0 0 1 1 1 1 0 1 0 0 1 1 1 1 0 1]", strokes);
    EXPECT_TRUE(strokes.empty());
    std::vector<StringStrokePair> pairs { { "a", scene::Stroke() } };
    ValueFromString("[a 0 0 0 1 1 1 1 0 1 0 0 1 1 1 1 0 1]", pairs);
    EXPECT_TRUE(pairs.empty());
    std::vector<scene::Mesh::WeightsInfos> weights;
    ValueFromString("[]", weights);
    // Skin weights end differently from the two lists above: even "[]" leaves one default record,
    // not an empty list.
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_EQ(weights[0], scene::Mesh::WeightsInfos());
}

// Text forms.

TEST(SGValueTypes, ScalarTextForms)
{
    bool flag = false;
    EXPECT_TRUE(ValueFromString("true", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ValueFromString("false", flag));
    EXPECT_FALSE(flag);

    int integer = 0;
    // Leading spaces are skipped and reading stops at the first character that does not belong to
    // the number, so what follows is ignored.
    EXPECT_TRUE(ValueFromString("  -12xyz", integer));
    EXPECT_EQ(integer, -12);
    unsigned int natural = 0;
    EXPECT_TRUE(ValueFromString("4294967295", natural));
    EXPECT_EQ(natural, 4294967295u);
    double real = 0;
    EXPECT_TRUE(ValueFromString("1.5e3", real));
    EXPECT_EQ(real, 1500.0);
    std::string text;
    // A single string takes the whole text, spaces included. Inside a list, strings are cut at
    // spaces instead.
    EXPECT_TRUE(ValueFromString("  two words ", text));
    EXPECT_EQ(text, "  two words ");
}

TEST(SGValueTypes, TextThatDoesNotParseLeavesTheValue)
{
    bool flag = true;
    // The text form of a flag is the word true or false; the digit 1 is refused.
    EXPECT_FALSE(ValueFromString("1", flag));
    EXPECT_TRUE(flag);
    int integer = 7;
    EXPECT_FALSE(ValueFromString("abc", integer));
    EXPECT_FALSE(ValueFromString("", integer));
    EXPECT_EQ(integer, 7);
    Real3 real3(1, 2, 3);
    // Two of the three numbers parse, but nothing is stored until the whole value has been read,
    // so no half-updated vector results.
    EXPECT_FALSE(ValueFromString("4 5", real3));
    EXPECT_TRUE(real3.Equals(Real3(1, 2, 3)));
    Matrix4x4 matrix = Counting();
    EXPECT_FALSE(ValueFromString("1 0 0 0 0 1 0 0", matrix));
    EXPECT_EQ(matrix[3][3], 16.0);
}

TEST(SGValueTypes, MathsAndSceneTextForms)
{
    Real3 real3;
    ASSERT_TRUE(ValueFromString("1 2.5 -3", real3));
    EXPECT_TRUE(real3.Equals(Real3(1, 2.5, -3)));
    Vec2 vec2(9, 9);
    ASSERT_TRUE(ValueFromString("0.5 4", vec2));
    EXPECT_EQ(vec2, Vec2(0.5, 4));
    Quaternion quaternion;
    ASSERT_TRUE(ValueFromString("0 0 1 0", quaternion));
    EXPECT_EQ(quaternion.z, 1.0);
    Color color;
    ASSERT_TRUE(ValueFromString("0.1 0.2 0.3 0.4", color));
    EXPECT_EQ(color, Color(0.1, 0.2, 0.3, 0.4));
    Matrix4x4 matrix;
    ASSERT_TRUE(ValueFromString("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", matrix));
    // The sixteen numbers fill the matrix row by row, so the thirteenth opens the last row.
    EXPECT_EQ(matrix[3][0], 13.0);
    Matrix4x4Gen general;
    ASSERT_TRUE(ValueFromString("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", general));
    EXPECT_EQ(general[1][2], 7.0);

    // The quaternion and the rotation vector are both stored as given.
    QuatExpMap rotation;
    // Seven numbers: the quaternion's x, y, z, w and then the rotation vector. The JSON form has
    // only the vector and derives the quaternion from it, so the two forms are not
    // interchangeable.
    ASSERT_TRUE(ValueFromString("0 0 1 0 0 0 3.14159", rotation));
    EXPECT_EQ(rotation.GetQuaternion().z, 1.0);
    EXPECT_EQ(rotation.GetExpMap().z, 3.14159);
}

TEST(SGValueTypes, EnumerationTextForms)
{
    scene::Brush brush = scene::Brush::Selection;
    ASSERT_TRUE(ValueFromString("5", brush));
    EXPECT_EQ(brush, scene::Brush::Sketch);
    // Text gives an enumeration by number, and as with JSON the number is not checked against the
    // enumerators.
    ASSERT_TRUE(ValueFromString("99", brush));
    EXPECT_EQ(static_cast<int>(brush), 99);
    Real3::RotationOrder order = Real3::XYZ;
    ASSERT_TRUE(ValueFromString("-2", order));
    EXPECT_EQ(static_cast<int>(order), -2);
}

TEST(SGValueTypes, NumberTextIgnoresTheGlobalLocale)
{
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet, so it needs no delete. Under this locale, a stream
    // that follows the global setting would stop at the point and read 1.5 as 1.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    double real = 0;
    const bool parsed = ValueFromString("1.5", real);
    std::vector<float> floats;
    ValueFromString("[0.25 ,1.5]", floats);
    // Restored before the checks, once both texts have been parsed, so that later tests do not run
    // with a decimal comma.
    std::locale::global(previous);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(real, 1.5);
    EXPECT_EQ(floats, (std::vector<float> { 0.25f, 1.5f }));
}

TEST(SGValueTypes, ListTextGrammar)
{
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { "[1, 2,3]", { 1, 2, 3 } },
        { "  [ 4 , 5 ]", { 4, 5 } },
        { "[1,2", { 1 } }, // the last element needs a character after it
        { "[5", {} },
        { "[]", {} },
        { "", {} },
        { "1, 2]", {} }, // no opening bracket
        { "[1;2]", { 1 } }, // any other character ends the list
        { "[1,x,3]", { 1 } }, // a failed element ends the list
        { "[1, 2] [3]", { 1, 2 } },
        { "[-1, +2]", { -1, 2 } },
    };
    for (const Case& c : cases) {
        std::vector<int> list { 9 };
        // The result is true even for text without an opening bracket, so it says nothing about
        // whether the list was complete. The old 9 is gone in each case.
        EXPECT_TRUE(ValueFromString(c.text, list));
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

TEST(SGValueTypes, ListTextElementsInTheirOwnForms)
{
    std::vector<Real3> vectors;
    ValueFromString("[1 2 3,4 5 6]", vectors);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_TRUE(vectors[1].Equals(Real3(4, 5, 6)));
    // The first element lacks its third number and ends the list at once; reading does not resume
    // at the well-formed 3 4 5.
    ValueFromString("[1 2,3 4 5]", vectors);
    EXPECT_TRUE(vectors.empty());

    std::vector<std::string> words;
    ValueFromString("[a ,b ]", words);
    EXPECT_EQ(words, (std::vector<std::string> { "a", "b" }));
    // A word runs up to the next space, so "a,b]" is taken as a single word that reaches the end
    // of the text. With no character after it, it is dropped, which is why the text above has a
    // space before the comma and the bracket.
    ValueFromString("[a,b]", words);
    EXPECT_TRUE(words.empty());

    std::vector<Color> colors;
    ValueFromString("[1 0 0 1,0 1 0 1]", colors);
    EXPECT_EQ(colors, (std::vector<Color> { Color::Red, Color::Green }));

    std::vector<unsigned int> naturals;
    // Text holds the unsigned number itself, not the signed form used in JSON.
    ValueFromString("[0, 4294967295 ]", naturals);
    EXPECT_EQ(naturals, (std::vector<unsigned int> { 0u, 4294967295u }));

    std::vector<Quaternion> rotations;
    ValueFromString("[0 0 0 1 ]", rotations);
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_EQ(rotations[0].w, 1.0);

    std::vector<Matrix4x4> matrices;
    ValueFromString("[1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1]", matrices);
    ASSERT_EQ(matrices.size(), 1u);
    // The translation 7 8 9 sits in the last row, so its y component is at [3][1].
    EXPECT_EQ(matrices[0][3][1], 8.0);

    std::vector<SGDiffOperation> operations;
    // An operation is a number, 1 for creating a node and 0 for deleting one, followed by the
    // identity. The node data has no place in this form and stays empty.
    ValueFromString("[1 N1 ,0 N2 ]", operations);
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].GetOperation(), SGDiffOperation::CreateNode);
    EXPECT_EQ(operations[0].GetUuid(), "N1");
    EXPECT_EQ(operations[1].GetOperation(), SGDiffOperation::DeleteNode);
    EXPECT_EQ(operations[1].GetUuid(), "N2");
    EXPECT_TRUE(operations[1].GetNodeData().isEmpty());
}

TEST(SGValueTypes, PolylineHasNoTextForm)
{
    scene::Polyline polyline;
    polyline.SetPoints({ scene::Point(Real3(0, 0, 0), 0.0), scene::Point(Real3(1, 0, 0), 1.0) });
    // In JSON these eight numbers would make a point. As text they give none, and the two points
    // set above are cleared.
    ValueFromString("0 0 0 1 1 1 1 0", polyline);
    EXPECT_TRUE(polyline.IsEmpty());
}

} // namespace
} // namespace velk::scenegraph
