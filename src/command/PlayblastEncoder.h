#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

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
        // Stopped at the caller's request, which then has nobody to tell.
        bool stopped = false;
    };

    // What the caller follows of an encoding that runs on a thread of its own.
    struct Watch {
        // Raised from another thread: the encoder is killed at its next look, within a fraction of a second.
        const std::atomic<bool>* stop = nullptr;
        // Called on the encoding's thread with the number of pictures encoded so far, as the encoder's own
        // progress report gives it, each time it grows.
        std::function<void(int)> picturesEncoded;
    };

    // "-loglevel panic -n -progress pipe:1 -framerate <fps> -i <folder>/Frame-%05d.jpg -c:v libvpx -crf 10 -b:v 1M
    // <video>": the video plays at the scene's rate, the encoder writes its progress to its standard output and
    // never replaces a file. A rate that is not a positive number is left out, and the encoder's own 25 frames per
    // second apply.
    static QStringList Arguments(const QString& pictureFolder, const QString& videoPath, double framesPerSecond);
    // The longest wait for an encoding of that many frames before the encoder is stopped.
    static int TimeoutMilliseconds(int frameCount);
    // Starts `program` with no shell, waits for it at most `timeoutMs` (then kills it), and succeeds only when it
    // ended by itself with status 0 and left a non-empty file at `videoPath`. A failed or stopped encoding leaves
    // no file at `videoPath`: a half-written video would look like a finished one. A file already at `videoPath`
    // is refused before the start and left as it is, as it is not the encoder's to remove.
    static Outcome Run(const QString& program, const QStringList& arguments, const QString& videoPath, int timeoutMs,
        const Watch& watch);
    // The same, followed by nobody.
    static Outcome Run(const QString& program, const QStringList& arguments, const QString& videoPath, int timeoutMs);
    // Takes the complete lines off the front of the encoder's progress text and returns the number of the last
    // "frame=N" among them, or -1 when they hold none; a line still being written stays for the next call.
    static int TakePicturesEncoded(QByteArray& progressText);
};

} // namespace velk::command
