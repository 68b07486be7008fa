/*
 * Checks how the engine answers commands given as JSON text, from text that does not parse to
 * commands that reach the renderer. Most tests go through SendText, which keeps the returned
 * response and the status record side by side so that the two can be compared. Level 1 means the
 * status text holds a JSON reply, even one reporting a failure; level 3 means the text could not
 * be parsed. The renderer calls recorded by the fixture show whether a command really ran and with
 * what values.
 */
#include "jsonengine/JsonEngine.h"
#include "jsonengine/ReplyForms.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::jsonengine {
namespace {

// Sends one text the way the JSON window does; returns the response and the status.
struct Sent {
    // What ExecuteJsonText returns; empty when the text is not JSON.
    QString response;
    // Its text is the whole JSON reply at level 1, and at level 3 a message that ends with the
    // text that was sent.
    ExecutionStatus status;
};

// QString::fromStdString reads the bytes as UTF-8, so a test can pass any UTF-8 text. The status
// is filled by reference during the call, the response is the return value.
Sent SendText(const std::string& text)
{
    Sent sent;
    sent.response = ExecuteJsonText(QString::fromStdString(text), sent.status);
    return sent;
}

class JsonEngineTest : public test::CommandHarness { };

TEST(MakeReplyTest, WritesTheFourMembersCompactlyInSortedOrder)
{
    // The arguments go success, object, command, response, while the members come out by name, so
    // "camera" is passed first but written second.
    EXPECT_EQ(R"({"command":"orbit","object":"camera","response":"done","succeeded":true})",
        MakeReply(true, "camera", "orbit", "done"));
    // Quotes are escaped and UTF-8 text stays UTF-8.
    EXPECT_EQ("{\"command\":\"c\",\"object\":\"o\",\"response\":\"say \\\"h\xC3\xA9\\\"\",\"succeeded\":false}",
        MakeReply(false, "o", "c", "say \"h\xC3\xA9\""));
}

// Every failure the engine answers itself: the reply is byte-exact, returned through the text entry point as
// executed (level 1), and its response is the text entry point's result.
TEST_F(JsonEngineTest, AnswersItsOwnFailuresByteExact)
{
    struct Case {
        const char* text;
        const char* reply;
    };
    // The object is checked before the command: without one, the reply says "unknown" for the
    // command although "undo" was given. Absent and null both count as missing, but a value of
    // another type becomes the empty text and the lookup goes on, so 5 ends as ".undo is not
    // registered". An array is valid JSON, hence a level 1 reply and not level 3.
    const std::vector<Case> cases = {
        { R"([{"object":"scene","command":"whiteBackground"}])",
            R"({"command":"unknown","object":"unknown","response":"Json seems wrong","succeeded":false})" },
        { R"({"command":"undo"})",
            R"({"command":"unknown","object":"missing","response":"object is missing","succeeded":false})" },
        { R"({"object":null,"command":"undo"})",
            R"({"command":"unknown","object":"missing","response":"object is missing","succeeded":false})" },
        { R"({"object":"scene"})",
            R"({"command":"missing","object":"scene","response":"command is missing","succeeded":false})" },
        { R"({"object":"scene","command":null})",
            R"({"command":"missing","object":"scene","response":"command is missing","succeeded":false})" },
        { R"({"object":"scene","command":"undoo"})",
            R"({"command":"undoo","object":"scene","response":"scene.undoo is not registered","succeeded":false})" },
        { R"({"object":5,"command":"undo"})",
            R"({"command":"undo","object":"","response":".undo is not registered","succeeded":false})" },
        { R"({"object":"nowhere","command":"undo"})",
            R"({"command":"undo","object":"nowhere","response":"nowhere.undo is not registered","succeeded":false})" },
        // Object words are case-sensitive.
        { R"({"object":"animLayer","command":"createNew"})",
            R"({"command":"createNew","object":"animLayer","response":"animLayer.createNew is not registered","succeeded":false})" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Sent sent = SendText(c.text);
        EXPECT_EQ(1, sent.status.level);
        EXPECT_EQ(c.reply, sent.status.text.toStdString());
        EXPECT_EQ(QJsonDocument::fromJson(c.reply).object().value("response").toString(), sent.response);
    }
}

TEST_F(JsonEngineTest, TextThatIsNotJsonIsReportedAndNothingRuns)
{
    // The one closing brace ends "parameters" and leaves the outer object open; adding a brace
    // further down makes the same text valid.
    const std::string text = R"({"object":"scene","command":"whiteBackground","parameters":{"checked":"true"})";
    const Sent sent = SendText(text);

    EXPECT_TRUE(sent.response.isEmpty());
    EXPECT_EQ(3, sent.status.level);
    EXPECT_TRUE(sent.status.text.endsWith(QString::fromStdString(" in " + text))) << sent.status.text.toStdString();
    // The 4 is the length of " in ", so a longer status must carry some message before it. The
    // text is ASCII, so its byte count equals its QString length.
    EXPECT_GT(sent.status.text.size(), static_cast<int>(text.size() + 4));
    EXPECT_TRUE(m_Renderer->Calls().empty());

    // The engine stays usable.
    EXPECT_EQ(QStringLiteral("true"), SendText(text + "}").response);
    // Exactly one call over both sends, so the rejected text left none behind.
    EXPECT_EQ(1u, m_Renderer->CallsTo("SetBackgroundColor").size());
}

TEST_F(JsonEngineTest, UnregisteredPairIsTracedWithTheSourceLocation)
{
    testing::internal::CaptureStdout();
    SendText(R"({"object":"scene","command":"undoo"})");
    const std::string trace = testing::internal::GetCapturedStdout();

    // What stands between the brackets is not compared, so the test still holds when lines move in
    // JsonEngine.cpp.
    EXPECT_NE(std::string::npos, trace.find("JsonEngine.cpp(")) << trace;
    EXPECT_NE(std::string::npos, trace.find("): scene.undoo is not registered\n")) << trace;
}

// What reaches a command as its parameters: strings as they are; any other JSON value as the empty text; a
// missing or non-object "parameters" as no parameters at all. Extra members beside the three are ignored.
TEST_F(JsonEngineTest, ParametersArriveAsTextsAndEverythingElseAsTheEmptyText)
{
    struct Case {
        const char* text;
        const char* response;
        // The first call the renderer must record, or empty when the command must not reach it.
        const char* rendererCall;
    };
    // The first three cases all answer "true", so only the renderer call tells the switch values
    // apart. A key with a value of the wrong type still counts as found, while "Checked" does not
    // match "checked".
    const std::vector<Case> cases = {
        { R"({"object":"scene","command":"whiteBackground","parameters":{"checked":"true"},"extra":[1]})", "true",
            "SetBackgroundColor(1 1 1 1)" },
        // A JSON true arrives as the empty text, which the strict switch reads as false.
        { R"({"object":"scene","command":"whiteBackground","parameters":{"checked":true}})", "true",
            "SetBackgroundColorA(0.1 0.1 0.1 1)" },
        { R"({"object":"scene","command":"whiteBackground","parameters":{"checked":{"a":"true"}}})", "true",
            "SetBackgroundColorA(0.1 0.1 0.1 1)" },
        { R"({"object":"scene","command":"whiteBackground"})", "could not find checked", "" },
        { R"({"object":"scene","command":"whiteBackground","parameters":["checked"]})", "could not find checked", "" },
        { R"({"object":"scene","command":"whiteBackground","parameters":{"Checked":"true"}})", "could not find checked",
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one fixture; without this, the first call seen would belong to an
        // earlier case.
        m_Renderer->ClearCalls();
        EXPECT_EQ(QString(c.response), SendText(c.text).response);
        const std::vector<std::string> calls = m_Renderer->Calls();
        if (std::string(c.rendererCall).empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            // Must stop the test here, since front() on an empty vector is undefined.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(c.rendererCall, calls.front());
        }
    }
}

// Every truncation of a command text is either reported as not JSON or answered as a complete reply; none
// stops the engine.
TEST_F(JsonEngineTest, EveryTruncationOfACommandIsReportedOrAnswered)
{
    const std::string text = R"({"object":"scene","command":"setAmbientColor",)"
                             R"("parameters":{"r":"0.5","g":"0.25","b":"1","a":"\u00e9"}})";
    // Runs from the empty text up to and including the full one.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        SCOPED_TRACE(cut);
        const Sent sent = SendText(cut);
        if (sent.status.level == 3) {
            EXPECT_TRUE(sent.response.isEmpty());
            EXPECT_TRUE(sent.status.text.endsWith(QString::fromStdString(" in " + cut)));
        } else {
            ASSERT_EQ(1, sent.status.level);
            const QJsonObject reply = QJsonDocument::fromJson(sent.status.text.toUtf8()).object();
            EXPECT_EQ(4, reply.size());
            EXPECT_EQ(reply.value("response").toString(), sent.response);
        }
    }
    // The "a" value is not a number and comes back as nan, while the command still answers with
    // the other three.
    EXPECT_EQ(QStringLiteral("0.5 0.25 1 nan"), SendText(text).response);
}

TEST_F(JsonEngineTest, ExecuteCommandBuildsTheTextFromItsArguments)
{
    ExecutionStatus status;
    const QString response
        = ExecuteCommand(QStringLiteral("scene"), QStringLiteral("whiteBackground"), { { "checked", "true" } }, status);

    EXPECT_EQ(QStringLiteral("true"), response);
    EXPECT_EQ(1, status.level);
    EXPECT_EQ(QStringLiteral(R"({"command":"whiteBackground","object":"scene","response":"true","succeeded":true})"),
        status.text);
    // Comparing the whole list also rules out further calls, where the parameter table looks only
    // at the first.
    EXPECT_EQ(std::vector<std::string> { "SetBackgroundColor(1 1 1 1)" }, m_Renderer->Calls());
}

} // namespace
} // namespace velk::jsonengine
