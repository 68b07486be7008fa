#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velk::command {

// A playblast's video from the encoder's first byte to its own name in the playblast folder. The encoder writes
// into a folder this object made for itself, so whatever a failed or stopped encoding leaves, and whatever is
// removed with it, was this playblast's own. The video takes its name only once it is whole: "<stamp>.webm", or
// "<stamp>-2.webm", "<stamp>-3.webm", ... when that is taken (two playblasts in one second), never replacing a
// file that holds the name.
class PlayblastVideo {
public:
    // Makes the work folder inside `folder`; IsValid tells whether it could.
    PlayblastVideo(const QString& folder, const QString& stamp);

    bool IsValid() const { return m_Work.isValid(); }
    // Where the encoder writes the video; it does not exist yet.
    QString EncodedPath() const;
    // Names the whole video: its path in the playblast folder, or empty with the reason in `error`.
    QString Publish(QString* error) const;
    // The name the n-th video of that stamp takes, n from 1: "<stamp>.webm", then "<stamp>-<n>.webm".
    static QString VideoName(const QString& stamp, int n);

private:
    QString m_Folder;
    QString m_Stamp;
    // Removed with what is in it when the object goes.
    QTemporaryDir m_Work;
};

} // namespace velk::command
