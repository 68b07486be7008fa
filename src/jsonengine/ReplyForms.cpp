/*
 * Builds the JSON replies and the number and colour texts that go into them. MakeReply lays out
 * the four fixed members, and MakeReplyWithReason parses that text again to add a fifth, so both
 * share one layout.
 */
#include "jsonengine/ReplyForms.h"

#include "scene/Color.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <locale>
#include <sstream>

namespace velk::jsonengine {

std::string MakeReply(
    bool succeeded, const std::string& objectWord, const std::string& commandName, const std::string& response)
{
    // QJsonObject keeps its keys sorted, which gives the reply's member order.
    QJsonObject reply;
    reply.insert(QStringLiteral("succeeded"), succeeded);
    reply.insert(QStringLiteral("object"), QString::fromStdString(objectWord));
    reply.insert(QStringLiteral("command"), QString::fromStdString(commandName));
    // The bytes are taken as UTF-8, and Qt escapes quotes and control characters, so a response
    // may hold them without breaking the JSON.
    reply.insert(QStringLiteral("response"), QString::fromStdString(response));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

std::string MakeReplyWithReason(bool succeeded, const std::string& objectWord, const std::string& commandName,
    const std::string& response, const std::string& reason)
{
    QJsonObject reply
        = QJsonDocument::fromJson(QByteArray::fromStdString(MakeReply(succeeded, objectWord, commandName, response)))
              .object();
    // The sorted keys put "reason" between "object" and "response".
    reply.insert(QStringLiteral("reason"), QString::fromStdString(reason));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

std::string TwoDecimals(double value)
{
    return QString::number(value, 'f', 2).toStdString();
}

std::string SixSignificant(double value)
{
    // 1234567 gives "1.23457e+06", and 0.5 gives "0.5".
    return QString::number(value, 'g', 6).toStdString();
}

std::string SixDecimals(double value)
{
    return QString::number(value, 'f', 6).toStdString();
}

std::string IntegerText(long long value)
{
    return std::to_string(value);
}

std::string BoolText(bool value)
{
    return value ? "true" : "false";
}

std::string ColorText(const velk::scene::Color& color)
{
    std::ostringstream stream;
    // A new stream takes the global locale, which could write a decimal comma or group digits, so
    // the classic one has to be set before the colour is written.
    stream.imbue(std::locale::classic());
    stream << color;
    return stream.str();
}

} // namespace velk::jsonengine
