#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace velk::scene {
class Color;
}

namespace velk::command {

class RendererFacade;

// Application-level commands that take no lock: the program's folders, its name and version, the last-used
// folders of the file dialogs, the renderer's node queues, and the services the command layer installs in
// the layers below it.
class CommandImpl {
public:
    // Folders. The ones in the writable data location are created when missing; a failed creation is
    // reported as a Warning and the path is returned anyway.
    static QString GetAssetsPath();
    static QString GetDataPath();
    static QString GetFunctionalTestsPath();
    static QString GetLogFilePath();
    static QString GetScreenshotsPath();

    // Folder URLs ("file:///tmp/scenes"). A setter takes a file or folder URL and stores the folder that
    // holds it.
    static QString GetLastOpenedSavedFolder();
    static QString GetLastImportedFolder();
    static QString GetLastExportedFolder();
    static void SetLastOpenedSavedFolder(const QString& fileUrl);
    static void SetLastImportedFolder(const QString& fileUrl);
    static void SetLastExportedFolder(const QString& fileUrl);

    // "Feb 11 2019 at 15:04:10".
    static QString GetBuildDate();
    // From ":/BuildInformations.txt": major, minor and build number, and the revision text.
    static void GetVersionInformation(int& major, int& minor, int& build, QString& revision);
    // "major.minor.build" without leading zeros.
    static QString GetVersion();
    static QString GetFullProgramName();

    // The renderer; null restores the recording stand-in. The caller keeps ownership and must uninstall
    // before destroying it.
    static void SetRenderer(RendererFacade* renderer);
    static RendererFacade* GetRenderer();
    static void AddNodesToRenderer(const std::vector<std::string>& uuids);
    // The first synchronisation of the GL view, on the render thread: the one-time start when it has not run,
    // the renderer's start at 800 x 640 times the ratio, the default scene's nodes and camera. No lock: nothing
    // else uses the renderer before it.
    static void InitializeGL(double pixelRatio);
    // Lowers gGLReady; called once by the shut-down after the event loop.
    static void ClearGLReady();
    // The renderer's display flags as a short text for usage statistics.
    static QString GetDisplaySettingsSummary();
    static void RemoveNodesFromRenderer(const std::vector<std::string>& uuids);

    // Where usage events go (category, action, force active, force collection); the application shell
    // installs the analytics client. Without a sink events are dropped.
    using UsageEventSink = std::function<void(const QString&, const QString&, bool, bool)>;
    static void SetUsageEventSink(UsageEventSink sink);
    static void SendUsageEvent(const QString& category, const QString& action, bool forceActive, bool forceCollection);

    // Where a finished playblast video is opened: the shell installs the desktop's handler, which runs on the
    // GUI thread. Without a hook nothing is opened.
    using OpenFileHook = std::function<void(const QString&)>;
    static void SetOpenFileHook(OpenFileHook hook);

    // A playblast renders every frame of the playback range through the renderer into the playblast folder's
    // pictures, restores the current frame, and encodes the pictures with the "ffmpeg" beside the program into a
    // WebM video named after the time (PlayblastVideo), which is then reported and opened. Every step is on the render
    // thread, with its GL context current and the scene mutex free: a picture takes the mutex for its frame, and the
    // encoder runs on a thread of its own. Progress goes to the bus's progressChanged and progressFinished.
    //
    // The whole playblast at once, the encoding waited for.
    static void RunPlayblast();
    // Begins a playblast; false when there is none to step (refused and reported, or one already under way).
    static bool StartPlayblast();
    // One step of the playblast under way, for one drawn frame: true when it drew the frame as a picture; false
    // when the frame is the view's own (nothing under way, or the encoder is running or has just been reported).
    static bool StepPlayblast();
    // On the thread that draws: while the pictures are taken or the video is encoded.
    static bool IsPlayblastUnderWay();
    // From any thread: from the pictures' start to the video's outcome told.
    static bool IsPlayblastUnderWayFromAnyThread();
    // Called when the window has synchronised its interface for the coming frame: the next step may draw a
    // picture. Without it a step draws none, so the render thread never takes picture after picture (each under
    // the scene mutex) while the GUI thread waits for a synchronisation: the interface, the progress with it,
    // is brought up to date between two pictures.
    static void AllowPlayblastPicture();
    // Steps the playblast under way to its end and waits for its encoding.
    static void WaitForPlayblast();
    // Takes no more pictures and waits for an encoder still running, reporting nothing: at the renderer's
    // clean-up.
    static void AbandonPlayblast();
    // One picture of a playblast: moves the scene to `frame`, has the renderer update and draw it under the scene
    // mutex and write the drawn view as picture `pictureNumber` of the playblast folder. Same thread and mutex
    // rules as the steps of a playblast.
    static void CapturePlayblastFrame(int frame, int pictureNumber);

    // Points the scene graph's and the solver's hooks at the command layer: the default time node, the
    // renderer's removal, the version information and the log. Safe to call more than once.
    static void InstallServices();

    // The viewport background colours, handed to the renderer, which keeps them; no lock is taken.
    static void SetWhiteBackground(const scene::Color& color);
    static void SetBackgroundColorA(const scene::Color& color);
    static void SetBackgroundColorB(const scene::Color& color);
    // Picking, tool modes, undo and redo, camera navigation.
    // Writes the manipulation mode of the gizmo handle under the mouse for the translating and rotating
    // brushes; takes the scene mutex for the write, so the caller must not hold it.
    static void UpdateManipulationModeFromGizmo(double mouseX, double mouseY);
};

} // namespace velk::command
