/*
 * Sends the "annotation" commands as JSON requests and checks the reply text, the annotation's
 * attributes in the scene and the calls made to the renderer. Each row given to Run holds a
 * command, its parameters, the expected response and whether it should succeed. A stroke travels
 * as text, is stored in pixels in Strokes2D and has a projected counterpart in Strokes3D. The
 * tests go from refused requests through odd stroke texts, flags and uuids to a full session that
 * selects, creates, draws, hides and clears.
 */
#include "maths/Real3.h"
#include "scene/Line.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGValueTypes.h"
#include "support/BusRecorder.h"

#include "JsonTextSteps.h"

namespace velk::jsonengine::annotationcommandstest {

using command::Scene;
using jsontext::Keys;
using jsontext::List;
using Strokes2D = std::vector<velk::scene::Stroke>;
using Strokes3D = std::vector<scenegraph::StringStrokePair>;

// Every test starts with one annotation that has no strokes, on a default camera of 800 by 640.
class AnnotationCommandsTest : public jsontext::JsonTextHarness {
protected:
    void SetUp() override
    {
        JsonTextHarness::SetUp();
        // A view with a size, so that pixels map to rays.
        const std::string camera = Scene::GetDefaultCamera();
        SetValue(camera, "Width", 800U);
        SetValue(camera, "Height", 640U);
        m_Annotation = Scene::CreateNewAnnotation();
        ASSERT_EQ("Annotation", TypeOf(m_Annotation));
        // Creating the annotation may already have reached the renderer and the bus; both records
        // are emptied so that a test sees just what its own commands cause.
        m_Renderer->ClearCalls();
        m_Bus->Clear();
    }

    // Reads the attribute from the scene at each call, so a result taken before a command does not
    // follow later changes.
    Strokes2D Strokes() const { return Value<Strokes2D>(m_Annotation, "Strokes2D"); }

    std::string m_Annotation;
};

// "planeVisibility" and "strokesVisibility" are looked up before "uuid"; a failed reply touches nothing.
TEST_F(AnnotationCommandsTest, MissingKeysAndUnreadableFlagsFailAndChangeNothing)
{
    const std::string a = m_Annotation;
    // Parameter names must match exactly: "Stroke" does not count as "stroke", nor "id" as "uuid".
    // A flag without any digits, such as "on" or the empty text, is refused as no integer.
    Run("annotation",
        {
            { "addStroke", { { "stroke", "[[1,2,3,4]]" } }, "need an id to find a annotation", false },
            { "addStroke", { { "uuid", a } }, "need a stroke value", false },
            { "addStroke", { { "uuid", a }, { "Stroke", "[[1,2,3,4]]" } }, "need a stroke value", false },
            { "clearStrokes", { { "id", a } }, "need a uuid value", false },
            { "saveCameraPosition", {}, "need a uuid value", false },
            { "showAnnotationPlane", { { "uuid", a } }, "need a planeVisibility value", false },
            { "showAnnotationPlane", { { "planeVisibility", "1" } }, "need a uuid value", false },
            { "showAnnotationPlane", { { "planeVisibility", "on" }, { "uuid", a } },
                "planeVisibility is not a valid integer", false },
            { "showAnnotationStrokes", { { "uuid", a } }, "need a strokesVisibility value", false },
            { "showAnnotationStrokes", { { "strokesVisibility", "0" } }, "need a uuid value", false },
            { "showAnnotationStrokes", { { "strokesVisibility", "" }, { "uuid", a } },
                "strokesVisibility is not a valid integer", false },
        });
    EXPECT_TRUE(Strokes().empty());
    EXPECT_FALSE(Value<bool>(a, "StoredCameraSet"));
    // No renderer call at all shows that the refusals happen before any drawing work.
    EXPECT_TRUE(m_Renderer->Calls().empty());
}

// Each text adds one stroke, whatever it holds: a text that is not an array of segments gives an empty stroke,
// a value that is not a whole 32-bit number reads 0, and a segment short of its four values is left out.
TEST_F(AnnotationCommandsTest, StrokeTextsBecomeSegmentsOfPixels)
{
    struct Segment {
        double x1, y1, x2, y2;
    };
    struct Case {
        const char* text;
        std::vector<Segment> segments;
    };
    // Bad values are replaced one by one, not rounded: 12.5 gives 0, not 12, and the string "10"
    // gives 0 too. 1e12 does not fit 32 bits and reads 0, while -2147483648 is the lowest number
    // that fits and is kept. A segment of five values uses its first four, and the bare 5 beside
    // it is skipped.
    const Case cases[] = {
        { "[[10,20,14,25],[14,25,19,31]]", { { 10, 20, 14, 25 }, { 14, 25, 19, 31 } } },
        { "[]", {} },
        { "not json", {} },
        { R"({"segments":[[1,2,3,4]]})", {} },
        { "[[12.5,20,30,40]]", { { 0, 20, 30, 40 } } },
        { R"([["10",true,null,40]])", { { 0, 0, 0, 40 } } },
        { "[[1e12,-7,30,-2147483648]]", { { 0, -7, 30, -2147483648.0 } } },
        { "[[1,2,3],[10,20,30,40],[]]", { { 10, 20, 30, 40 } } },
        { "[5,[10,20,30,40,50]]", { { 10, 20, 30, 40 } } },
    };
    // Strokes pile up on the same annotation across the cases, so the expected number grows by one
    // each time, for the empty strokes as well.
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Run("annotation", { { "addStroke", { { "uuid", m_Annotation }, { "stroke", c.text } }, "Done", true } });
        const Strokes2D strokes = Strokes();
        // Stops the test if nothing was added; back() below needs a non-empty list and must be the
        // stroke of this case.
        ASSERT_EQ(++count, strokes.size());
        const velk::scene::Stroke& stroke = strokes.back();
        // Has to hold before the loop, which asks the stroke for its lines by the indexes of the
        // expected segments.
        ASSERT_EQ(c.segments.size(), stroke.GetLineCount());
        for (std::size_t i = 0; i < c.segments.size(); ++i) {
            const velk::scene::Line line = stroke.GetLine(i);
            // Pixels are stored as points with z = 0; the text supplies x and y alone.
            EXPECT_EQ(maths::Real3(c.segments[i].x1, c.segments[i].y1, 0.0), line.GetStart());
            EXPECT_EQ(maths::Real3(c.segments[i].x2, c.segments[i].y2, 0.0), line.GetEnd());
        }
        // The projected list keeps pace with the pixel list, even when the stroke has no segment.
        EXPECT_EQ(count, Value<Strokes3D>(m_Annotation, "Strokes3D").size());
    }
    // No saveCameraPosition was sent here, so adding strokes is enough to store the camera.
    EXPECT_TRUE(Value<bool>(m_Annotation, "StoredCameraSet"));
}

// The visibility flags travel as integers: any number but 0 shows.
TEST_F(AnnotationCommandsTest, VisibilityFlagsShowForAnyNumberButZero)
{
    struct Case {
        const char* flag;
        bool shown;
    };
    // Leading blanks are accepted and reading stops at the first character that is no digit: " 0"
    // is 0 and hides, "2abc" is 2 and shows. "00" comes after a shown case, so hiding is a real
    // change there.
    const Case cases[]
        = { { "0", false }, { "1", true }, { "-3", true }, { " 0", false }, { "2abc", true }, { "00", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Run("annotation",
            { { "showAnnotationPlane", { { "planeVisibility", c.flag }, { "uuid", m_Annotation } }, "Done", true },
                { "showAnnotationStrokes", { { "strokesVisibility", c.flag }, { "uuid", m_Annotation } }, "Done",
                    true } });
        EXPECT_EQ(c.shown, Value<bool>(m_Annotation, "PlaneVisibility"));
        EXPECT_EQ(c.shown, Value<bool>(m_Annotation, "StrokesVisibility"));
    }
}

// Identities are passed on unchecked: one that names no node, or a node that is no annotation, changes
// nothing and the reply still succeeds.
TEST_F(AnnotationCommandsTest, UuidsOfNoAnnotationChangeNothing)
{
    const std::string joint = J("LeftWrist");
    const List before = Nodes();
    // Three kinds of wrong identity: a uuid that no node has, a real node of another type, and an
    // empty text.
    for (const std::string& uuid : { std::string("00000000-0000-0000-0000-000000000000"), joint, std::string() }) {
        SCOPED_TRACE(uuid);
        Run("annotation",
            {
                { "addStroke", { { "uuid", uuid }, { "stroke", "[[1,2,3,4]]" } }, "Done", true },
                { "clearStrokes", { { "uuid", uuid } }, "Done", true },
                { "saveCameraPosition", { { "uuid", uuid } }, "Done", true },
                { "showAnnotationPlane", { { "planeVisibility", "1" }, { "uuid", uuid } }, "Done", true },
                { "showAnnotationStrokes", { { "strokesVisibility", "0" }, { "uuid", uuid } }, "Done", true },
            });
    }
    // The same node list as before means that no command created an annotation for the unknown
    // uuid or removed the joint.
    EXPECT_EQ(before, Nodes());
    EXPECT_TRUE(Strokes().empty());
    EXPECT_EQ("Joint", TypeOf(joint));
}

// Through JSON alone: select two joints, create the annotation on them, draw, store the view, hide and clear.
TEST_F(AnnotationCommandsTest, AnnotateTheSelectionThroughJson)
{
    // The first selection sends eraseGroup 1 to start afresh; the second sends 0 so that the wrist
    // stays selected beside the hips.
    Run("scene",
        { { "selectByUuid", { { "uuid", J("LeftWrist") }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, "Done",
              true },
            { "selectByUuid", { { "uuid", J("Hips") }, { "eraseGroup", "0" }, { "toggleIfSelected", "0" } }, "Done",
                true } });
    const jsontext::Reply created = Send("scene", "createNewAnnotation");
    // The reply to createNewAnnotation is the new node's uuid, which the later requests use. It is
    // a second annotation, apart from the fixture's.
    const std::string annotation = created.response;
    ASSERT_EQ("Annotation", TypeOf(annotation));
    // The affected nodes are listed in the order they were selected, wrist first.
    EXPECT_EQ((List { J("LeftWrist"), J("Hips") }), Value<List>(annotation, "AffectedNodes"));

    const std::string camera = Scene::GetDefaultCamera();
    // The camera is moved to a known place before the save, so the stored position can be told
    // from the one it started with.
    SetValue(camera, "Position", maths::Real3(1.0, 2.0, 9.0));
    Run("annotation",
        {
            { "saveCameraPosition", { { "uuid", annotation } }, "Done", true },
            { "addStroke", { { "uuid", annotation }, { "stroke", "[[400,320,420,330],[420,330,450,300]]" } }, "Done",
                true },
            { "showAnnotationStrokes", { { "strokesVisibility", "0" }, { "uuid", annotation } }, "Done", true },
        });
    EXPECT_EQ(maths::Real3(1.0, 2.0, 9.0), Value<maths::Real3>(annotation, "StoredCameraPosition"));
    ASSERT_EQ(1u, Value<Strokes2D>(annotation, "Strokes2D").size());
    const Strokes3D projected = Value<Strokes3D>(annotation, "Strokes3D");
    // Guards the front() call on the next line. The two segments sent share the point 420,330 but
    // still count as two lines of one stroke.
    ASSERT_EQ(1u, projected.size());
    EXPECT_EQ(2u, projected.front().second.GetLineCount());
    EXPECT_FALSE(Value<bool>(annotation, "StrokesVisibility"));
    // One addStroke request makes one AddStroke3D call, however many segments it holds.
    EXPECT_EQ(1u, m_Renderer->CallsTo("AddStroke3D").size());

    m_Renderer->ClearCalls();
    Run("annotation", { { "clearStrokes", { { "uuid", annotation } }, "Done", true } });
    EXPECT_TRUE(Value<Strokes2D>(annotation, "Strokes2D").empty());
    EXPECT_TRUE(Value<Strokes3D>(annotation, "Strokes3D").empty());
    // The whole list is compared, so the renderer must be told exactly once, and with this
    // annotation's uuid.
    EXPECT_EQ(List { "ClearStrokes3D(" + annotation + ")" }, m_Renderer->CallsTo("ClearStrokes3D"));
}

} // namespace velk::jsonengine::annotationcommandstest
