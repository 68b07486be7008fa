/*
 * Gives callers integer ids for shader programs and turns calls on an id into calls on the
 * GpuProgram behind it. Creation loads the shaders into a program no other call can reach yet,
 * then links it and moves it into the library's table, which owns it from then on. Later calls
 * look the id up under read or write access held until they return, so a program can't be killed
 * between lookup and use. Binding and the GL handle calls also depend on a started renderer.
 */
#include "ovra/ovra.h"

#include "ovra/Library.h"
#include "ovra/engine/Log.h"

#include <cstring>

namespace ovra {

namespace {

using engine::GpuProgram;

// Callers must already hold access: the raw pointer is good only until another call can kill the
// program.
GpuProgram* find_program(int id)
{
    return library().programs.find(id);
}

// The engine keeps shader logs in its own log channel; the caller only sees 0.
int keep_or_release(std::unique_ptr<GpuProgram> program, bool ok)
{
    const auto access = write_access();
    // A failed load skips linking. Only a linked program enters the table; otherwise the
    // unique_ptr destroys it and the caller gets 0.
    if (ok && program->link())
        return library().programs.append(std::move(program))->id();
    // The shader log goes through "%s" because it may itself contain percent signs, which must not
    // be read as a format.
    engine::LogMgr::get().tracef_error("%s", program->info_log().c_str());
    return 0;
}

// Shared by the array setters below. kind is the number of floats in one element: 1 to 4 for
// vectors, 9 for a 3x3 matrix, 16 for a 4x4 one.
bool set_array(int id, const char* name, int kind, const float* values, int count)
{
    const auto access = read_access();
    GpuProgram* program = find_program(id);
    if (!program || !name)
        return false;
    program->set_uniform_array(name, kind, values, count);
    return true;
}

} // namespace

int gpu_program_create_from_file(const char* name, const char* vs_path, const char* ps_path)
{
    auto program = std::make_unique<GpuProgram>(name ? name : "");
    // The pixel shader is not tried once the vertex shader has failed, so the log describes the
    // first failure.
    const bool ok = program->load_shader_file(GpuProgram::Vertex, vs_path)
        && program->load_shader_file(GpuProgram::Pixel, ps_path);
    return keep_or_release(std::move(program), ok);
}

int gpu_program_create_from_memory(const char* name, const char* vs_source, const char* ps_source)
{
    auto program = std::make_unique<GpuProgram>(name ? name : "");
    bool ok = true;
    // A null source skips its stage and leaves ok as it was, so a program may reach the link step
    // with one stage only.
    if (vs_source)
        ok = program->load_shader(GpuProgram::Vertex, vs_source, std::strlen(vs_source));
    if (ok && ps_source)
        ok = program->load_shader(GpuProgram::Pixel, ps_source, std::strlen(ps_source));
    return keep_or_release(std::move(program), ok);
}

bool gpu_program_kill(int id)
{
    const auto access = write_access();
    Library& L = library();
    GpuProgram* program = L.programs.find(id);
    if (!program)
        return false;
    // The renderer has to drop its pointer first; after the table destroys the program that
    // pointer would dangle.
    if (L.renderer)
        L.renderer->forget_program(program);
    return kill_in_table(L.programs, id, false);
}

bool gpu_program_killall()
{
    const auto access = write_access();
    Library& L = library();
    // Same order as for a single kill: each program is forgotten while the table still keeps it
    // alive.
    if (L.renderer)
        for (const auto& program : L.programs)
            L.renderer->forget_program(program.get());
    kill_all_in_table(L.programs, false);
    return false;
}

bool gpu_program_bind(int id)
{
    const auto access = read_access();
    GpuProgram* program = find_program(id);
    if (!program)
        return false;
    engine::Renderer* r = library().started_renderer();
    return r ? r->bind_program(program) : false;
}

bool gpu_program_set_vertex_attrib(int id, const char* name, int location)
{
    const auto access = write_access();
    GpuProgram* program = find_program(id);
    if (!program || !name)
        return false;
    return program->set_vertex_attrib(name, location);
}

unsigned int gpu_program_gl_get_current_program()
{
    const auto access = read_access();
    engine::Renderer* r = library().started_renderer();
    return r ? r->current_gl_program() : 0;
}

void gpu_program_gl_set_current_program(unsigned int handle)
{
    const auto access = read_access();
    if (engine::Renderer* r = library().started_renderer())
        r->set_current_gl_program(handle);
}

bool gpu_program_set_uniform_1i(int id, const char* name, int value)
{
    const auto access = read_access();
    GpuProgram* program = find_program(id);
    if (!program || !name)
        return false;
    // The result says only that the program exists and a name was given; a name the program
    // doesn't know is not reported here.
    program->set_uniform_1i(name, value);
    return true;
}

bool gpu_program_set_uniform_1f(int id, const char* name, float value)
{
    const auto access = read_access();
    GpuProgram* program = find_program(id);
    if (!program || !name)
        return false;
    program->set_uniform_1f(name, value);
    return true;
}

bool gpu_program_set_uniform_4f(int id, const char* name, float x, float y, float z, float w)
{
    const auto access = read_access();
    GpuProgram* program = find_program(id);
    if (!program || !name)
        return false;
    program->set_uniform_4f(name, x, y, z, w);
    return true;
}

bool gpu_program_get_uniform_4f(int id, const char* name, float* values)
{
    const auto access = read_access();
    GpuProgram* program = find_program(id);
    if (!program || !name || !values)
        return false;
    // Unlike the setters, this passes on the program's own answer.
    return program->get_uniform_4f(name, values);
}

bool gpu_program_set_uniform_1fv(int id, const char* name, float* values, int count)
{
    return set_array(id, name, 1, values, count);
}

bool gpu_program_set_uniform_2fv(int id, const char* name, float* values, int count)
{
    return set_array(id, name, 2, values, count);
}

bool gpu_program_set_uniform_3fv(int id, const char* name, float* values, int count)
{
    return set_array(id, name, 3, values, count);
}

bool gpu_program_set_uniform_4fv(int id, const char* name, float* values, int count)
{
    return set_array(id, name, 4, values, count);
}

bool gpu_program_set_uniform_3x3f(int id, const char* name, float* values, int count)
{
    return set_array(id, name, 9, values, count);
}

bool gpu_program_set_uniform_4x4f(int id, const char* name, float* values, int count)
{
    return set_array(id, name, 16, values, count);
}

} // namespace ovra
