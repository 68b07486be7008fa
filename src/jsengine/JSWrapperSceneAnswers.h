#pragma once

// How the scene object turns uuids into the wrappers it hands to QML, and its parameter texts. Private to the
// scene object's sources.

#include "jsengine/JSEngine.h"

#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <type_traits>

namespace velk::jsengine::scene_answers {

inline QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

inline QString Integer(int value)
{
    return QString::number(value);
}

// A new wrapper of that class, without parent; the script engine's collector takes it once QML drops it.
template <class Wrapper> Wrapper* Make(JSEngine* engine, const QString& uuid)
{
    Wrapper* wrapper = nullptr;
    if constexpr (std::is_constructible_v<Wrapper, JSEngine*, const QString&>)
        wrapper = new Wrapper(engine, uuid);
    else
        wrapper = new Wrapper(engine, uuid.toStdString());
    QQmlEngine::setObjectOwnership(wrapper, QQmlEngine::JavaScriptOwnership);
    return wrapper;
}

// The variant holds the wrapper as a pointer of its own class; an empty uuid gives the invalid variant.
template <class Wrapper> QVariant Answer(JSEngine* engine, const QString& uuid)
{
    if (uuid.isEmpty())
        return QVariant();
    return QVariant::fromValue(Make<Wrapper>(engine, uuid));
}

// The uuids of a command's list answer ("[a,b]", or "]" for none), in order, without empty parts.
inline QStringList UuidsIn(QString response)
{
    response.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return response.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

template <class Wrapper> QVariantList Answers(JSEngine* engine, const QStringList& uuids)
{
    QVariantList answers;
    answers.reserve(uuids.size());
    for (const QString& uuid : uuids)
        if (!uuid.isEmpty())
            answers.append(QVariant::fromValue(Make<Wrapper>(engine, uuid)));
    return answers;
}

template <class Wrapper, class Strings> QVariantList AnswersFor(JSEngine* engine, const Strings& uuids)
{
    QStringList texts;
    texts.reserve(static_cast<int>(uuids.size()));
    for (const auto& uuid : uuids)
        texts.append(QString::fromStdString(uuid));
    return Answers<Wrapper>(engine, texts);
}

} // namespace velk::jsengine::scene_answers
