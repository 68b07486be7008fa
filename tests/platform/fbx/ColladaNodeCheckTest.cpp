#include "platform/fbx/ColladaNodeCheck.h"

#include "support/HostileCollada.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace velk::platform::fbx {
namespace {

namespace hostile = velk::test::hostile_collada;

std::string Check(const std::string& text)
{
    std::istringstream stream(text);
    std::string reason;
    return ColladaNodeCheck::Check(stream, reason) ? std::string("accepted") : reason;
}

// `depth` nodes inside each other, `between` written inside each node before the next one opens.
std::string Chain(int depth, const std::string& between)
{
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
        nodes += "<node id=\"N" + std::to_string(i) + "\">" + between;
    }
    for (int i = 0; i < depth; ++i) {
        nodes += "</node>";
    }
    return hostile::Document(nodes);
}

const char kTooDeep[] = "it nests nodes deeper than 1000";

// Markup the XML reader reads past must neither hide a node nor invent one: a node closed inside a comment
// still encloses the next, and one opened inside character data encloses nothing.
TEST(ColladaNodeCheckTest, NodesCountWhereTheXmlReaderSeesThem)
{
    const struct {
        const char* name;
        int depth;
        std::string between;
        const char* expected;
    } cases[] = {
        { "plain chain at the limit", 1000, "", "accepted" },
        { "plain chain past the limit", 1001, "", kTooDeep },
        { "closing tags in comments", 1001, "<!-- </node> --->", kTooDeep },
        { "closing tags in character data", 1001, "<extra><![CDATA[ </node> ]]]></extra>", kTooDeep },
        { "closing tags in instructions", 1001, "<?pi </node> ?>", kTooDeep },
        { "closing tags in attribute values", 1001, "<extra a='</node>' b=\"/>\"></extra>", kTooDeep },
        { "empty elements between", 1001, "<matrix/><extra />", kTooDeep },
        { "opening tags in comments", 1000, "<!-- <node> -->", "accepted" },
        { "opening tags in character data", 1000, "<extra><![CDATA[<node>]]></extra>", "accepted" },
        { "empty nodes at the limit", 999, "<node id=\"leaf\"/>", "accepted" },
        { "empty nodes past the limit", 1000, "<node id=\"leaf\"/>", kTooDeep },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Check(Chain(entry.depth, entry.between)), entry.expected) << entry.name;
    }
}

// A chain of nodes at the limit, inside the document's own levels, is the deepest nesting of any elements.
TEST(ColladaNodeCheckTest, OtherElementsNestNoDeeperThanAChainOfNodesAtTheLimit)
{
    const struct {
        int depth;
        const char* expected;
    } cases[] = {
        { 1100 - 2, "accepted" }, // the animations sit in the document's element and its library
        { 1100 - 1, "it nests XML elements deeper than 1100" },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Check(hostile::NestedAnimations(entry.depth)), entry.expected) << entry.depth;
    }
    EXPECT_EQ(Check(Chain(1000, "<extra><technique profile=\"x\"><value/></technique></extra>")), "accepted");
}

TEST(ColladaNodeCheckTest, ADeclarationsInternalSubsetHidesNoMarkup)
{
    const std::string chain = Chain(1001, "");
    const std::string declarations[] = {
        "<!DOCTYPE COLLADA [ <!ENTITY e \"]>\"> <!-- ]> --> <?pi ]> ?> ]>",
        "<!DOCTYPE COLLADA SYSTEM 'x>y'>",
        // Conditional sections end at their "]]>", nested ones counted, and quotes delimit nothing in them.
        "<!DOCTYPE COLLADA [ <![ \" ]]> ]>",
        "<!DOCTYPE COLLADA [ <![ ' ]]> ]>",
        "<!DOCTYPE COLLADA [ <![ <![ \" ]]> ' ]]]> ]>",
    };
    for (const std::string& declaration : declarations) {
        std::string text = chain;
        text.insert(text.find("<COLLADA"), declaration);
        EXPECT_EQ(Check(text), kTooDeep) << declaration;
    }
}

// Instances are followed by id, or by name when no id matches, through the references the reader decodes.
TEST(ColladaNodeCheckTest, InstancesCountWhereTheyAreInstanced)
{
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        { "chain at the limit", hostile::InstanceChain(999), "accepted" },
        { "chain past the limit", hostile::InstanceChain(1000), kTooDeep },
        { "cycle through encoded references", hostile::InstanceCycle(), "node \"Loop\" is instanced below itself" },
        { "node instancing itself by name",
            hostile::Document("<node name=\"Self\"><instance_node url=\"#Self\"/></node>"),
            "node \"Self\" is instanced below itself" },
        { "id given twice", hostile::Document("<node id=\"Self\" id=\"Other\"><instance_node url=\"#Self\"/></node>"),
            "node \"Self\" is instanced below itself" },
        { "id beside an attribute of another case",
            hostile::Document("<node ID=\"Other\" id=\"Self\" Id=\"More\"><instance_node url=\"#Self\"/></node>"),
            "node \"Self\" is instanced below itself" },
        { "visual scene instanced inside itself",
            hostile::Document("<node id=\"A\"><instance_node url=\"#Scene\"/></node>"),
            "node \"Scene\" is instanced below itself" },
        { "doubling to 2^17", hostile::DoublingInstances(17), "accepted" },
        { "doubling to 2^18", hostile::DoublingInstances(18), "its nodes, counted once per instance, exceed 250000" },
        { "outside and unknown references",
            hostile::Document("<node id=\"A\"><instance_node url=\"other.dae#A\"/>"
                              "<instance_node url=\"#Missing\"/></node>"),
            "accepted" },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Check(entry.text), entry.expected) << entry.name;
    }
}

TEST(ColladaNodeCheckTest, BytesThatAreNoXmlAreMeasuredAsFarAsTheyGo)
{
    const std::string cut = hostile::NestedJoints(50);
    const std::string inputs[] = {
        "",
        "<",
        "<node",
        "<node id=",
        "<node id=\"unclosed",
        "<!DOCTYPE [",
        "</node></node><node>",
        cut.substr(0, cut.size() / 2),
        std::string("\0<node>\xff\xfe", 9),
    };
    for (const std::string& input : inputs) {
        EXPECT_EQ(Check(input), "accepted") << input;
    }
}

// Assimp checks the indices it reads against an accessor's count alone: an accessor whose count, stride and offset
// reach past the array it names is refused, one that ends at the array's end is not, and one naming no array of
// the file is left to the reader.
TEST(ColladaNodeCheckTest, AnAccessorReachingPastItsArrayIsRefused)
{
    const auto source = [](const std::string& accessor) {
        return "<?xml version='1.0'?><COLLADA><library_geometries><geometry id='g'><mesh><source id='p'>"
               "<float_array id='p-array' count='9'>0 0 0 1 0 0 0 1 0</float_array><technique_common>"
            + accessor + "</technique_common></source></mesh></geometry></library_geometries></COLLADA>";
    };
    const std::string kPast = "an accessor reads past the end of array \"p-array\"";
    const struct {
        const char* accessor;
        std::string expected;
    } cases[] = {
        { "<accessor source='#p-array' count='3' stride='3'/>", "accepted" },
        { "<accessor source='#p-array' count='9'/>", "accepted" },
        { "<accessor source='#p-array' count='2' stride='3' offset='3'/>", "accepted" },
        { "<accessor source='#p-array' count='4' stride='3'/>", kPast },
        { "<accessor source='#p-array' count='100000' stride='3'/>", kPast },
        { "<accessor source='#p-array' count='3' stride='3' offset='1'/>", kPast },
        { "<accessor source='#p-array' count='99999999999999999999999' stride='3'/>", kPast },
        { "<accessor source='#elsewhere' count='100000' stride='3'/>", "accepted" },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Check(source(entry.accessor)), entry.expected) << entry.accessor;
    }
}

} // namespace
} // namespace velk::platform::fbx
