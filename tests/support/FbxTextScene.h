/*
 * Builds the file as text in two growing strings, one for objects and one for connections. Each
 * call that makes an object takes an id, appends its block, links it to the parent it was given
 * and returns the id for later calls. A skinned mesh therefore goes model, cube, skin, cluster,
 * with the joint's model made before the cluster. The settings are only stored, and Text puts
 * header, settings, objects and connections together when asked.
 */
#pragma once

// A small FBX text (7.x ASCII) written by the test itself: global settings, models with their node
// attributes, cube geometry with or without per-corner UVs, materials, textures, skins and clusters, and the
// links between them. Ids are handed out in order; 0 is the scene's root.
//
// Header only; needs nothing but the standard library.

#include <array>
#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace velk::test {

// The settings methods return the object itself so that calls can be chained. Parent ids are not
// checked: a wrong one is written into the connections as it stands.
class FbxTextScene {
public:
    using Vec3 = std::array<double, 3>;

    explicit FbxTextScene(int version = 7400)
        : m_Version(version)
    {
    }

    // The value is written as UnitScaleFactor, so 1 means centimetres and 100 means metres.
    FbxTextScene& Units(double centimetresPerUnit)
    {
        m_UnitScaleFactor = centimetresPerUnit;
        return *this;
    }

    // FBX's axis triple: 0 x, 1 y, 2 z, each with a sign.
    FbxTextScene& Axes(int up, int upSign, int front, int frontSign, int coord, int coordSign)
    {
        // The order must match the names array in Text, which pairs the two by index.
        m_Axes = { up, upSign, front, frontSign, coord, coordSign };
        return *this;
    }

    FbxTextScene& Ambient(double r, double g, double b)
    {
        m_Ambient = { r, g, b };
        return *this;
    }

    FbxTextScene& WithoutTimeStamp()
    {
        m_TimeStamp = false;
        return *this;
    }

    // A model under `parent` (0: the root), placed by translation, Euler XYZ rotation in degrees and scaling;
    // `kind` is the model's kind ("Null", "LimbNode", "Mesh", "Light", "Camera", "Nurbs", "Marker").
    std::int64_t Model(const std::string& name, const std::string& kind, std::int64_t parent,
        const Vec3& translation = { 0.0, 0.0, 0.0 }, const Vec3& rotation = { 0.0, 0.0, 0.0 },
        const Vec3& scaling = { 1.0, 1.0, 1.0 })
    {
        const std::int64_t id = NextId();
        std::ostringstream out = Stream();
        out << "\tModel: " << id << ", \"Model::" << name << "\", \"" << kind << "\" {\n\t\tVersion: 232\n"
            << "\t\tProperties70:  {\n"
            << "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\"," << List(translation) << "\n"
            << "\t\t\tP: \"Lcl Rotation\", \"Lcl Rotation\", \"\", \"A\"," << List(rotation) << "\n"
            << "\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\"," << List(scaling) << "\n"
            << "\t\t}\n\t\tShading: Y\n\t\tCulling: \"CullingOff\"\n\t}\n";
        m_Objects += out.str();
        Link(id, parent);
        // These kinds get their node attribute here, with "Skeleton" as the type flags of LimbNode
        // and Root. It takes an id as well: if a LimbNode is 1000, its attribute is 1001 and the
        // next object 1002. For a light or a camera the caller adds the attribute, and for a mesh
        // the geometry.
        if (kind == "LimbNode" || kind == "Root" || kind == "Null" || kind == "Marker") {
            Attribute(id, name, kind, kind == "Null" || kind == "Marker" ? kind : "Skeleton", "");
        }
        return id;
    }

    // A node attribute of the model with extra "P:" lines (the light's or the camera's properties).
    std::int64_t Attribute(std::int64_t model, const std::string& name, const std::string& kind,
        const std::string& typeFlags, const std::string& properties)
    {
        const std::int64_t id = NextId();
        // The properties are pasted in unchanged, so each line must bring its own tabs and its
        // closing newline.
        m_Objects += "\tNodeAttribute: " + std::to_string(id) + ", \"NodeAttribute::" + name + "\", \"" + kind
            + "\" {\n\t\tProperties70:  {\n" + properties + "\t\t}\n\t\tTypeFlags: \"" + typeFlags + "\"\n\t}\n";
        Link(id, model);
        return id;
    }

    // A cube of half-size `half` on the model: eight control points, six quads, normals by polygon vertex,
    // and with `uvs` one UV per corner (24 distinct ones).
    std::int64_t Cube(std::int64_t model, double half, bool uvs, const std::string& materialMapping = "AllSame")
    {
        // Each row lists its corners counter-clockwise as seen from outside, and the same row of
        // kNormals points out of that face. Reordering one table without the other would turn
        // normals away from their faces.
        static const int kQuads[6][4]
            = { { 4, 5, 6, 7 }, { 1, 0, 3, 2 }, { 5, 1, 2, 6 }, { 0, 4, 7, 3 }, { 7, 6, 2, 3 }, { 0, 1, 5, 4 } };
        static const double kNormals[6][3]
            = { { 0, 0, 1 }, { 0, 0, -1 }, { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 } };
        const std::int64_t id = NextId();
        std::ostringstream out = Stream();
        out << "\tGeometry: " << id << ", \"Geometry::Cube" << id << "\", \"Mesh\" {\n\t\tVertices: *24 {\n\t\t\ta: ";
        // Points 1, 2, 5 and 6 have positive x, 2, 3, 6 and 7 positive y, and 4 to 7 positive z.
        // Point 0 is thus the all-negative corner and point 6 the all-positive one. Eight points
        // of three values make the 24 announced above.
        for (int v = 0; v < 8; ++v) {
            out << (v == 0 ? "" : ",") << ((v == 1 || v == 2 || v == 5 || v == 6) ? half : -half) << ','
                << (v == 2 || v == 3 || v == 6 || v == 7 ? half : -half) << ',' << (v >= 4 ? half : -half);
        }
        out << "\n\t\t}\n\t\tPolygonVertexIndex: *24 {\n\t\t\ta: ";
        for (int f = 0; f < 6; ++f) {
            for (int k = 0; k < 4; ++k) {
                // FBX marks a polygon's last corner by storing -index - 1, so the first quad reads
                // 4,5,6,-8. The extra 1 lets index 0 be marked too. The sum f + k is zero only for
                // the very first value, which takes no comma.
                out << (f + k == 0 ? "" : ",") << (k == 3 ? -kQuads[f][k] - 1 : kQuads[f][k]);
            }
        }
        out << "\n\t\t}\n\t\tGeometryVersion: 124\n"
            << "\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
            << "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"\n"
            << "\t\t\tNormals: *72 {\n\t\t\t\ta: ";
        for (int f = 0; f < 6; ++f) {
            for (int k = 0; k < 4; ++k) {
                // The face's normal is repeated for each of its corners: 6 faces, 4 corners and 3
                // values make 72.
                out << (f + k == 0 ? "" : ",") << kNormals[f][0] << ',' << kNormals[f][1] << ',' << kNormals[f][2];
            }
        }
        out << "\n\t\t\t}\n\t\t}\n";
        if (uvs) {
            out << "\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"map1\"\n"
                << "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
                << "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tUV: *48 {\n\t\t\t\ta: ";
            for (int i = 0; i < 24; ++i) {
                // The first division is an integer one and gives the face, the remainder gives the
                // corner. For i = 9 that is face 2, corner 1, so the UV is 2/6, 1/4. No two
                // corners share a pair.
                out << (i == 0 ? "" : ",") << (i / 4) / 6.0 << ',' << (i % 4) / 4.0;
            }
            out << "\n\t\t\t}\n\t\t\tUVIndex: *24 {\n\t\t\t\ta: ";
            for (int i = 0; i < 24; ++i) {
                // Each corner points to the UV of its own number, so a reader cannot merge corners
                // by index.
                out << (i == 0 ? "" : ",") << i;
            }
            out << "\n\t\t\t}\n\t\t}\n";
        }
        // Mapping by corner needs one index for each of the 24 corners; for another mapping a
        // single index is written. They are all 0, the first material linked to the model.
        const bool byCorner = materialMapping == "ByPolygonVertex";
        out << "\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
            << "\t\t\tMappingInformationType: \"" << materialMapping << "\"\n"
            << "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tMaterials: *" << (byCorner ? 24 : 1)
            << " {\n\t\t\t\ta: 0";
        for (int i = 1; byCorner && i < 24; ++i) {
            out << ",0";
        }
        out << "\n\t\t\t}\n\t\t}\n\t\tLayer: 0 {\n\t\t\tVersion: 100\n"
            << "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementNormal\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n"
            << "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementMaterial\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n";
        // The layer names the elements it uses, so the UV entry must appear exactly when the UV
        // element was written above.
        if (uvs) {
            out << "\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementUV\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n";
        }
        out << "\t\t}\n\t}\n";
        m_Objects += out.str();
        Link(id, model);
        return id;
    }

    // A Phong material on the model, with extra "P:" lines.
    std::int64_t Material(std::int64_t model, const std::string& name, const std::string& properties)
    {
        const std::int64_t id = NextId();
        m_Objects += "\tMaterial: " + std::to_string(id) + ", \"Material::" + name
            + "\", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n\t\tMultiLayer: 0\n\t\tProperties70:  {\n"
            + properties + "\t\t}\n\t}\n";
        // Materials are indexed by the order of their links to the model, so the first call for a
        // model supplies the one Cube refers to.
        Link(id, model);
        return id;
    }

    // A file texture on the material's channel; with `layered`, inside a layered texture on that channel. The file
    // names it by `fileName` twice, or also by `relativeFileName` from its own folder when that is given.
    std::int64_t Texture(std::int64_t material, const std::string& channel, const std::string& fileName,
        double scaleU = 1.0, double scaleV = 1.0, bool layered = false, const std::string& relativeFileName = "")
    {
        const std::int64_t id = NextId();
        std::ostringstream out = Stream();
        out << "\tTexture: " << id << ", \"Texture::T" << id << "\", \"\" {\n\t\tType: \"TextureVideoClip\"\n"
            << "\t\tVersion: 202\n\t\tTextureName: \"Texture::T" << id << "\"\n\t\tProperties70:  {\n"
            << "\t\t\tP: \"Scaling\", \"Vector\", \"\", \"A\"," << scaleU << ',' << scaleV << ",1\n\t\t}\n"
            << "\t\tMedia: \"Video::T" << id << "\"\n\t\tFileName: \"" << fileName << "\"\n"
            << "\t\tRelativeFilename: \"" << (relativeFileName.empty() ? fileName : relativeFileName) << "\"\n\t}\n";
        m_Objects += out.str();
        // A layered texture stands between the two: the file texture is linked to it as an object,
        // and it alone is linked to the material's channel. The returned id is the file texture's
        // in both cases.
        if (layered) {
            const std::int64_t layer = NextId();
            m_Objects += "\tLayeredTexture: " + std::to_string(layer) + ", \"LayeredTexture::L" + std::to_string(layer)
                + "\", \"\" {\n\t\tLayeredTexture: 101\n\t}\n";
            Link(id, layer);
            LinkProperty(layer, material, channel);
        } else {
            LinkProperty(id, material, channel);
        }
        return id;
    }

    std::int64_t Skin(std::int64_t geometry)
    {
        const std::int64_t id = NextId();
        m_Objects += "\tDeformer: " + std::to_string(id) + ", \"Deformer::Skin" + std::to_string(id)
            + "\", \"Skin\" {\n\t\tVersion: 101\n\t\tLink_DeformAcuracy: 50\n\t}\n";
        // The parent is the geometry's id, as returned by Cube, not the model's.
        Link(id, geometry);
        return id;
    }

    // A cluster binding control points to the joint, whose bind placement is the translation `jointAt`; the
    // mesh is bound at the origin.
    std::int64_t Cluster(std::int64_t skin, std::int64_t joint, const std::vector<int>& indices,
        const std::vector<double>& weights, const Vec3& jointAt)
    {
        // The indices and weights are parallel lists and must have the same length; for a Cube the
        // indices run from 0 to 7. With jointAt 1,2,3 the last row of TransformLink is 1,2,3,1 and
        // that of Transform is -1,-2,-3,1.
        const std::int64_t id = NextId();
        std::ostringstream out = Stream();
        out << "\tDeformer: " << id << ", \"SubDeformer::Cluster" << id << "\", \"Cluster\" {\n\t\tVersion: 100\n"
            << "\t\tUserData: \"\", \"\"\n\t\tIndexes: *" << indices.size() << " {\n\t\t\ta: ";
        for (std::size_t i = 0; i < indices.size(); ++i) {
            out << (i == 0 ? "" : ",") << indices[i];
        }
        out << "\n\t\t}\n\t\tWeights: *" << weights.size() << " {\n\t\t\ta: ";
        for (std::size_t i = 0; i < weights.size(); ++i) {
            out << (i == 0 ? "" : ",") << weights[i];
        }
        // As FBX files hold it, "Transform" is the mesh's bind placement seen from the joint; the mesh is at the
        // origin.
        out << "\n\t\t}\n\t\tTransform: *16 {\n\t\t\ta: 1,0,0,0,0,1,0,0,0,0,1,0,"
            << List({ -jointAt[0], -jointAt[1], -jointAt[2] }) << ",1\n\t\t}\n"
            << "\t\tTransformLink: *16 {\n\t\t\ta: 1,0,0,0,0,1,0,0,0,0,1,0," << List(jointAt) << ",1\n\t\t}\n\t}\n";
        m_Objects += out.str();
        Link(id, skin);
        // The joint is linked as the child of the cluster, which is how FBX names the bone that
        // moves the points. Passing 0 writes a cluster without a bone.
        if (joint != 0) {
            Link(joint, id);
        }
        return id;
    }

    void Link(std::int64_t child, std::int64_t parent)
    {
        // "OO" joins object to object, with the child's id first.
        m_Connections += "\tC: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
    }

    void LinkProperty(std::int64_t child, std::int64_t parent, const std::string& property)
    {
        // "OP" joins an object to a named property of the parent, such as a material's colour
        // channel.
        m_Connections
            += "\tC: \"OP\"," + std::to_string(child) + "," + std::to_string(parent) + ", \"" + property + "\"\n";
    }

    std::string Text() const
    {
        std::ostringstream out = Stream();
        // The version's digits are split for the comment line: 7400 gives 7.4.0, while FBXVersion
        // below keeps the whole number.
        out << "; FBX " << m_Version / 1000 << '.' << (m_Version / 100) % 10 << '.' << m_Version % 100
            << " project file\n"
            << "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " << m_Version << "\n";
        if (m_TimeStamp) {
            out << "\tCreationTimeStamp:  {\n\t\tVersion: 1000\n\t\tYear: 2016\n\t\tMonth: 3\n\t\tDay: 7\n"
                << "\t\tHour: 9\n\t\tMinute: 5\n\t\tSecond: 2\n\t\tMillisecond: 0\n\t}\n";
        }
        out << "\tCreator: \"Quenvar tests\"\n}\nGlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n";
        const char* names[] = { "UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "CoordAxis", "CoordAxisSign" };
        for (int i = 0; i < 6; ++i) {
            out << "\t\tP: \"" << names[i] << "\", \"int\", \"Integer\", \"\"," << m_Axes[i] << "\n";
        }
        out << "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," << m_UnitScaleFactor << "\n"
            << "\t\tP: \"AmbientColor\", \"ColorRGB\", \"Color\", \"\"," << List(m_Ambient) << "\n"
            << "\t\tP: \"TimeMode\", \"enum\", \"\", \"\",6\n\t}\n}\n"
            << "Objects:  {\n"
            << m_Objects << "}\nConnections:  {\n"
            << m_Connections << "}\n";
        return out.str();
    }

    bool Write(const std::string& path) const
    {
        // Binary mode keeps the newlines as written on every platform.
        std::ofstream file(path, std::ios::binary);
        file << Text();
        return static_cast<bool>(file);
    }

private:
    static std::ostringstream Stream()
    {
        std::ostringstream out;
        // The classic locale guarantees a point as the decimal mark and no digit grouping. Under
        // another global locale 0.5 could become 0,5, which reads as two values in a
        // comma-separated list, and the id 1000 could gain a separator.
        out.imbue(std::locale::classic());
        // Seventeen significant digits are enough for a double to be read back exactly.
        out.precision(17);
        return out;
    }

    static std::string List(const Vec3& v)
    {
        std::ostringstream out = Stream();
        out << v[0] << ',' << v[1] << ',' << v[2];
        return out.str();
    }

    std::int64_t NextId() { return m_NextId++; }

    int m_Version;
    double m_UnitScaleFactor = 1.0;
    // By default Y is up, Z is front and X is the coord axis, all with positive sign.
    std::array<int, 6> m_Axes { 1, 1, 2, 1, 0, 1 };
    Vec3 m_Ambient { 0.0, 0.0, 0.0 };
    bool m_TimeStamp = true;
    // Counting up from 1000 keeps every object's id apart from the root's 0.
    std::int64_t m_NextId = 1000;
    std::string m_Objects;
    std::string m_Connections;
};

} // namespace velk::test
