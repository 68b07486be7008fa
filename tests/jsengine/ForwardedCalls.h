#pragma once

// What a call from QML forwarded: the descriptions ("scene.undo ", "scene.setFPS fps:24 ") of the commands it
// ran through the host, read from the log's "Executing " lines, in order.

#include "jsengine/BridgeFixture.h"

#include <QString>
#include <QStringList>

namespace velk::test {

class ForwardedCalls : public BridgeFixture {
protected:
    // Evaluates the expression in the root context and returns the commands it ran.
    static QStringList Forwarded(const QString& expression, QVariant* result = nullptr)
    {
        const qint64 mark = LogMark();
        const QVariant value = Qml(expression);
        if (result)
            *result = value;
        QStringList sent;
        const QString executing = QStringLiteral("Executing ");
        for (const QString& line : LogLinesSince(mark))
            if (line.startsWith(executing) && !line.startsWith(QStringLiteral("Executing JS Script")))
                sent.append(line.mid(executing.size()));
        return sent;
    }
};

} // namespace velk::test
