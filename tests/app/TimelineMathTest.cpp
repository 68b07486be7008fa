// The timeline's geometry as plain JavaScript, run by Qt Quick Test over the files in tests/app/qml.

#include <QtQuickTest/quicktest.h>

QUICK_TEST_MAIN(timelinemath)
