#include "RendererFixture.h"

#include "command/CommandImpl.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scenegraph/SceneGraph.h"

#include <QColor>
#include <QDir>
#include <QImage>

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

    const int first = GetTexture(true, "maps/stone.png");
    EXPECT_EQ(GetTexture(true, "maps/stone.png"), first); // cached: loaded once
}

TEST_F(RendererPictures, WithNoSceneFolderATextureIsTriedAtItsOwnPathOnly)
{
    const std::string folder = velk::test::MakeTempDir("loose-textures");
    SavePicture(QString::fromStdString(folder + "/wood.png"));
    EXPECT_GT(LoadSceneTexture(folder + "/wood.png"), 0);
    EXPECT_EQ(LoadSceneTexture("wood.png"), 0); // tried as it stands, from the current folder, where it is not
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
    EXPECT_EQ(gCapturedFrames.size(), 5u);
    m_Renderer.ClearScene(true);
    EXPECT_TRUE(gCapturedFrames.empty());
    QDir(screenshots).removeRecursively();
}

TEST_F(RendererPictures, PlaybackShowsOnePictureEvery25MillisecondsAtMostOnePerFrame)
{
    m_Renderer.UpdateRenderer();
    gCapturedFrames = { gDefaultTexture, gDefaultTexture, gDefaultTexture };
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
    gCapturedFrames.clear();
}

} // namespace
