#pragma once

#include "scene/Color.h"

#include <string>

namespace velk::humanoid {

// The measures a humanoid is built to: its height in metres, and widths and thickness as factors of an average
// adult's, so that one skeleton table and one skin serve every body.
struct Proportions {
    std::string name; // the character's root transform is named after it
    double height = 1.8;
    double shoulderWidth = 1.0;
    double hipWidth = 1.0;
    double thickness = 1.0;
    scene::Color skinColor = scene::Color(0.8, 0.62, 0.5, 1.0);

    // The two sample characters: a tall, broad-shouldered one and a shorter, slimmer one with wider hips.
    static Proportions Qnvro();
    static Proportions Viza();
};

} // namespace velk::humanoid
