/*
 * Supplies two fixed sets of body measures, each overriding all the defaults. Shoulder and hip
 * factors are multiplied by the height when joints are placed, so at equal factors a taller body
 * is also wider.
 */
#include "humanoid/Proportions.h"

namespace velk::humanoid {

Proportions Proportions::Qnvro()
{
    Proportions proportions;
    proportions.name = "Qnvro";
    proportions.height = 1.82;
    proportions.shoulderWidth = 1.1;
    proportions.hipWidth = 0.95;
    proportions.thickness = 1.08;
    proportions.skinColor = scene::Color(0.72, 0.56, 0.45, 1.0);
    return proportions;
}

Proportions Proportions::Viza()
{
    Proportions proportions;
    proportions.name = "Viza";
    proportions.height = 1.66;
    proportions.shoulderWidth = 0.9;
    proportions.hipWidth = 1.1;
    proportions.thickness = 0.9;
    proportions.skinColor = scene::Color(0.86, 0.68, 0.58, 1.0);
    return proportions;
}

} // namespace velk::humanoid
