#include "command/Command.h"
#include "jsonengine/JsonEngine.h"
#include "jsonengine/ReplyForms.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::jsonengine {
namespace {

// The first text of the process, even one that does not parse, creates the engine and with it initialises the
// command layer; the text itself is not executed.
TEST(FirstText, TextThatIsNotJsonStillCreatesTheEngineAndInitialises)
{
    ASSERT_FALSE(command::Command::IsInitialized());

    ExecutionStatus status;
    const QString response = ExecuteJsonText(QStringLiteral("{\"object\": \"scene\", "), status);

    EXPECT_TRUE(response.isEmpty());
    EXPECT_EQ(3, status.level);
    EXPECT_TRUE(status.text.endsWith(QStringLiteral(" in {\"object\": \"scene\", "))) << status.text.toStdString();
    EXPECT_TRUE(command::Command::IsInitialized());

    const QString next = ExecuteJsonText(QStringLiteral("{\"object\":\"scene\",\"command\":\"none\"}"), status);
    EXPECT_EQ(QStringLiteral("scene.none is not registered"), next);
    EXPECT_EQ(1, status.level);
    JsonEngine::DestroyInstance();
}

// A stand-in command under an object word of its own, answering a fixed reply text.
class FixedReply : public Callback {
public:
    FixedReply(std::string commandName, std::string reply)
        : Callback("test", std::move(commandName), {}, "void")
        , m_Reply(std::move(reply))
    {
    }
    std::string Execute(const Parameters&) override { return m_Reply; }

private:
    std::string m_Reply;
};

// The text entry point reads a reply with an "exception" member as a failure; no command of the engine builds
// one. The first registration of a pair stays.
TEST(FirstText, ExceptionReplyIsAFailureAndTheFirstRegistrationStays)
{
    FixedReply throwing("throw", R"({"exception":"it broke","response":"ignored"})");
    FixedReply first("twice", MakeReply(true, "test", "twice", "first"));
    FixedReply second("twice", MakeReply(true, "test", "twice", "second"));
    JsonEngine* engine = JsonEngine::GetInstance();
    engine->RegisterCallback(throwing);
    engine->RegisterCallback(first);
    engine->RegisterCallback(second);

    ExecutionStatus status;
    EXPECT_TRUE(ExecuteJsonText(QStringLiteral(R"({"object":"test","command":"throw"})"), status).isEmpty());
    EXPECT_EQ(3, status.level);
    EXPECT_EQ(QStringLiteral("it broke"), status.text);

    EXPECT_EQ(&first, engine->FindCallback("test", "twice"));
    EXPECT_EQ(
        QStringLiteral("first"), ExecuteJsonText(QStringLiteral(R"({"object":"test","command":"twice"})"), status));
    EXPECT_EQ(1, status.level);
    // The stand-ins die with this test; so must the engine that refers to them.
    JsonEngine::DestroyInstance();
}

} // namespace
} // namespace velk::jsonengine
