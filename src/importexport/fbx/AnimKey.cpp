/*
 * Stores a key's time and writes its value into the component the channel code selects; the
 * constructor zeroes both vectors first, leaving the other five at 0.
 */
#include "importexport/fbx/AnimKey.h"

#include "common/FatalCheck.h"

namespace velk::importexport {

AnimKey::AnimKey(double keyTime, int keyType, double value)
    : translation(0.0, 0.0, 0.0)
    , rotation(0.0, 0.0, 0.0)
    , type(keyType)
{
    Set(keyTime, keyType, value);
}

void AnimKey::Set(double keyTime, int keyType, double value)
{
    time = keyTime;
    // Indexed by channel code: 4 picks rotation.y and, not being below 3, raises hasRotation.
    double* const components[6]
        = { &translation.x, &translation.y, &translation.z, &rotation.x, &rotation.y, &rotation.z };
    if (keyType < 0 || keyType > 5) {
        VELK_FATAL("Wrong AnimkeyType");
        return;
    }
    *components[keyType] = value;
    (keyType < 3 ? hasTranslation : hasRotation) = true;
}

} // namespace velk::importexport
