#pragma once

// Model files that ended the program or swamped its memory inside Assimp's readers, in ways no measure written
// beside those readers could foresee: a COLLADA node nest hidden from a measure behind a DTD conditional section,
// a node instanced below itself through a character reference longer than the measure decodes, an accessor
// larger than its array, a skin claiming fifty million weights per vertex, a skin weight past its array (an
// assertion inside the reader, which aborts), one large geometry instanced by a thousand nodes, and an OBJ file of
// a million groups. They are generated at test time, not committed: the largest is twenty megabytes of the same
// few lines.
//
// Header only.

#include <string>
#include <vector>

namespace velk::test::hostile_models {

struct HostileModel {
    // The file's name, whose extension chooses the reader.
    std::string name;
    std::string content;
};

// A COLLADA document with single-quoted attributes throughout, so that a double quote in the prolog stays
// unmatched for a measure that skips quoted text; `prolog` goes between the XML declaration and the root.
inline std::string ColladaDocument(const std::string& body, const std::string& prolog = std::string())
{
    return "<?xml version='1.0' encoding='utf-8'?>\n" + prolog
        + "<COLLADA xmlns='http://www.collada.org/2005/11/COLLADASchema' version='1.4.1'>\n"
          "<asset><unit name='meter' meter='1'/><up_axis>Y_UP</up_axis></asset>\n"
        + body + "<scene><instance_visual_scene url='#Scene'/></scene>\n</COLLADA>\n";
}

inline std::string VisualScene(const std::string& nodes)
{
    return "<library_visual_scenes><visual_scene id='Scene' name='Scene'>\n" + nodes
        + "</visual_scene></library_visual_scenes>\n";
}

// A triangle geometry "g" over the positions of `floats` (x y z each) with the corners' indices `indices` and
// `triangles` triangles; `accessorCount` is what its accessor claims to hold.
inline std::string Geometry(
    const std::string& floats, int floatCount, int accessorCount, const std::string& indices, int triangles)
{
    return "<library_geometries><geometry id='g' name='g'><mesh>\n"
           "<source id='g-pos'><float_array id='g-pos-array' count='"
        + std::to_string(floatCount) + "'>" + floats
        + "</float_array>\n"
          "<technique_common><accessor source='#g-pos-array' count='"
        + std::to_string(accessorCount)
        + "' stride='3'><param name='X' type='float'/><param name='Y' type='float'/><param name='Z' "
          "type='float'/></accessor></technique_common></source>\n"
          "<vertices id='g-vtx'><input semantic='POSITION' source='#g-pos'/></vertices>\n"
          "<triangles count='"
        + std::to_string(triangles) + "'><input semantic='VERTEX' source='#g-vtx' offset='0'/><p>" + indices
        + "</p></triangles>\n</mesh></geometry></library_geometries>\n";
}

// 10,000 nodes nested inside one another behind `<!DOCTYPE COLLADA [ <![ " ]]> ]>`: a double quote inside a
// conditional section, which delimits nothing there.
inline HostileModel HiddenNodeNest(int depth = 10000)
{
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
        nodes += "<node id='N" + std::to_string(i) + "'>";
    }
    for (int i = 0; i < depth; ++i) {
        nodes += "</node>";
    }
    nodes += "\n";
    return { "hidden-nest-" + std::to_string(depth) + ".dae",
        ColladaDocument(VisualScene(nodes), "<!DOCTYPE COLLADA [ <![ \" ]]> ]>\n") };
}

// Library node "a" instances itself through the URL "&#x000000023;a": "#a" once its nine-digit character
// reference is decoded.
inline HostileModel LongReferenceSelfInstance()
{
    const std::string library = "<library_nodes><node id='a' name='a'><instance_node url='&#x000000023;a'/>"
                                "</node></library_nodes>\n";
    return { "long-reference-cycle.dae",
        ColladaDocument(library + VisualScene("<node id='top' name='top'><instance_node url='#a'/></node>\n")) };
}

// A triangle whose last corner is the 100,000th position of an accessor over an array of three.
inline HostileModel AccessorPastItsArray()
{
    const std::string geometry = Geometry("0 0 0 1 0 0 0 1 0", 9, 100000, "0 1 99999", 1);
    return { "accessor-past-array.dae",
        ColladaDocument(geometry + VisualScene("<node id='n' name='n'><instance_geometry url='#g'/></node>\n")) };
}

// A triangle skinned to one joint "J" with one weight, whose vertices' weights are `vcount` and `v`.
inline std::string SkinnedTriangle(const std::string& vcount, const std::string& v)
{
    const std::string geometry = Geometry("0 0 0 1 0 0 0 1 0", 9, 3, "0 1 2", 1);
    const std::string controller
        = "<library_controllers><controller id='skin'><skin source='#g'>"
          "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n"
          "<source id='skin-joints'><Name_array id='skin-joints-array' count='1'>J</Name_array>"
          "<technique_common><accessor source='#skin-joints-array' count='1' stride='1'>"
          "<param name='JOINT' type='name'/></accessor></technique_common></source>\n"
          "<source id='skin-binds'><float_array id='skin-binds-array' count='16'>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
          "</float_array><technique_common><accessor source='#skin-binds-array' count='1' stride='16'>"
          "<param name='TRANSFORM' type='float4x4'/></accessor></technique_common></source>\n"
          "<source id='skin-weights'><float_array id='skin-weights-array' count='1'>1</float_array>"
          "<technique_common><accessor source='#skin-weights-array' count='1' stride='1'>"
          "<param name='WEIGHT' type='float'/></accessor></technique_common></source>\n"
          "<joints><input semantic='JOINT' source='#skin-joints'/>"
          "<input semantic='INV_BIND_MATRIX' source='#skin-binds'/></joints>\n"
          "<vertex_weights count='3'><input semantic='JOINT' source='#skin-joints' offset='0'/>"
          "<input semantic='WEIGHT' source='#skin-weights' offset='1'/>"
          "<vcount>"
        + vcount + "</vcount><v>" + v
        + "</v></vertex_weights>\n"
          "</skin></controller></library_controllers>\n";
    const std::string nodes = "<node id='J' name='J' sid='J' type='JOINT'/>\n"
                              "<node id='body' name='body'><instance_controller url='#skin'>"
                              "<skeleton>#J</skeleton></instance_controller></node>\n";
    return ColladaDocument(geometry + controller + VisualScene(nodes));
}

// A skinned triangle whose first vertex claims fifty million joint weights.
inline HostileModel SkinOfFiftyMillionWeights()
{
    return { "skin-fifty-million.dae", SkinnedTriangle("50000000 1 1", "0 0 0 0 0 0") };
}

// A skinned triangle whose second vertex takes the 30th weight of an array of one: Assimp's reader checks that
// index with an assertion, and aborts.
inline HostileModel SkinWeightPastItsArray()
{
    return { "skin-weight-past-array.dae", SkinnedTriangle("1 1 1", "0 0 0 29 0 0") };
}

// One geometry of 100,000 triangles over three positions, instanced by 1,000 nodes.
inline HostileModel GeometryInstancedAThousandTimes(int triangles = 100000, int instances = 1000)
{
    std::string indices;
    indices.reserve(static_cast<std::size_t>(triangles) * 6);
    for (int i = 0; i < triangles; ++i) {
        indices += "0 1 2 ";
    }
    std::string nodes;
    for (int i = 0; i < instances; ++i) {
        const std::string name = "n" + std::to_string(i);
        nodes += "<node id='" + name + "' name='" + name + "'><instance_geometry url='#g'/></node>\n";
    }
    return { "instanced-geometry.dae",
        ColladaDocument(Geometry("0 0 0 1 0 0 0 1 0", 9, 3, indices, triangles) + VisualScene(nodes)) };
}

// One geometry of 100,000 triangles over three positions, instanced by `materials` nodes, each binding it to a
// material of its own: the reader makes a mesh of 300,000 corners for each binding.
inline HostileModel GeometryBoundToManyMaterials(int triangles = 100000, int materials = 400)
{
    std::string indices;
    indices.reserve(static_cast<std::size_t>(triangles) * 6);
    for (int i = 0; i < triangles; ++i) {
        indices += "0 1 2 ";
    }
    const std::string geometry = "<library_geometries><geometry id='g' name='g'><mesh>\n"
                                 "<source id='g-pos'><float_array id='g-pos-array' count='9'>0 0 0 1 0 0 0 1 0"
                                 "</float_array>\n<technique_common><accessor source='#g-pos-array' count='3' "
                                 "stride='3'><param name='X' type='float'/><param name='Y' type='float'/>"
                                 "<param name='Z' type='float'/></accessor></technique_common></source>\n"
                                 "<vertices id='g-vtx'><input semantic='POSITION' source='#g-pos'/></vertices>\n"
                                 "<triangles material='surface' count='"
        + std::to_string(triangles) + "'><input semantic='VERTEX' source='#g-vtx' offset='0'/><p>" + indices
        + "</p></triangles>\n</mesh></geometry></library_geometries>\n";
    std::string library = "<library_effects><effect id='e'><profile_COMMON><technique sid='t'><phong/></technique>"
                          "</profile_COMMON></effect></library_effects>\n<library_materials>\n";
    std::string nodes;
    for (int i = 0; i < materials; ++i) {
        const std::string index = std::to_string(i);
        library += "<material id='m" + index + "' name='m" + index + "'><instance_effect url='#e'/></material>\n";
        nodes += "<node id='n" + index + "' name='n" + index
            + "'><instance_geometry url='#g'><bind_material><technique_common>"
              "<instance_material symbol='surface' target='#m"
            + index + "'/></technique_common></bind_material></instance_geometry></node>\n";
    }
    library += "</library_materials>\n";
    return { "geometry-of-many-materials.dae", ColladaDocument(library + geometry + VisualScene(nodes)) };
}

// An OBJ file of a million groups of one triangle each.
inline HostileModel MillionObjGroups(int groups = 1000000)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    text.reserve(text.size() + static_cast<std::size_t>(groups) * 20);
    for (int i = 0; i < groups; ++i) {
        text += "g g" + std::to_string(i) + "\nf 1 2 3\n";
    }
    return { "million-groups.obj", text };
}

// All of them, in the order above.
inline std::vector<HostileModel> HostileModels()
{
    return { HiddenNodeNest(), LongReferenceSelfInstance(), AccessorPastItsArray(), SkinOfFiftyMillionWeights(),
        SkinWeightPastItsArray(), GeometryInstancedAThousandTimes(), MillionObjGroups() };
}

} // namespace velk::test::hostile_models
