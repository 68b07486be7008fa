#pragma once

#include "ovra/LibraryLock.h"
#include "ovra/ObjectTable.h"
#include "ovra/engine/Camera.h"
#include "ovra/engine/GpuProgram.h"
#include "ovra/engine/Log.h"
#include "ovra/engine/Mesh.h"
#include "ovra/engine/Node.h"
#include "ovra/engine/Object.h"
#include "ovra/engine/Plugin.h"
#include "ovra/engine/Renderer.h"
#include "ovra/engine/Timer.h"
#include "ovra/engine/TripodVisualizer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <vector>

// The state behind the flat API, shared by every family's source file. Not
// exported: callers outside the library use ovra.h only.
//
// Every API call that touches this state or the objects of its tables takes
// `lock` once, at its top, through read_access() or write_access(), and calls no
// other API function while it holds it. Shared: calls that only read the tables
// and the CPU side of their objects (lookups, getters, ray casts), and calls that
// only draw or change GL state, whose GPU copies and render states belong to the
// one thread where the GL context is current. Alone: calls that create or release
// objects, or change anything here or in an object that other calls read.
namespace ovra {

struct Library {
    LibraryLock lock;
    bool initialised = false;
    engine::Renderer* renderer = nullptr; // owned by the kernel
    engine::Log* log = nullptr; // the library's log, or none
    bool ownsRenderWindow = false; // never true here: no native window is made
    int width = 0, height = 0; // last size given to render_window_init_v2

    // Plug-ins held by the library: the first image codec and the first text
    // plug-in loaded. Owned by the kernel.
    engine::Plugin* imageCodec = nullptr;
    engine::Plugin* textPlugin = nullptr;

    std::unique_ptr<engine::TripodVisualizer> objectTripod;
    std::unique_ptr<engine::TripodVisualizer> cameraTripod;

    // Writes the current framebuffer to an image file through the image codec, with
    // the screenshot flag; installed by the texture family. Without it
    // utils::do_screenshot fails.
    bool (*screenshotWriter)(const char* path, bool flag) = nullptr;

    // The text family's program, outside the program table.
    std::unique_ptr<engine::GpuProgram> textProgram;
    bool textProgramReady = false;

    engine::Timer timer;
    std::uint32_t timerLastCount = 0;
    float timerStep = 0.0f;
    float timerElapsed = 0.0f;

    // Object tables. The all-objects table does not own: it points into the mesh,
    // grid, shape and polyline tables and at children those objects own. Textures
    // and fonts are held as nodes; their families know the concrete kind.
    ObjectTable<engine::Camera> cameras;
    ObjectTable<engine::GpuProgram> programs;
    ObjectTable<engine::Mesh> meshes;
    ObjectTable<engine::Node> textures;
    std::vector<engine::Object*> allObjects;
    ObjectTable<engine::Object> grids;
    ObjectTable<engine::Object> circles;
    ObjectTable<engine::Object> spheres;
    ObjectTable<engine::Object> pyramids;
    ObjectTable<engine::Object> bones;
    ObjectTable<engine::Object> polylines;
    ObjectTable<engine::Node> fonts;

    // First entry of the all-objects table with the id, or null.
    engine::Object* find_object(int id) const;
    void add_object(engine::Object* object);
    // Before an object is released: erases the first all-objects entry with its id
    // and every entry of its descendants (fetched children die with their parent).
    void erase_object(const engine::Object* object);

    // The timer functions: reset takes the count as the last count; update adds
    // the step since the last count to the elapsed time.
    void reset_timer();
    void update_timer();

    // The renderer once render_window_init has started it on a GL context, else
    // null: drawing calls do nothing without it.
    engine::Renderer* started_renderer() const;
};

// The one library state of the process. Never destroyed: objects that the host
// did not release must not be freed at exit, when no GL context is current.
Library& library();

[[nodiscard]] std::shared_lock<LibraryLock> read_access();
[[nodiscard]] std::unique_lock<LibraryLock> write_access();

// Kill one object of a table: erase it from the all-objects table when its kind is
// held there, then from its own table, then release it. False when no entry of the
// table has the id.
template <class T> bool kill_in_table(ObjectTable<T>& table, int id, [[maybe_unused]] bool inAllObjects)
{
    T* object = table.find(id);
    if (!object)
        return false;
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        if (inAllObjects)
            library().erase_object(object);
    }
    table.take(id);
    return true;
}

// Kill all of a table: for each entry in order, erase it from the all-objects
// table when its kind is held there, then release it; the table ends empty.
template <class T> void kill_all_in_table(ObjectTable<T>& table, [[maybe_unused]] bool inAllObjects)
{
    for (auto& object : table.take_all()) {
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            if (inAllObjects)
                library().erase_object(object.get());
        }
        object.reset();
    }
}

} // namespace ovra
