/*
 * Feeds bytes and JSON texts straight to the line reader and to the protocol functions and
 * compares the results with literal values, with no socket, scene or server involved. Incoming
 * bytes pass through two stages that are tested apart: StreamingLineReader cuts the byte stream
 * into lines, then SplitPacketLine cuts a line into packets. Outgoing packets are compared as
 * whole strings, so key order and number format count as part of the protocol. Received joints are
 * judged by where reading stops as well as by the values read.
 */
#include "importexport/streaming/StreamingProtocol.h"
#include "importexport/streaming/StreamingLineReader.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

namespace velk::importexport::test {
namespace {

// Drains the reader after each write, not once at the end, so the "|" marks show which write
// completed which line. A packet finished by the second write gives "|", the packet, "|".
std::vector<std::string> LinesAfterEachWrite(const std::vector<std::string>& writes)
{
    StreamingLineReader reader;
    std::vector<std::string> lines;
    for (const std::string& write : writes) {
        reader.Append(QByteArray::fromStdString(write));
        QByteArray line;
        while (reader.TakeLine(line)) {
            lines.push_back(line.toStdString());
        }
        lines.push_back("|");
    }
    return lines;
}

TEST(StreamingLineReaderTest, CutsLinesWhereThePeerFramedThem)
{
    struct Case {
        const char* what;
        std::vector<std::string> writes;
        // "|" marks the end of each write.
        std::vector<std::string> lines;
    };
    // The first character decides the framing. A brace runs to its matching brace, a bracket to
    // the line end or the end of the bytes held, and anything else to a line end, whatever braces
    // it contains.
    const Case cases[] = {
        { "a packet split over two writes is one line, once whole", { "{\"Type\":\"Joi", "ntsStreamAck\"}" },
            { "|", "{\"Type\":\"JointsStreamAck\"}", "|" } },
        { "two packets in one write without a line end", { "{\"a\":1}{\"b\":{\"c\":2}}" },
            { "{\"a\":1}", "{\"b\":{\"c\":2}}", "|" } },
        { "a line end after a packet is a line of its own", { "{\"a\":1}\n" }, { "{\"a\":1}", "\n", "|" } },
        { "braces inside strings do not close the packet", { "{\"a\":\"}{\\\"}\"", "}" },
            { "|", "{\"a\":\"}{\\\"}\"}", "|" } },
        { "the bracketed form runs to its line end", { "[{\"T\":1}][{\"T\":2}]\n" },
            { "[{\"T\":1}][{\"T\":2}]\n", "|" } },
        { "the bracketed form without a line end ends with the bytes held", { "[{\"T\":1}]" }, { "[{\"T\":1}]", "|" } },
        { "a bracketed line split inside its second packet waits for it", { "[{\"T\":1}][{\"T\"", ":2}]" },
            { "|", "[{\"T\":1}][{\"T\":2}]", "|" } },
        { "any other line ends only at a line end", { "hello{\"a\":1}", "\n{\"b\":2}" },
            { "|", "hello{\"a\":1}\n", "{\"b\":2}", "|" } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinesAfterEachWrite(c.writes), c.lines) << c.what;
    }
}

TEST(StreamingLineReaderTest, OverflowsOnlyOnALineOverOneMebibyte)
{
    StreamingLineReader endless;
    QByteArray line;
    endless.Append("{\"a\":\"");
    // The six bytes already held push this over the limit, and the string never closes, so there
    // is no line to take.
    endless.Append(QByteArray(StreamingLineReader::kMaxLineBytes, 'x'));
    EXPECT_FALSE(endless.TakeLine(line));
    EXPECT_TRUE(endless.HasOverflowed());

    // Many short lines held at once are no overflow, and the bytes taken are let go.
    StreamingLineReader busy;
    QByteArray packets;
    while (packets.size() <= 2 * StreamingLineReader::kMaxLineBytes) {
        packets.append("{\"Type\":\"JointsStreamAck\"}\n");
    }
    busy.Append(packets);
    int count = 0;
    while (busy.TakeLine(line)) {
        ++count;
    }
    EXPECT_FALSE(busy.HasOverflowed());
    // Each packet with its line end is 27 bytes, so two mebibytes hold about 77,700 of them. Each
    // gives two lines, the packet and its line end, about 155,000 in all.
    EXPECT_GT(count, 100000);
    EXPECT_EQ(busy.HeldBytes(), 0);
}

TEST(StreamingProtocolTest, BracketedLinesSplitAtEachClosingBracket)
{
    using Packets = std::vector<QByteArray>;
    // The line end left after the last bracket comes out as a packet of its own, while a line
    // holding nothing else gives no packets.
    EXPECT_EQ(streaming::SplitPacketLine("[{\"Type\":\"HierarchyInitializedAck\"}][{\"Type\":\"JointsUuidsAck\"}]\n"),
        (Packets { "{\"Type\":\"HierarchyInitializedAck\"}", "{\"Type\":\"JointsUuidsAck\"}", "\n" }));
    EXPECT_EQ(streaming::SplitPacketLine("[{\"a\":1}]"), (Packets { "{\"a\":1}" }));
    // A line that starts with a brace is handed on whole, line end included; the bracket inside it
    // does not split it.
    EXPECT_EQ(streaming::SplitPacketLine("{\"a\":[1]}\n"), (Packets { "{\"a\":[1]}\n" }));
    EXPECT_EQ(streaming::SplitPacketLine("\n"), Packets {});
    EXPECT_EQ(streaming::SplitPacketLine("hello"), Packets {});
}

TEST(StreamingProtocolTest, PacketsAreCompactWithSortedKeys)
{
    EXPECT_EQ(streaming::MakeHierarchyPacket({ "Hips", "Spine" }).toStdString(),
        R"({"Joints":["Hips","Spine"],"Type":"Hierarchy"})");
    EXPECT_EQ(streaming::MakeJointsUuidsPacket({ { "Hips", "A-1" }, { "Spine", "B-2" } }).toStdString(),
        R"({"Joints":[{"Hips":"A-1"},{"Spine":"B-2"}],"Type":"JointsUuids"})");
    EXPECT_EQ(streaming::MakeJointsStreamPacket({}, 1.0).toStdString(), R"({"Joints":[],"Type":"JointsStream"})");

    // Translations are divided by the import scaling: 100 / 100 gives 1 and -50 / 100 gives -0.5.
    const streaming::JointEntry hips { "Hips", 7, maths::Quaternion(0.0, 0.5, 0.0, 0.75),
        maths::Real3(100.0, 0.0, -50.0) };
    // The translation is non-zero, so the missing "T" below cannot be put down to a zero value.
    const streaming::JointEntry knee { "Knee", 5, maths::Quaternion(), maths::Real3(3.0, 3.0, 3.0) };
    EXPECT_EQ(streaming::MakeJointsStreamPacket({ hips, knee }, 100.0).toStdString(),
        R"({"Joints":[{"Anatom":7,"Name":"Hips","R":[0,0.5,0,0.75],"T":[1,0,-0.5]},)"
        R"({"Anatom":5,"Name":"Knee","R":[0,0,0,1]}],"Type":"JointsStream"})");
    // An import scaling of 0 leaves translations as they are.
    EXPECT_EQ(streaming::MakeJointsStreamPacket({ hips }, 0.0).toStdString(),
        R"({"Joints":[{"Anatom":7,"Name":"Hips","R":[0,0.5,0,0.75],"T":[100,0,-50]}],"Type":"JointsStream"})");
}

// A text that does not parse gives an empty object, which reads like a packet without joints.
QJsonObject Json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(StreamingProtocolTest, ReceivedJointValuesStopAtTheFirstMalformedOne)
{
    // On the way in the scaling multiplies, so a z of 3 becomes 300. A null or absent rotation is
    // valid: it reads as identity and is marked as not given.
    const streaming::ReceivedJoints good = streaming::ReadJointValues(
        Json(R"({"Type":"JointsStream","Joints":[{"Name":"Hips","AnatomicalType":7,"R":[0,0,0.6,0.8],"T":[1,2,3]},)"
             R"({"Name":"Knee","R":null},{"Name":"Foot"}]})"),
        100.0);
    ASSERT_TRUE(good.hasJoints);
    ASSERT_EQ(good.joints.size(), 3U);
    EXPECT_EQ(good.joints[0].name, "Hips");
    EXPECT_EQ(good.joints[0].anatomicalType, 7);
    EXPECT_EQ(good.joints[0].rotation, maths::Quaternion(0.0, 0.0, 0.6, 0.8));
    EXPECT_TRUE(good.joints[0].rotationGiven);
    EXPECT_DOUBLE_EQ(good.joints[0].translation.z, 300.0);
    for (int i : { 1, 2 }) {
        EXPECT_TRUE(good.joints[i].valid);
        EXPECT_FALSE(good.joints[i].rotationGiven);
        EXPECT_EQ(good.joints[i].rotation, maths::Quaternion::Identity);
        EXPECT_DOUBLE_EQ(good.joints[i].translation.x, 0.0);
    }

    const char* const malformed[] = {
        R"("R":[0,0,1])",
        R"("R":[0,0,"1",1])",
        R"("R":[0,0,0,0])",
        R"("R":{"x":1})",
        R"("T":[1,2])",
        R"("T":[1e308,0,0])",
        R"("T":"far")",
    };
    for (const char* entry : malformed) {
        const std::string text
            = std::string(R"({"Joints":[{"Name":"Hips"},{"Name":"Knee",)") + entry + R"(},{"Name":"Foot"}]})";
        // The scaling of 10 is what spoils the 1e308 row: the number is finite as text, but 1e309
        // is beyond a double.
        const streaming::ReceivedJoints received = streaming::ReadJointValues(Json(text.c_str()), 10.0);
        // The malformed joint is kept as the last entry, marked invalid, and "Foot" behind it is
        // not read.
        ASSERT_EQ(received.joints.size(), 2U) << entry;
        EXPECT_TRUE(received.joints[0].valid) << entry;
        EXPECT_FALSE(received.joints[1].valid) << entry;
    }

    EXPECT_FALSE(streaming::ReadJointValues(Json(R"({"Type":"JointsStream"})"), 1.0).hasJoints);
    // An empty list counts the same as no list.
    EXPECT_FALSE(streaming::ReadJointValues(Json(R"({"Joints":[]})"), 1.0).hasJoints);
}

TEST(StreamingProtocolTest, OnlyFileAndSketchStateCommandsAreLocalOnly)
{
    for (const char* command :
        { "createNew", "openFile", "mergeFile", "importFile", "save", "exportAnimation", "saveState", "loadState" }) {
        EXPECT_TRUE(streaming::IsLocalOnlyCommand("scene", command)) << command;
    }
    EXPECT_FALSE(streaming::IsLocalOnlyCommand("scene", "undo"));
    // The object matters as well as the command: "save" is local only on the scene.
    EXPECT_FALSE(streaming::IsLocalOnlyCommand("camera", "save"));
}

} // namespace
} // namespace velk::importexport::test
