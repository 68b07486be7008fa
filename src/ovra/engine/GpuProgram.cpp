/*
 * Compiles shader stages into one GL program object, links it and uploads uniforms by name. The
 * program object comes into being with the first loaded stage or the first attribute binding,
 * whichever happens earlier. A newly compiled stage marks the program unlinked until link()
 * succeeds, and link() also refreshes the automatic input locations and empties the cache of
 * uniform locations. Lookups by name answer -1 while the program is unlinked, so the setters have
 * no effect before a successful link. A current GL context is needed for the GL work, deletion in
 * the destructor included.
 */
#include "ovra/engine/GpuProgram.h"

#include <fstream>
#include <sstream>

namespace ovra::engine {

namespace {

// Makes a program current for a uniform upload and restores the previous one.
class ScopedProgram {
public:
    explicit ScopedProgram(GLuint program)
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_Previous);
        if (static_cast<GLuint>(m_Previous) != program)
            glUseProgram(program);
    }
    // Asks GL again instead of trusting the constructor's decision, so the restore also holds if
    // the current program changed inside the scope.
    ~ScopedProgram()
    {
        GLint now = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &now);
        if (now != m_Previous)
            glUseProgram(static_cast<GLuint>(m_Previous));
    }

private:
    GLint m_Previous = 0;
};

std::string shader_log(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports counts the terminating null, so the buffer has room for it; a shader
    // without a log reports 0 and gives an empty string.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

} // namespace

GpuProgram::GpuProgram(std::string name)
    : m_Name(std::move(name))
{
}

GpuProgram::~GpuProgram()
{
    // A shader that is still attached is only flagged here; GL frees it once the program it
    // belongs to is deleted below.
    for (GLuint shader : m_Shaders)
        glDeleteShader(shader);
    if (m_Program)
        glDeleteProgram(m_Program);
}

// Compiles one stage and attaches it. A failed compile leaves the stages attached earlier and the
// linked state as they were, with the reason in m_InfoLog.
bool GpuProgram::load_shader(int type, const char* text, std::size_t length)
{
    if (!text || (type != Vertex && type != Pixel))
        return false;
    if (!m_Program)
        m_Program = glCreateProgram();
    if (!m_Program)
        return false;
    const GLuint shader = glCreateShader(type == Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (!shader)
        return false;
    // Passing the length explicitly means the text need not end in a null.
    const GLint size = static_cast<GLint>(length);
    glShaderSource(shader, 1, &text, &size);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log has to be read before the shader is deleted, as its name is invalid afterwards.
        m_InfoLog = "shader " + std::to_string(type) + " of program \"" + m_Name + "\": " + shader_log(shader);
        glDeleteShader(shader);
        return false;
    }
    glAttachShader(m_Program, shader);
    m_Shaders.push_back(shader);
    // The new stage counts only after the next link(); until then name lookups answer -1.
    m_Linked = false;
    return true;
}

bool GpuProgram::load_shader_file(int type, const char* path)
{
    if (!path)
        return false;
    // Binary mode hands the bytes to the compiler unchanged, and their number matches the length
    // passed on.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_InfoLog = std::string("cannot read shader file ") + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    return load_shader(type, source.c_str(), source.size());
}

bool GpuProgram::link()
{
    // Dropped before the attempt, because a link may move any location and a failed one must not
    // leave old values in use.
    m_Linked = false;
    m_Uniforms.clear();
    m_Auto = {};
    // Success here does not mean linked: is_linked() stays false, for instance when only attribute
    // locations have been bound so far.
    if (!m_Program || m_Shaders.empty())
        return true;
    glLinkProgram(m_Program);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(m_Program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        if (length > 0)
            glGetProgramInfoLog(m_Program, length, nullptr, log.data());
        m_InfoLog = "program \"" + m_Name + "\": " + log;
        return false;
    }
    m_Linked = true;
    read_locations();
    return true;
}

// GL applies a binding only at the next link, which is why a linked program is linked again at
// once and the result of that link returned. Before the first link the binding is just recorded,
// and no stage needs to be loaded yet.
bool GpuProgram::set_vertex_attrib(const std::string& name, int location)
{
    if (location < 0)
        return false;
    if (!m_Program)
        m_Program = glCreateProgram();
    if (!m_Program)
        return false;
    glBindAttribLocation(m_Program, static_cast<GLuint>(location), name.c_str());
    return m_Linked ? link() : true;
}

// Needs a successful link. GL also answers -1 for an input that is declared but that the linker
// removed as unused.
void GpuProgram::read_locations()
{
    m_Auto.position = glGetAttribLocation(m_Program, "tvk3d_Position");
    m_Auto.normal = glGetAttribLocation(m_Program, "tvk3d_Normal");
    m_Auto.color = glGetAttribLocation(m_Program, "tvk3d_Color");
    m_Auto.texCoord0 = glGetAttribLocation(m_Program, "tvk3d_TexCoord0");
    m_Auto.modelMatrix = glGetUniformLocation(m_Program, "tvk3d_ModelMatrix");
    m_Auto.viewMatrix = glGetUniformLocation(m_Program, "tvk3d_ViewMatrix");
    m_Auto.projectionMatrix = glGetUniformLocation(m_Program, "tvk3d_ProjectionMatrix");
    m_Auto.modelViewMatrix = glGetUniformLocation(m_Program, "tvk3d_ModelViewMatrix");
    m_Auto.viewProjectionMatrix = glGetUniformLocation(m_Program, "tvk3d_ViewProjectionMatrix");
    m_Auto.modelViewProjectionMatrix = glGetUniformLocation(m_Program, "tvk3d_ModelViewProjectionMatrix");
    m_Auto.textureMatrix = glGetUniformLocation(m_Program, "tvk3d_TextureMatrix");
    m_Auto.viewport = glGetUniformLocation(m_Program, "tvk3d_Viewport");
}

GLint GpuProgram::uniform_location(const std::string& name)
{
    if (!m_Linked)
        return -1;
    auto it = m_Uniforms.find(name);
    if (it != m_Uniforms.end())
        return it->second;
    const GLint location = glGetUniformLocation(m_Program, name.c_str());
    // A -1 is cached as well, so a missing name asks GL only once per link.
    m_Uniforms.emplace(name, location);
    return location;
}

GLint GpuProgram::attrib_location(const std::string& name) const
{
    if (!m_Linked || name.empty())
        return -1;
    return glGetAttribLocation(m_Program, name.c_str());
}

void GpuProgram::set_uniform_1i(const std::string& name, int value)
{
    const GLint location = uniform_location(name);
    if (location < 0)
        return;
    // glUniform calls write to the current program, hence the switch; it comes after the lookup so
    // that a missing name costs no program change.
    ScopedProgram scope(m_Program);
    glUniform1i(location, value);
}

void GpuProgram::set_uniform_1f(const std::string& name, float value)
{
    const GLint location = uniform_location(name);
    if (location < 0)
        return;
    ScopedProgram scope(m_Program);
    glUniform1f(location, value);
}

bool GpuProgram::get_uniform_4f(const std::string& name, float* values)
{
    const GLint location = uniform_location(name);
    if (location < 0)
        return false;
    // This query names the program itself, so nothing has to be made current. GL writes as many
    // floats as the uniform's type holds: four for a vec4, but sixteen for a mat4, so the type
    // must fit the caller's array.
    glGetUniformfv(m_Program, location, values);
    return true;
}

void GpuProgram::set_uniform_4f(const std::string& name, float x, float y, float z, float w)
{
    const GLint location = uniform_location(name);
    if (location < 0)
        return;
    ScopedProgram scope(m_Program);
    glUniform4f(location, x, y, z, w);
}

// The count is in elements, not floats: kind 3 with count 2 reads 6 floats, kind 16 with count 2
// reads 32. A kind outside the listed ones uploads nothing.
void GpuProgram::set_uniform_array(const std::string& name, int kind, const float* values, int count)
{
    if (!values || count <= 0)
        return;
    const GLint location = uniform_location(name);
    if (location < 0)
        return;
    ScopedProgram scope(m_Program);
    switch (kind) {
    case 1:
        glUniform1fv(location, count, values);
        break;
    case 2:
        glUniform2fv(location, count, values);
        break;
    case 3:
        glUniform3fv(location, count, values);
        break;
    case 4:
        glUniform4fv(location, count, values);
        break;
    case 9:
        // GL_FALSE means the values are already column by column, the layout Mat4 uses too.
        glUniformMatrix3fv(location, count, GL_FALSE, values);
        break;
    case 16:
        glUniformMatrix4fv(location, count, GL_FALSE, values);
        break;
    default:
        break;
    }
}

} // namespace ovra::engine
