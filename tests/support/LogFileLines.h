#pragma once

#include "command/logger/Logger.h"

#include <QFile>
#include <QLatin1Char>
#include <QString>
#include <QStringList>

namespace velk::test {

// Where the log file ends now, to read what is written after it.
inline qint64 LogMark()
{
    QFile file(command::gLogger.GetLogFilePath());
    return file.exists() ? file.size() : 0;
}

// The log lines written since the mark, without their date-and-level prefix.
inline QStringList LogLinesSince(qint64 mark)
{
    QFile file(command::gLogger.GetLogFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(mark);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int arrow = line.indexOf(QStringLiteral(" -> "));
        lines.append(arrow >= 0 ? line.mid(arrow + 4) : line);
    }
    return lines;
}

} // namespace velk::test
