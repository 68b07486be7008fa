/*
 * Stores the geometry of a scene object as separate flat lists, together with its skin weights and
 * a link to a material by name. It is a plain container: nothing is computed or checked when a
 * list changes, so code that edits one list must keep the others consistent with it. Each list can
 * be replaced whole through a setter or edited in place through the non-const getter.
 */
#pragma once

#include "scene/BaseNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velk::scene {

// Vertex data, faces, skin weights and the name of the material of one mesh.
class Mesh : public BaseNode {
public:
    // The skin weights of one vertex: weights[i] belongs to the joint boneIndices[i].
    class WeightsInfos {
    public:
        // Has to be asked for, because the constructor below suppresses the implicit one. It gives
        // a record for vertex 0 with no weights.
        WeightsInfos() = default;
        WeightsInfos(std::int32_t vertex, const std::vector<float>& vertexWeights, const std::vector<float>& bones)
            : vertexID(vertex)
            , weights(vertexWeights)
            , boneIndices(bones)
        {
        }
        // Declaring the moves below would delete the implicit copies, and SetWeightsInfos needs
        // them to copy a whole list.
        WeightsInfos(const WeightsInfos&) = default;
        WeightsInfos& operator=(const WeightsInfos&) = default;
        // The virtual destructor would otherwise leave the record without moves: a mesh's list would copy every
        // record's two lists whenever it grows.
        WeightsInfos(WeightsInfos&&) noexcept = default;
        // The noexcept on the moves matters: std::vector copies its elements when it grows if
        // their move constructor might throw and a copy is available.
        WeightsInfos& operator=(WeightsInfos&&) noexcept = default;
        virtual ~WeightsInfos() = default;

        // Compares floats exactly and in order: weights {0.5, 0.5} for joints {1, 2} differ from
        // the same weights for joints {2, 1}, though they describe the same influences.
        bool operator==(const WeightsInfos& other) const
        {
            return vertexID == other.vertexID && weights == other.weights && boneIndices == other.boneIndices;
        }

        std::int32_t vertexID = 0;
        std::vector<float> weights;
        // Joint indices are kept as floats, so convert an entry to an integer before indexing with
        // it. A float holds whole numbers exactly up to 16777216.
        std::vector<float> boneIndices;
    };

    explicit Mesh(const std::string& name);
    Mesh(const std::string& name, const std::vector<float>& positions, const std::vector<float>& normals,
        const std::vector<float>& colors, const std::vector<std::uint32_t>& facesIndices,
        const std::vector<float>& uvs);

    // A reference from a non-const getter writes straight into the mesh. It lives only as long as
    // the mesh does, and pointers to elements become invalid when the list reallocates.
    std::vector<float>& GetPositions() { return m_Positions; }
    const std::vector<float>& GetPositions() const { return m_Positions; }
    std::vector<float>& GetNormals() { return m_Normals; }
    const std::vector<float>& GetNormals() const { return m_Normals; }
    std::vector<float>& GetColors() { return m_Colors; }
    const std::vector<float>& GetColors() const { return m_Colors; }
    std::vector<std::uint32_t>& GetFacesIndices() { return m_FacesIndices; }
    const std::vector<std::uint32_t>& GetFacesIndices() const { return m_FacesIndices; }
    std::vector<float>& GetUVs() { return m_UVs; }
    const std::vector<float>& GetUVs() const { return m_UVs; }
    std::vector<WeightsInfos>& GetWeightsInfos() { return m_WeightsInfos; }
    const std::vector<WeightsInfos>& GetWeightsInfos() const { return m_WeightsInfos; }
    // The first entry names the pose node that gives a skinned mesh its joint names.
    std::vector<std::string>& GetStrings() { return m_Strings; }
    const std::vector<std::string>& GetStrings() const { return m_Strings; }
    std::string& GetMaterialName() { return m_MaterialName; }
    const std::string& GetMaterialName() const { return m_MaterialName; }

    // The setters copy the whole argument; for large data, filling the list through the getter's
    // reference avoids the second copy.
    void SetPositions(const std::vector<float>& positions) { m_Positions = positions; }
    void SetNormals(const std::vector<float>& normals) { m_Normals = normals; }
    void SetColors(const std::vector<float>& colors) { m_Colors = colors; }
    void SetFacesIndices(const std::vector<std::uint32_t>& facesIndices) { m_FacesIndices = facesIndices; }
    void SetUVs(const std::vector<float>& uvs) { m_UVs = uvs; }
    void SetWeightsInfos(const std::vector<WeightsInfos>& weightsInfos) { m_WeightsInfos = weightsInfos; }
    void SetStrings(const std::vector<std::string>& strings) { m_Strings = strings; }
    void SetMaterialName(const std::string& materialName) { m_MaterialName = materialName; }

private:
    std::vector<float> m_Positions;
    std::vector<float> m_Normals;
    std::vector<float> m_Colors;
    std::vector<std::uint32_t> m_FacesIndices;
    std::vector<float> m_UVs;
    std::vector<WeightsInfos> m_WeightsInfos;
    std::vector<std::string> m_Strings;
    // The mesh's own string, not a pointer to the material: renaming a material does not update
    // it.
    std::string m_MaterialName;
};

} // namespace velk::scene
