#pragma once

#include <QString>
#include <QStringList>

namespace velk::command {

// The external encoder step of a playblast: it turns the numbered pictures of a folder into a WebM video. The
// encoder is a separate program; its own messages are silenced, so its outcome is judged by its exit status and
// by the video it leaves.
class PlayblastEncoder {
public:
    struct Outcome {
        bool succeeded = false;
        // What went wrong, for the user, naming the encoder and its status; empty on success.
        QString error;
    };

    // "-loglevel panic -framerate <fps> -i <folder>/Frame-%05d.jpg -c:v libvpx -crf 10 -b:v 1M <video>": the video
    // plays at the scene's rate. A rate that is not a positive number is left out, and the encoder's own 25 frames
    // per second apply.
    static QStringList Arguments(const QString& pictureFolder, const QString& videoPath, double framesPerSecond);
    // The longest wait for an encoding of that many frames before the encoder is stopped.
    static int TimeoutMilliseconds(int frameCount);
    // Starts `program` with no shell, waits for it at most `timeoutMs` (then kills it), and succeeds only when it
    // ended by itself with status 0 and left a non-empty file at `videoPath`.
    static Outcome Run(const QString& program, const QStringList& arguments, const QString& videoPath, int timeoutMs);
};

} // namespace velk::command
