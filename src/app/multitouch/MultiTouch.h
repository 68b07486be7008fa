#pragma once

#include <QString>

namespace velk::app {

// One finger as the touch driver reports it. Positions are in screen pixels for a touch display, and in the
// unit square for a touch surface without a display.
struct TouchFinger {
    int FingerID = 0;
    float X = 0.0f;
    float Y = 0.0f;
    bool Confidence = false;
    int TouchState = 0; // 1: the finger has just come down
};

struct TouchFingerPacket {
    int DeviceID = 0;
    int FingerCount = 0;
    TouchFinger* Fingers = nullptr;
};

struct TouchCapability {
    int DeviceType = 0; // 0: a touch surface without a display
};

// One attached device. Its address is the user data of its finger callback, so records never move while
// they are registered.
struct TouchDevice {
    int DeviceID = 0;
    TouchCapability Capability;
    float ViewRect[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float PreviousViewRect[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

// Finger navigation in the 3D view and in the animation-curves view, through the touch driver's library
// when it is installed. Without it every entry answers a driver error and the program runs without touch.
class MultiTouch {
public:
    enum Result {
        Success = 0,
        DriverNotFound = 1,
        BadVersion = 2,
        ApiOutdated = 3,
        InvalidParameter = 4,
        Quit = 5,
        BufferTooSmall = 6
    };
    // What OnFingers did with a packet.
    enum FingerAction { Navigated = 0, CountChanged = 1, FingerDown = 2, BelowThreshold = 3 };

    // Binds every entry point of the driver's library; false when the library or any entry point is missing,
    // and the stubs stay in place.
    static bool LoadLibrary();
    static void UnloadLibrary();

    // Registers the finger callback of every attached device for the view rectangle.
    static bool Initialize(int x, int y, int width, int height);
    // Moves the registrations of touch displays to the new view rectangle.
    static void UpdateViewRect(int x, int y, int width, int height);

    // The driver's finger callback: navigates by the number of confident fingers.
    static int OnFingers(TouchFingerPacket* packet, void* device);

    // Prints the text of a driver result code and a line end on the standard error stream.
    static void ErrorText(int code);
    static QString ErrorTextOf(int code);

    // The library's file name on this platform, looked up on the normal library search path.
    static const char* LibraryName();
};

} // namespace velk::app
