#include "RendererFixture.h"

#include "command/CommandImpl.h"
#include "command/logger/Logger.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scenegraph/SceneGraph.h"
#include "support/UnreadablePaths.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace velk::renderer;

class RendererPictures : public velk::test::StartedRenderer {
protected:
    void TearDown() override
    {
        velk::scenegraph::SceneGraph::GetInstance()->SetSceneFolder("");
        velk::scenegraph::SceneGraph::GetInstance()->SetMergedFileFolder("");
        StartedRenderer::TearDown();
    }

    static void SavePicture(const QString& path)
    {
        QImage image(8, 8, QImage::Format_RGB888);
        image.fill(QColor(200, 120, 40));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
    }
};

TEST_F(RendererPictures, ASceneTextureIsFoundAtItsPathOrByItsFileNameInTheSceneFolder)
{
    const std::string scene = velk::test::MakeTempDir("scene-textures");
    SavePicture(QString::fromStdString(scene + "/wood.png"));
    SavePicture(QString::fromStdString(scene + "/maps/stone.png"));
    velk::scenegraph::SceneGraph::GetInstance()->SetSceneFolder(scene);

    EXPECT_GT(LoadSceneTexture("maps/stone.png"), 0);
    EXPECT_GT(LoadSceneTexture("textures/wood.png"), 0); // no such sub-folder: found by its file name
    EXPECT_EQ(LoadSceneTexture("textures/none.png"), 0);
    // An absolute path is taken as it is, never below the scene's folder; a drive of another system names no file
    // here, and its bare name is looked for beside the scene.
    const std::string elsewhere = velk::test::MakeTempDir("textures-elsewhere");
    SavePicture(QString::fromStdString(elsewhere + "/rock.png"));
    EXPECT_GT(LoadSceneTexture(elsewhere + "/rock.png"), 0);
    EXPECT_GT(LoadSceneTexture("C:/Users/artist/wood.png"), 0);
    EXPECT_GT(LoadSceneTexture("D:\\maps\\wood.png"), 0);

    const int first = GetTexture(m_Renderer.State(), true, "maps/stone.png");
    EXPECT_EQ(GetTexture(m_Renderer.State(), true, "maps/stone.png"), first); // cached: loaded once
}

// A character imported into a scene that has a file keeps its textures beside the model: they are looked for in
// the scene's folder first, then in the folder of the model imported (or the file merged) last.
TEST_F(RendererPictures, ATextureNotInTheSceneFolderIsFoundBesideTheModelImportedLast)
{
    const std::string scene = velk::test::MakeTempDir("scene-beside-textures");
    const std::string model = velk::test::MakeTempDir("model-beside-textures");
    SavePicture(QString::fromStdString(scene + "/stone.png"));
    SavePicture(QString::fromStdString(model + "/wood.png"));
    SavePicture(QString::fromStdString(model + "/maps/grass.png"));
    velk::scenegraph::SceneGraph::GetInstance()->SetSceneFolder(scene);
    velk::scenegraph::SceneGraph::GetInstance()->SetMergedFileFolder(model);

    EXPECT_GT(LoadSceneTexture("stone.png"), 0);
    EXPECT_GT(LoadSceneTexture("wood.png"), 0);
    EXPECT_GT(LoadSceneTexture("maps/grass.png"), 0);
    EXPECT_GT(LoadSceneTexture("textures/wood.png"), 0); // by its file name beside the model

    const quint64 shown = velk::command::gLogger.GetShownCount();
    EXPECT_EQ(LoadSceneTexture("none.png"), 0);
    EXPECT_EQ(velk::command::gLogger.GetShownCount(), shown + 1);
    const QString told = velk::command::gLogger.GetLastMessage();
    for (const std::string& folder : { scene, model })
        EXPECT_TRUE(told.contains(QString::fromStdString(folder + "/none.png"))) << told.toStdString();
}

TEST_F(RendererPictures, WithNoSceneFolderATextureIsTriedAtItsOwnPathOnly)
{
    const std::string folder = velk::test::MakeTempDir("loose-textures");
    SavePicture(QString::fromStdString(folder + "/wood.png"));
    EXPECT_GT(LoadSceneTexture(folder + "/wood.png"), 0);
    EXPECT_EQ(LoadSceneTexture("wood.png"), 0); // tried as it stands, from the current folder, where it is not
}

// The image reader's reason for refusing a texture, naming the file, reaches the user's log and the user's line:
// a model without its texture is drawn black.
TEST_F(RendererPictures, ARefusedTexturesReasonIsInTheLog)
{
    const std::string folder = velk::test::MakeTempDir("refused-textures");
    // A whole 1 x 1 GIF: a type whose size cannot be read before its pixels are decoded.
    const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
    QFile gifFile(QString::fromStdString(folder + "/flat.gif"));
    ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
    gifFile.write(gif, sizeof gif - 1);
    gifFile.close();
    // Wider than any GL texture limit.
    QImage wide(20000, 1, QImage::Format_RGB888);
    wide.fill(Qt::gray);
    ASSERT_TRUE(wide.save(QString::fromStdString(folder + "/wide.png")));

    const struct {
        const char* file;
        const char* reason;
    } cases[] = { { "flat.gif", "flat.gif is a GIF image; textures are read as PNG, JPEG, TGA or BMP" },
        { "wide.png", "image too large: " } };
    velk::command::gLogger.SetLogFolder(QString::fromStdString(velk::test::MakeTempDir("refused-textures-log")));
    velk::command::gLogger.Initialize();
    for (const auto& c : cases) {
        const quint64 shown = velk::command::gLogger.GetShownCount();
        EXPECT_EQ(LoadSceneTexture(folder + "/" + c.file), 0) << c.file;
        EXPECT_EQ(velk::command::gLogger.GetShownCount(), shown + 1) << c.file;
        EXPECT_TRUE(velk::command::gLogger.GetLastMessage().contains(QString::fromLatin1(c.file))) << c.file;
        EXPECT_TRUE(velk::command::gLogger.GetLastMessage().contains(QString::fromLatin1(c.reason))) << c.file;
    }
    velk::command::gLogger.Close();
    QFile log(velk::command::gLogger.GetLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    for (const auto& c : cases) {
        const QString path = QString::fromStdString(folder + "/" + c.file);
        const bool logged = std::any_of(lines.begin(), lines.end(),
            [&](const QString& line) { return line.contains(path) && line.contains(QString::fromLatin1(c.reason)); });
        EXPECT_TRUE(logged) << c.file << "\n" << lines.join('\n').toStdString();
    }
}

// A texture a model names that is no regular file never reaches the image plug-in, whose open() would hold the
// render thread on a FIFO for good: it is refused at once, with its reason in the log.
TEST_F(RendererPictures, ATextureThatIsNoRegularFileIsRefusedWithItsReasonWithoutBeingOpened)
{
    const std::string folder = velk::test::MakeTempDir("unreadable-textures");
    const std::vector<velk::test::UnreadablePath> rows = velk::test::MakeUnreadablePaths(folder, ".png");
    std::vector<std::string> fifos;
    for (const auto& row : rows)
        fifos.push_back(row.path);
    velk::scenegraph::SceneGraph::GetInstance()->SetSceneFolder(folder);
    velk::command::gLogger.SetLogFolder(QString::fromStdString(velk::test::MakeTempDir("unreadable-textures-log")));
    velk::command::gLogger.Initialize();
    {
        const velk::test::FifoWatchdog watchdog(fifos, std::chrono::seconds(20));
        for (const auto& row : rows) {
            const std::string name = row.path.substr(folder.size() + 1);
            EXPECT_EQ(LoadSceneTexture(name), 0) << row.kind;
            EXPECT_EQ(GetTexture(m_Renderer.State(), true, name), 0) << row.kind;
        }
        EXPECT_FALSE(watchdog.HadToUnblock()) << "the image plug-in opened a FIFO and waited on it";
    }
    velk::command::gLogger.Close();
    QFile log(velk::command::gLogger.GetLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(log.readAll());
    for (const auto& row : rows) {
        const QString line = QStringLiteral("Texture %1 not loaded: %2.")
                                 .arg(QString::fromStdString(row.path), QString::fromLatin1(row.reason));
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(RendererPictures, CapturedPicturesLoadUpToTheFirstMissingOneAndLeaveWithTheScene)
{
    const QString screenshots = velk::command::CommandImpl::GetScreenshotsPath();
    for (int k = 0; k < 5; ++k)
        SavePicture(screenshots + QStringLiteral("/Frame-%1.jpg").arg(k, 5, 10, QLatin1Char('0')));
    SavePicture(screenshots + QStringLiteral("/Frame-00006.jpg")); // after the gap: never read

    testing::internal::CaptureStdout();
    m_Renderer.LoadCapturedFrames();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done loading 5 pictures.\n");
    EXPECT_EQ(m_Renderer.State().capturedFrames.size(), 5u);
    m_Renderer.ClearScene(true);
    EXPECT_TRUE(m_Renderer.State().capturedFrames.empty());
    QDir(screenshots).removeRecursively();
}

TEST_F(RendererPictures, PlaybackShowsOnePictureEvery25MillisecondsAtMostOnePerFrame)
{
    m_Renderer.UpdateRenderer();
    m_Renderer.State().capturedFrames = { m_Renderer.State().programs.defaultTexture,
        m_Renderer.State().programs.defaultTexture, m_Renderer.State().programs.defaultTexture };
    ViewportClass* view = m_Renderer.GetViewports().front();
    view->m_ReplayStart = 0.0;
    view->m_ReplayPicture = -2;
    testing::internal::CaptureStdout();
    const struct {
        double now;
        int picture;
    } steps[] = { { 1000.0, 0 }, { 1010.0, 0 }, { 1026.0, 1 }, { 1200.0, 2 }, { 1300.0, -1 } };
    for (const auto& step : steps) {
        view->PlayCapturedPictures(step.now);
        EXPECT_EQ(view->m_ReplayPicture, step.picture) << step.now;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(view->m_ReplayStart, -1.0); // over: back to the gradient
    EXPECT_NE(out.find("Error Avg"), std::string::npos) << out;
    m_Renderer.State().capturedFrames.clear();
}

} // namespace
