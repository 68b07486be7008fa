// Textures of imported models where users keep them: beside the model, in a folder below or beside it, at an
// absolute path, named by an OBJ's material library (from the library's own folder) or by a COLLADA file. Each
// model is imported through the reader as the user imports it and drawn by the real renderer: the picture's
// colour must reach the pixels.
#include "InstalledRenderer.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/fbx/FbxLoaders.h"
#include "maths/Real3.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "scene/Color.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <mutex>
#include <string>

namespace velk::test {
namespace {

using command::SceneImpl;
using maths::Real3;
using platform::image::ImageReaderProcess;
namespace images = test::images;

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

    // Imports the model into a new scene and draws it face on, filling the view, with nothing else drawn, under a
    // white ambient light alone: the centre pixel is the material's colour times its texture's.
    std::array<int, 4> ImportAndDraw(const std::string& model)
    {
        command::Scene::CreateNew();
        const quint64 shown = command::gLogger.GetShownCount();
        EXPECT_EQ(command::Scene::ImportFile(PathOf(model)), "true");
        // The first frame loads the textures and frames the model as an import does.
        Frame();
        m_Messages = command::gLogger.GetShownCount() == shown ? QString() : command::gLogger.GetLastMessage();
        {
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

} // namespace
} // namespace velk::test
