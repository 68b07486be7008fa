#pragma once

#include <string>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::importexport {

class LoaderFBX {
public:
    // The whole import of one file: a new tree the caller owns, or null (reported).
    static scene::Transform* Import(const std::string& path);
};

} // namespace velk::importexport
