#pragma once

#include "ovra/engine/Node.h"

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace ovra::engine {

// Locations of the automatic inputs in a linked program, -1 where the program
// does not use one. The renderer fills them at every draw.
struct AutoInputs {
    GLint position = -1, normal = -1, color = -1, texCoord0 = -1;
    GLint modelMatrix = -1, viewMatrix = -1, projectionMatrix = -1, modelViewMatrix = -1;
    GLint viewProjectionMatrix = -1, modelViewProjectionMatrix = -1, textureMatrix = -1, viewport = -1;
};

// A named GLSL program built from a vertex and a pixel stage. Stages are compiled
// as they are loaded; the program links once stages are loaded (link()), again
// after a change of attribute locations. Shader and link logs are kept.
class GpuProgram : public Node {
public:
    enum ShaderType { Vertex = 0, Pixel = 1 };

    explicit GpuProgram(std::string name);
    ~GpuProgram() override;

    const std::string& name() const { return m_Name; }

    bool load_shader(int type, const char* text, std::size_t length);
    bool load_shader_file(int type, const char* path);
    // Links the loaded stages; true with no stage at all (nothing to draw with).
    bool link();
    bool is_linked() const { return m_Linked; }
    const std::string& info_log() const { return m_InfoLog; }

    // Binds an attribute name to a location; a linked program is linked again.
    bool set_vertex_attrib(const std::string& name, int location);

    GLuint handle() const { return m_Program; }
    const AutoInputs& auto_inputs() const { return m_Auto; }
    // -1 for a name the linked program lacks.
    GLint uniform_location(const std::string& name);
    GLint attrib_location(const std::string& name) const;
    // The uniform's current value; false for a uniform the program does not have.
    bool get_uniform_4f(const std::string& name, float* values);

    // Uniform setters by name. They make the program current for the call and
    // restore the previous program. A missing name is ignored.
    void set_uniform_1i(const std::string& name, int value);
    void set_uniform_1f(const std::string& name, float value);
    void set_uniform_4f(const std::string& name, float x, float y, float z, float w);
    // kind: 1, 2, 3 or 4 floats per element, 9 for mat3, 16 for mat4.
    void set_uniform_array(const std::string& name, int kind, const float* values, int count);

private:
    void read_locations();

    std::string m_Name;
    GLuint m_Program = 0;
    std::vector<GLuint> m_Shaders;
    bool m_Linked = false;
    std::string m_InfoLog;
    AutoInputs m_Auto;
    std::unordered_map<std::string, GLint> m_Uniforms;
};

} // namespace ovra::engine
