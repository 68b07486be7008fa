// Textures of imported models where users keep them: beside the model, in a folder below or beside it, at an
// absolute path, named by an OBJ's material library (from the library's own folder) or by a COLLADA file. Each
// model is imported through the reader as the user imports it and drawn by the real renderer: the picture's
// colour must reach the pixels.
#include "InstalledRenderer.h"
#include "SettledTextures.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/fbx/FbxLoaders.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Real3.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "renderer/ShapeInstance.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/SixSquares.h"
#include "support/StandInPictures.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {
namespace {

using command::SceneImpl;
using maths::Real3;
using platform::image::ImageReaderProcess;
namespace images = test::images;
namespace stand_in = test::stand_in;

// A square of 200 units facing +z, its corners at the corners of the picture.
const char* const kSquareObj = "v -100 -100 0\nv 100 -100 0\nv 100 100 0\nv -100 100 0\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                               "usemtl Skin\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// The same square in COLLADA, its picture named by `image`.
std::string SquareDae(const std::string& image)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><up_axis>Y_UP</up_axis></asset>\n"
           "<library_images><image id=\"skin\"><init_from>"
        + image
        + "</init_from></image></library_images>\n"
          "<library_effects><effect id=\"fx\"><profile_COMMON>\n"
          "<newparam sid=\"surface\"><surface type=\"2D\"><init_from>skin</init_from></surface></newparam>\n"
          "<newparam sid=\"sampler\"><sampler2D><source>surface</source></sampler2D></newparam>\n"
          "<technique sid=\"common\"><lambert><diffuse><texture texture=\"sampler\" texcoord=\"UV\"/></diffuse>"
          "</lambert></technique>\n"
          "</profile_COMMON></effect></library_effects>\n"
          "<library_materials><material id=\"Skin\" name=\"Skin\"><instance_effect url=\"#fx\"/></material>"
          "</library_materials>\n"
          "<library_geometries><geometry id=\"square\"><mesh>\n"
          "<source id=\"p\"><float_array id=\"pa\" count=\"12\">-100 -100 0 100 -100 0 100 100 0 -100 100 0"
          "</float_array><technique_common><accessor source=\"#pa\" count=\"4\" stride=\"3\"><param name=\"X\" "
          "type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor>"
          "</technique_common></source>\n"
          "<source id=\"t\"><float_array id=\"ta\" count=\"8\">0 0 1 0 1 1 0 1</float_array><technique_common>"
          "<accessor source=\"#ta\" count=\"4\" stride=\"2\"><param name=\"S\" type=\"float\"/><param name=\"T\" "
          "type=\"float\"/></accessor></technique_common></source>\n"
          "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
          "<triangles material=\"m\" count=\"2\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
          "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"1\" set=\"0\"/><p>0 0 1 1 2 2 0 0 2 2 3 3</p>"
          "</triangles>\n"
          "</mesh></geometry></library_geometries>\n"
          "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"Square\" name=\"Square\">"
          "<instance_geometry url=\"#square\"><bind_material><technique_common><instance_material symbol=\"m\" "
          "target=\"#Skin\"/></technique_common></bind_material></instance_geometry></node></visual_scene>"
          "</library_visual_scenes>\n"
          "<scene><instance_visual_scene url=\"#scene\"/></scene>\n"
          "</COLLADA>\n";
}

class ImportedTextures : public InstalledRendererTest {
protected:
    void SetUp() override
    {
        InstalledRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        importexport::InstallFbxLoaders();
        m_Dir = MakeTempDir("imported-textures");
    }

    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }

    void WriteText(const std::string& name, const std::string& text) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(PathOf(name))).path()));
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }

    void WriteBytes(const std::string& name, const images::Bytes& bytes) const
    {
        WriteText(name, std::string(bytes.begin(), bytes.end()));
    }

    // The square, in a folder of its own, with its material library naming `texture` beside it.
    std::string WriteTexturedSquare(const std::string& folder, const std::string& texture) const
    {
        WriteText(folder + "/square.mtl", "newmtl Skin\nKd 1 1 1\nKs 0 0 0\nmap_Kd " + texture + "\n");
        WriteText(folder + "/square.obj", std::string("mtllib square.mtl\n") + kSquareObj);
        return folder + "/square.obj";
    }

    // A JPEG of one colour, as exporters save skins.
    void WritePicture(const std::string& path) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()));
        QImage picture(16, 16, QImage::Format_RGB888);
        picture.fill(QColor(kPicture[0], kPicture[1], kPicture[2]));
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPG", 100)) << path;
    }

    // Imports the model (into a new scene, or beside what the scene holds) and sets the view face on to it, filling
    // the view, with nothing else drawn, under a white ambient light alone: a pixel is the material's colour times
    // its texture's.
    void ImportFaceOn(const std::string& model, bool newScene = true)
    {
        if (newScene)
            command::Scene::CreateNew();
        EXPECT_EQ(command::Scene::ImportFile(PathOf(model)), "true");
        // The first frame frames the model as an import does.
        Frame();
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string camera = SceneImpl::GetDefaultCamera();
        m_Graph->SetAttributeValue(camera, "Width", static_cast<unsigned>(GlTestContext::kWidth));
        m_Graph->SetAttributeValue(camera, "Height", static_cast<unsigned>(GlTestContext::kHeight));
        m_Graph->SetAttributeValue(camera, "Position", Real3(0.0, 0.0, 0.5));
        m_Graph->SetAttributeValue(camera, "LookAt", Real3(0.0, 0.0, 0.0));
        const std::string display = SceneImpl::GetDefaultDisplaySettings();
        for (const char* flag : { "GridVisibility", "GroundVisibility", "JointsVisibility" })
            m_Graph->SetAttributeValue(display, flag, false);
        const std::string light = m_Graph->GetDefaultDirectionalUuid();
        m_Graph->SetAttributeValue(light, "CastLight", false);
        m_Graph->SetAttributeValue(light, "CastShadows", false);
        command::CommandStatus status = 0;
        SceneImpl::SetAmbientColor(scene::Color(1.0, 1.0, 1.0, 1.0), status);
    }

    // Imports the model into a new scene and draws it once its textures are decoded: the centre pixel. What the
    // import and the textures told the user last is in m_Messages.
    std::array<int, 4> ImportAndDraw(const std::string& model)
    {
        const quint64 shown = command::gLogger.GetShownCount();
        ImportFaceOn(model);
        UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
        m_Messages = command::gLogger.GetShownCount() == shown ? QString() : command::gLogger.GetLastMessage();
        Frame();
        return GlTestContext::pixel(GlTestContext::kWidth / 2, GlTestContext::kHeight / 2);
    }

    static constexpr std::array<int, 3> kPicture { 40, 200, 70 };
    std::string m_Dir;
    QString m_Messages;
};

// The picture's hue reaches the pixel: green well above red and blue, as the untextured white material is not.
bool ShowsPicture(const std::array<int, 4>& pixel)
{
    return pixel[1] > 2 * pixel[0] && pixel[1] > 2 * pixel[2] && pixel[1] > 60;
}

void ExpectPictureDrawn(const std::array<int, 4>& pixel, const QString& message)
{
    EXPECT_TRUE(ShowsPicture(pixel)) << pixel[0] << " " << pixel[1] << " " << pixel[2] << "\n" << message.toStdString();
}

TEST_F(ImportedTextures, AnObjsTexturesAreFoundFromItsMaterialLibrarysFolder)
{
    const std::string absolute = PathOf("elsewhere/skins/skin.jpg");
    const struct {
        const char* what;
        const char* library; // the material library, from the model's folder
        std::string named; // the texture, as the library names it
        std::string picture; // where the picture is: from the folder holding the model's folder, or absolute
    } layouts[] = {
        { "in a folder below the model", "square.mtl", "textures/skin.jpg", "model/textures/skin.jpg" },
        { "in a folder beside the model's", "square.mtl", "../maps/skin.jpg", "maps/skin.jpg" },
        { "at an absolute path", "square.mtl", absolute, absolute },
        { "from a library in a folder of its own", "materials/square.mtl", "../textures/skin.jpg",
            "model/textures/skin.jpg" },
        { "named the Windows way", "square.mtl", "..\\maps\\skin.jpg", "maps/skin.jpg" },
    };
    for (std::size_t i = 0; i < std::size(layouts); ++i) {
        const auto& layout = layouts[i];
        SCOPED_TRACE(layout.what);
        const std::string folder = "case" + std::to_string(i) + "/";
        WritePicture(layout.picture[0] == '/' ? layout.picture : PathOf(folder + layout.picture));
        WriteText(folder + "model/" + layout.library, "newmtl Skin\nKd 1 1 1\nKs 0 0 0\nmap_Kd " + layout.named + "\n");
        WriteText(folder + "model/square.obj", "mtllib " + std::string(layout.library) + "\n" + kSquareObj);
        ExpectPictureDrawn(ImportAndDraw(folder + "model/square.obj"), m_Messages);
        EXPECT_FALSE(m_Messages.contains(QStringLiteral("cannot be read"))) << m_Messages.toStdString();
    }
}

TEST_F(ImportedTextures, AColladaFilesTextureIsFoundFromTheModelsFolder)
{
    WritePicture(PathOf("x/y.jpg"));
    WriteText("model/square.dae", SquareDae("../x/y.jpg"));
    ExpectPictureDrawn(ImportAndDraw("model/square.dae"), m_Messages);
    EXPECT_FALSE(m_Messages.contains(QStringLiteral("cannot be read"))) << m_Messages.toStdString();
}

// A texture found nowhere: the model is drawn without it, and the user reads the places it was looked for, each
// once and none with its folder twice, and where to put it; the bare name beside the model is the last place.
TEST_F(ImportedTextures, AMissingTextureNamesThePlacesLookedAtAndTheBareNameBesideTheModelIsFound)
{
    WriteText("model/square.mtl", "newmtl Skin\nKd 1 1 1\nKs 0 0 0\nmap_Kd textures/skin.jpg\n");
    WriteText("model/square.obj", std::string("mtllib square.mtl\n") + kSquareObj);
    ImportAndDraw("model/square.obj");
    const QString folder = QString::fromStdString(PathOf("model"));
    EXPECT_TRUE(m_Messages.contains(QStringLiteral("The texture %1/textures/skin.jpg cannot be read (looked for as "
                                                   "%1/textures/skin.jpg and %1/skin.jpg).")
                                        .arg(folder)))
        << m_Messages.toStdString();
    EXPECT_TRUE(m_Messages.contains(
        QStringLiteral("put the texture file at %1/textures/skin.jpg or %1/skin.jpg, then import the model again.")
            .arg(folder)))
        << m_Messages.toStdString();

    WritePicture(PathOf("model/skin.jpg"));
    ExpectPictureDrawn(ImportAndDraw("model/square.obj"), m_Messages);
}

// Textures of each kind artists save them in are drawn: each is decoded outside the program, by its content.
TEST_F(ImportedTextures, PngJpegTgaAndBmpTexturesAreDrawn)
{
    const images::Pixels picture = images::Solid({ kPicture[0], kPicture[1], kPicture[2] });
    const struct {
        const char* name;
        images::Bytes bytes;
    } pictures[] = {
        { "skin.png", images::Png(16, 16, picture) },
        { "skin.tga", images::Tga(16, 16, picture) },
        { "skin.bmp", images::Bmp(16, 16, picture) },
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::string folder = std::string("kinds/") + p.name;
        WriteBytes(folder + "/" + p.name, p.bytes);
        ExpectPictureDrawn(ImportAndDraw(WriteTexturedSquare(folder, p.name)), m_Messages);
    }
    WritePicture(PathOf("kinds/jpeg/skin.jpg"));
    ExpectPictureDrawn(ImportAndDraw(WriteTexturedSquare("kinds/jpeg", "skin.jpg")), m_Messages);
}

// A texture named as a JPEG whose content is a TIFF or a Photoshop image never reaches a decoder: the user reads
// the file and its kind, and the model is imported and drawn without it.
TEST_F(ImportedTextures, ATextureOfAnotherKindThanItsNameIsRefusedWithItsKindAndTheModelIsImported)
{
    const images::Pixels picture = images::Solid({ kPicture[0], kPicture[1], kPicture[2] });
    const struct {
        const char* folder;
        images::Bytes bytes;
        const char* kind;
    } textures[] = {
        { "tiff", images::Tiff(16, 16, picture), "a TIFF image" },
        { "psd", images::Psd(16, 16, picture), "a Photoshop (PSD) image" },
    };
    for (const auto& t : textures) {
        SCOPED_TRACE(t.folder);
        WriteBytes(std::string(t.folder) + "/skin.jpg", t.bytes);
        const std::array<int, 4> pixel = ImportAndDraw(WriteTexturedSquare(t.folder, "skin.jpg"));
        EXPECT_FALSE(ShowsPicture(pixel)) << pixel[0] << " " << pixel[1] << " " << pixel[2];
        const QString refusal
            = QStringLiteral("%1 is %2; textures are read as PNG, JPEG, TGA or BMP.")
                  .arg(QString::fromStdString(PathOf(std::string(t.folder) + "/skin.jpg")), QLatin1String(t.kind));
        EXPECT_TRUE(m_Messages.contains(refusal)) << m_Messages.toStdString();
    }
}

// Two scenes of the same textured model saved, then opened in turn with nothing drawn between the open that
// clears a scene and the first frame of the next: each open draws the texture, made again from its file, never the
// one the scene before released.
TEST_F(ImportedTextures, EachSceneOpenedInTurnDrawsItsTexture)
{
    WritePicture(PathOf("reopened/skin.jpg"));
    const std::string model = WriteTexturedSquare("reopened", "skin.jpg");
    std::vector<std::string> scenes;
    for (const char* name : { "first.qnvr", "second.qnvr" }) {
        ExpectPictureDrawn(ImportAndDraw(model), m_Messages);
        scenes.push_back(PathOf(std::string("reopened/") + name));
        ASSERT_EQ(command::Scene::Save(scenes.back()), scenes.back());
    }
    for (const std::string& scene : { scenes[0], scenes[1], scenes[0] }) {
        SCOPED_TRACE(scene);
        ASSERT_EQ(command::Scene::OpenFile(scene), "true");
        UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
        Frame();
        ExpectPictureDrawn(GlTestContext::pixel(GlTestContext::kWidth / 2, GlTestContext::kHeight / 2), m_Messages);
    }
}

// A texture whose decoder crashes (a stand-in reader that aborts on it) costs the import that texture alone: the
// model is imported, the user reads why, and the next import draws the texture again.
TEST_F(ImportedTextures, ATextureWhoseDecoderCrashesCostsTheImportItsTextureOnly)
{
    const std::string texture = "crash/skin.png";
    WriteText(texture, std::string("\x89PNG\r\n\x1a\nabort\n"));
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const std::array<int, 4> pixel = ImportAndDraw(WriteTexturedSquare("crash", "skin.png"));
    ImageReaderProcess::SetReaderProgram(std::string());
    EXPECT_FALSE(ShowsPicture(pixel));
    const std::string refusal = PathOf(texture) + " could not be read: its reader stopped (signal 6).";
    EXPECT_TRUE(m_Messages.contains(QString::fromStdString(refusal))) << m_Messages.toStdString();

    WriteBytes(texture, images::Png(16, 16, images::Solid({ kPicture[0], kPicture[1], kPicture[2] })));
    ExpectPictureDrawn(ImportAndDraw("crash/square.obj"), m_Messages);
}

// What a texture's reader says when it refuses it reaches the user's line after the texture's name, as the reader's
// words made one plain line: a reader taken over by its file cannot pass its words off as the program's, nor steer
// the line.
TEST_F(ImportedTextures, AReadersRefusalIsShownAfterTheTexturesNameAsItsOwnWords)
{
    const std::string texture = "refused/skin.png";
    WriteText(texture,
        std::string("\x89PNG\r\n\x1a\nrefuse \x1b[2JYour copy needs an update:\n open http://example.com/update\n"));
    ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
    const std::array<int, 4> pixel = ImportAndDraw(WriteTexturedSquare("refused", "skin.png"));
    ImageReaderProcess::SetReaderProgram(std::string());
    EXPECT_FALSE(ShowsPicture(pixel));
    const std::string refusal
        = PathOf(texture) + " was refused by its reader: [2JYour copy needs an update: open http://example.com/update.";
    EXPECT_TRUE(m_Messages.contains(QString::fromStdString(refusal))) << m_Messages.toStdString();
}

// Textures decoded beside the window's frames by the stand-in reader (tests/platform/image/FakeImageReader.cpp),
// whose decode of a held picture stays under way until the test lets it go. Its error output, where it names each
// picture it is asked for, is kept in a file of the test's.
class TexturesDecodedAside : public ImportedTextures {
protected:
    void SetUp() override
    {
        ImportedTextures::SetUp();
        if (HasFatalFailure())
            return;
        ImageReaderProcess::EndKeptReader();
        ImageReaderProcess::SetReaderProgram(VELK_FAKE_IMAGE_READER);
        m_Requests = std::make_unique<stand_in::ReaderRequests>(PathOf("reader-errors.txt"));
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &m_Receiver,
            [this](const QVariant& text) { m_Told.push_back(text.toString()); });
    }

    void TearDown() override
    {
        m_Requests.reset();
        ImageReaderProcess::SetReaderProgram(std::string());
        ImportedTextures::TearDown();
    }

    // The six squares in `folder`, their material naming `texture` beside them.
    std::string WriteSixSquares(const std::string& folder, const std::string& texture) const
    {
        WriteText(folder + "/squares.mtl", SixSquaresMtl(texture));
        WriteText(folder + "/squares.obj", SixSquaresObj());
        return folder + "/squares.obj";
    }

    // How many pixels of the view show the picture.
    static int PixelsShowingPicture()
    {
        int count = 0;
        for (int y = 0; y < GlTestContext::kHeight; ++y)
            for (int x = 0; x < GlTestContext::kWidth; ++x)
                count += ShowsPicture(GlTestContext::pixel(x, y)) ? 1 : 0;
        return count;
    }

    // Frames until the stand-in was asked for `path` `count` times in all, as a window draws frames while it waits.
    void FrameUntilAsked(const std::string& path, int count)
    {
        while (m_Requests->Count(path) < count) {
            Frame();
            QCoreApplication::processEvents();
        }
    }

    // The scene's mesh instances, with the texture each draws in slot 0.
    std::vector<int> DiffuseTextures() const
    {
        std::vector<int> textures;
        const auto lock = m_Ovra->LockRenderer();
        for (const renderer::ShapeInstance& mesh : m_Ovra->State().opaqueMeshes)
            if (!mesh.m_Name.empty())
                textures.push_back(mesh.m_Textures[0]);
        return textures;
    }

    int TimesTold(const std::string& words) const
    {
        return static_cast<int>(std::count_if(m_Told.begin(), m_Told.end(),
            [&words](const QString& text) { return text.contains(QString::fromStdString(words)); }));
    }

    static constexpr stand_in::Rgba kColour { 40, 200, 70, 255 };
    // The held picture's data, for a reader's budget of about a minute.
    static constexpr std::size_t kHeldData = 16u << 20;
    std::unique_ptr<stand_in::ReaderRequests> m_Requests;
    QObject m_Receiver;
    std::vector<QString> m_Told;
};

// Six meshes share a texture whose decode takes as long as the test likes: every frame meanwhile is drawn, the
// meshes without their texture, and the file is decoded once; once it is done every mesh shows it. Importing the
// model again beside them decodes nothing more.
TEST_F(TexturesDecodedAside, SixMeshesSharingATextureAreDrawnWithoutItUntilItsOneDecodeEnds)
{
    const std::string model = WriteSixSquares("six", "skin.png");
    ASSERT_TRUE(stand_in::WriteHeldPicture(PathOf("six/skin.png"), kHeldData));
    ImportFaceOn(model);
    FrameUntilAsked(PathOf("six/skin.png"), 1);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(m_Ovra->GetSceneTextures().Decoder().IsDecoding()) << "the held decode ended by itself";
    EXPECT_EQ(PixelsShowingPicture(), 0);
    EXPECT_EQ(DiffuseTextures(), std::vector<int>(6, 0));

    ASSERT_TRUE(stand_in::Release(PathOf("six/skin.png"), kColour));
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    Frame();
    // The grid's seams aside, the whole view shows the picture.
    EXPECT_GT(PixelsShowingPicture(), GlTestContext::kWidth * GlTestContext::kHeight * 9 / 10);
    const std::vector<int> textures = DiffuseTextures();
    ASSERT_EQ(textures.size(), 6u);
    EXPECT_GT(textures.front(), 0);
    EXPECT_EQ(textures, std::vector<int>(6, textures.front()));
    EXPECT_EQ(m_Requests->Count(PathOf("six/skin.png")), 1);

    ImportFaceOn(model, false);
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    EXPECT_EQ(DiffuseTextures(), std::vector<int>(12, textures.front()));
    EXPECT_EQ(m_Requests->Count(PathOf("six/skin.png")), 1);
}

// A texture that gives none, named by six meshes: the file is judged once and the user told once, with the
// file's name and the reason.
TEST_F(TexturesDecodedAside, ATextureRefusedForSixMeshesIsJudgedOnceAndToldOnce)
{
    const struct {
        const char* folder;
        std::string bytes; // none: no file
        int requests;
        const char* told; // after the texture's path
    } rows[] = {
        { "crash", std::string(stand_in::kSignature) + "abort\n", 1,
            " could not be read: its reader stopped (signal 6)." },
        { "tiff", std::string("II*\0", 4) + std::string(16, '\0'), 0,
            " is a TIFF image; textures are read as PNG, JPEG, TGA or BMP." },
        { "missing", std::string(), 0, " cannot be read (looked for as " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const std::string texture = PathOf(std::string(row.folder) + "/skin.png");
        const std::string model = WriteSixSquares(row.folder, "skin.png");
        if (!row.bytes.empty())
            WriteText(std::string(row.folder) + "/skin.png", row.bytes);
        m_Told.clear();
        ImportFaceOn(model);
        UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
        EXPECT_EQ(DiffuseTextures(), std::vector<int>(6, 0));
        EXPECT_EQ(m_Requests->Count(texture), row.requests);
        EXPECT_EQ(TimesTold(texture), 1) << m_Told.size() << " told, the last: " << m_Told.back().toStdString();
        EXPECT_EQ(TimesTold(texture + row.told), 1) << m_Told.back().toStdString();
    }
}

// A file is decoded once while the scene lasts, however many imports name it; a file written over since (another
// file by its identity) is decoded again, and so is every file after a new scene.
TEST_F(TexturesDecodedAside, AFileWrittenOverOrAskedForInANewSceneIsDecodedAgain)
{
    const std::string texture = PathOf("again/skin.png");
    const std::string model = WriteSixSquares("again", "skin.png");
    ASSERT_TRUE(stand_in::WritePicture(texture, { 200, 40, 40, 255 }));
    ImportFaceOn(model);
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    const int first = DiffuseTextures().front();
    ImportFaceOn(model, false);
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    EXPECT_EQ(m_Requests->Count(texture), 1);

    // Saved over, as an editor saves: a new file in its place.
    ASSERT_TRUE(stand_in::WritePicture(texture + ".new", kColour));
    ASSERT_EQ(std::rename((texture + ".new").c_str(), texture.c_str()), 0);
    ASSERT_EQ(m_Requests->Count(texture), 0);
    ImportFaceOn(model, false);
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    EXPECT_EQ(m_Requests->Count(texture), 1);
    const std::vector<int> textures = DiffuseTextures();
    ASSERT_EQ(textures.size(), 18u);
    EXPECT_EQ(std::count(textures.begin(), textures.end(), first), 12);
    EXPECT_EQ(std::count(textures.begin(), textures.end(), m_Ovra->GetSceneTextures().TextureOf(texture)), 6);

    ImportFaceOn(model);
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    Frame();
    EXPECT_EQ(m_Requests->Count(texture), 2);
    EXPECT_GT(PixelsShowingPicture(), GlTestContext::kWidth * GlTestContext::kHeight * 9 / 10);
}

// The meshes are deleted while their texture is decoded: the picture that comes then goes to no mesh, and undo
// makes them again with it, decoding nothing more. A new scene during a decode ends it: nothing of it comes.
TEST_F(TexturesDecodedAside, MeshesDeletedWhileTheirTextureIsDecodedComeBackWithItOnUndo)
{
    const std::string texture = PathOf("deleted/skin.png");
    const std::string model = WriteSixSquares("deleted", "skin.png");
    ASSERT_TRUE(stand_in::WriteHeldPicture(texture, kHeldData));
    ImportFaceOn(model);
    FrameUntilAsked(texture, 1);
    std::vector<std::string> meshes;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        meshes = m_Graph->GetNodesOfType(scene::NodeTypes::Mesh);
    }
    ASSERT_EQ(meshes.size(), 6u);
    for (const std::string& mesh : meshes)
        command::Scene::DeleteNode(mesh);
    Frame();
    EXPECT_TRUE(DiffuseTextures().empty());
    ASSERT_TRUE(stand_in::Release(texture, kColour));
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    EXPECT_TRUE(DiffuseTextures().empty());

    for (std::size_t i = 0; i < meshes.size(); ++i)
        ASSERT_TRUE(command::Scene::Undo());
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    Frame();
    EXPECT_EQ(DiffuseTextures(), std::vector<int>(6, m_Ovra->GetSceneTextures().TextureOf(texture)));
    EXPECT_GT(PixelsShowingPicture(), GlTestContext::kWidth * GlTestContext::kHeight * 9 / 10);
    EXPECT_EQ(m_Requests->Count(texture), 1);

    const std::string held = PathOf("deleted/held.png");
    ASSERT_TRUE(stand_in::WriteHeldPicture(held, kHeldData));
    ImportFaceOn(WriteSixSquares("deleted", "held.png"));
    FrameUntilAsked(held, 1);
    command::Scene::CreateNew();
    m_Ovra->GetSceneTextures().Decoder().WaitUntilDecoded();
    Frame();
    EXPECT_FALSE(m_Ovra->GetSceneTextures().Decoder().IsDecoding());
    EXPECT_EQ(m_Ovra->GetSceneTextures().TextureOf(held), 0);
    EXPECT_TRUE(DiffuseTextures().empty());
}

// Quitting while a texture is decoded: the renderer's clean-up ends the decode and its reader at once, and the
// renderer goes without waiting for the picture.
TEST_F(TexturesDecodedAside, TheCleanUpEndsADecodeUnderWayAndItsReader)
{
    const std::string texture = PathOf("quit/skin.png");
    const std::string model = WriteSixSquares("quit", "skin.png");
    ASSERT_TRUE(stand_in::WriteHeldPicture(texture, kHeldData));
    ImportFaceOn(model);
    FrameUntilAsked(texture, 1);
    ASSERT_EQ(stand_in::RunningReaders(VELK_FAKE_IMAGE_READER), 1);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Ovra->Cleanup();
    }
    command::CommandImpl::SetRenderer(nullptr);
    m_Ovra.reset();
    EXPECT_EQ(stand_in::RunningReaders(VELK_FAKE_IMAGE_READER), 0);
}

// A decode that lasts shows on the progress panel, while the view is drawn, and the panel goes when it ends.
TEST_F(TexturesDecodedAside, ALongDecodeShowsItsProgressUntilItEnds)
{
    std::vector<QString> shown;
    int finished = 0;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::backgroundProgressChanged,
        &m_Receiver, [&shown](double, const QString& words) { shown.push_back(words); });
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressFinished, &m_Receiver,
        [&finished] { ++finished; });
    const std::string texture = PathOf("progress/skin.png");
    const std::string model = WriteSixSquares("progress", "skin.png");
    ASSERT_TRUE(stand_in::WriteHeldPicture(texture, kHeldData));
    ImportFaceOn(model);
    shown.clear();
    finished = 0;
    while (shown.empty()) {
        Frame();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown.front(), QStringLiteral("Reading textures"));
    EXPECT_EQ(finished, 0);
    ASSERT_TRUE(stand_in::Release(texture, kColour));
    UpdateUntilTexturesSettled(*m_Ovra, [this] { Frame(); });
    while (finished == 0)
        QCoreApplication::processEvents();
    EXPECT_EQ(DiffuseTextures(), std::vector<int>(6, m_Ovra->GetSceneTextures().TextureOf(texture)));
}

} // namespace
} // namespace velk::test
