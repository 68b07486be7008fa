#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/BoneRecords.h"

#include <array>

namespace velk::renderer {

class RdNodeClass;
class ShapeInstance;

// One icon drawn by an overlay pass, rebuilt by every update: it points into the render object it belongs to,
// so a list is good until the next update or until render objects are made or freed.
struct IconRecord {
    ShapeInstance* shape = nullptr;
    const maths::Matrix4x4* world = nullptr;
    int kind = 0;
    RdNodeClass* object = nullptr;
};

} // namespace velk::renderer
