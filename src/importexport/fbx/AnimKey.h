#pragma once

#include "maths/Real3.h"

namespace velk::importexport {

// One key of one channel of a joint, as the FBX export collects it before it writes curves. Channel codes:
// 0, 1, 2 translation x, y, z; 3, 4, 5 rotation x, y, z. Only the exporter passes codes: any other one is a
// broken invariant.
class AnimKey {
public:
    AnimKey(double time, int type, double value);

    // Stores the time and writes the value into the channel's component; `type` keeps the constructor's code.
    void Set(double time, int type, double value);

    double time = 0.0;
    bool hasTranslation = false;
    bool hasRotation = false;
    maths::Real3 translation;
    maths::Real3 rotation;
    int type = 0;
};

} // namespace velk::importexport
