/*
 * Keeps the process-wide library state: hands out its shared and exclusive locks, looks up and
 * edits the non-owning object list, and steps the timer. None of the Library methods here takes
 * the lock, so the caller must already hold it.
 */
#include "ovra/Library.h"

#include <algorithm>

namespace ovra {

Library& library()
{
    static Library* instance = new Library;
    return *instance;
}

std::shared_lock<LibraryLock> read_access()
{
    return std::shared_lock<LibraryLock>(library().lock);
}

std::unique_lock<LibraryLock> write_access()
{
    return std::unique_lock<LibraryLock>(library().lock);
}

engine::Object* Library::find_object(int id) const
{
    for (engine::Object* object : allObjects)
        if (object->id() == id)
            return object;
    return nullptr;
}

void Library::add_object(engine::Object* object)
{
    allObjects.push_back(object);
}

void Library::erase_object(const engine::Object* object)
{
    const int id = object->id();
    auto first = std::find_if(allObjects.begin(), allObjects.end(), [id](const auto* o) { return o->id() == id; });
    if (first != allObjects.end())
        allObjects.erase(first);
    // contains() is asked of the object itself, so it must still be alive with its children here;
    // release it only afterwards.
    allObjects.erase(
        std::remove_if(allObjects.begin(), allObjects.end(), [object](const auto* o) { return object->contains(o); }),
        allObjects.end());
}

void Library::reset_timer()
{
    timer.reset();
    timerLastCount = timer.get_microseconds();
}

void Library::update_timer()
{
    // With a last count of 4294967290, a count of 10 is a step of 16 microseconds.
    const std::uint32_t count = timer.get_microseconds();
    // Unsigned difference: a wrap of the 32-bit count still gives the true step.
    timerStep = static_cast<float>(static_cast<std::uint32_t>(count - timerLastCount)) * 1e-6f;
    timerElapsed += timerStep;
    timerLastCount = count;
}

engine::Renderer* Library::started_renderer() const
{
    return renderer && renderer->is_started() ? renderer : nullptr;
}

} // namespace ovra
