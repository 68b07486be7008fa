#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velk::command {

// Settings files checked before QSettings reads them. QSettings streams the values it wrote as "@Variant(...)" back
// through QDataStream, which trusts the counts it reads: a stored list claiming 2^31 entries makes it reserve them
// and throw out of QSettings::contains, and a list nested a million deep exhausts the stack. A file passes when every
// such value is one of the plain kinds (numbers, texts, byte arrays, lists and maps of them, points, sizes,
// rectangles) with every count within the bytes that follow it and at most kMaxNesting levels deep.
class SettingsFileCheck {
public:
    static constexpr int kMaxNesting = 32;
    // A settings file holds kilobytes; a sketch state with a long stroke, a few hundred.
    static constexpr qint64 kMaxFileSize = qint64(16) << 20;

    // Empty when QSettings may read the text; else what is wrong with it.
    static QString CheckText(const QByteArray& text);
    // The files QSettings reads for the organisation and application (the user's, then the system's; the
    // organisation's alone for an empty application), checked in turn: empty when all may be read, else the first
    // problem with the file it concerns.
    static QString CheckStore(const QString& organization, const QString& application);
    // Those files, whether they exist or not.
    static QStringList StoreFiles(const QString& organization, const QString& application);
};

} // namespace velk::command
