/*
 * Turns finger packets from the touch driver into camera and curve-view navigation. LoadLibrary
 * fills one global table with the driver's entry points, and device calls go through EntryOf,
 * which supplies stubs while nothing is bound. Initialize lists the devices and registers
 * OnFingers with each record's address as user data; UpdateViewRect later works on that same list,
 * so before Initialize it does nothing. OnFingers measures each packet against the finger and
 * count kept in globals, and the scene mode picks the view that moves.
 */
#include "app/multitouch/MultiTouch.h"

#include "command/AnimCurvesView.h"
#include "command/Camera.h"
#include "command/Scene.h"
#include "command/Sketch.h"
#include "jsengine/state/ApplicationState.h"

#include <QLibrary>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace velk::app {

namespace {

using FingerCallback = int (*)(TouchFingerPacket*, void*);
using InitializeFn = int (*)(int apiVersion);
using QuitFn = void (*)();
using GetAttachedDeviceIDsFn = int (*)(int* buffer, int bufferSize);
using GetDeviceCapabilitiesFn = int (*)(int deviceID, TouchCapability* capability);
using RegisterFingerReadCallbackFn = int (*)(int deviceID, const float* rect, int mode, FingerCallback, void*);
using MoveRegisteredFingerReadCallbackFn
    = int (*)(int deviceID, const float* oldRect, int mode, const float* newRect, void* userData);
using GenericFn = int (*)();

// The five entries the program calls; the others of the table are bound only to check the library is whole.
enum Entry {
    GetAttachedDeviceIDs = 0,
    GetDeviceCapabilities = 1,
    RegisterFingerReadCallback = 4,
    MoveRegisteredFingerReadCallback = 10
};

// The order is fixed by Entry, whose values index this table: name 4 is the finger read
// registration and name 10 its move. A name inserted in the middle shifts those numbers, and
// EntryOf would then cast a pointer to the wrong signature.
const char* const gEntryNames[] = { "WacomMTGetAttachedDeviceIDs", "WacomMTGetDeviceCapabilities",
    "WacomMTRegisterAttachCallback", "WacomMTRegisterDetachCallback", "WacomMTRegisterFingerReadCallback",
    "WacomMTRegisterBlobReadCallback", "WacomMTRegisterRawReadCallback", "WacomMTUnRegisterFingerReadCallback",
    "WacomMTUnRegisterBlobReadCallback", "WacomMTUnRegisterRawReadCallback", "WacomMTMoveRegisteredFingerReadCallback",
    "WacomMTMoveRegisteredBlobReadCallback", "WacomMTRegisterFingerReadHWND", "WacomMTRegisterBlobReadHWND",
    "WacomMTRegisterRawReadHWND", "WacomMTUnRegisterFingerReadHWND", "WacomMTUnRegisterBlobReadHWND" };
constexpr int gEntryCount = sizeof(gEntryNames) / sizeof(gEntryNames[0]);

// Until the library is bound every entry answers as a driver that has quit, and the device list is empty.
int StubNoDevice(int*, int)
{
    return 0;
}
int StubCapabilities(int, TouchCapability*)
{
    return MultiTouch::Quit;
}
int StubRegister(int, const float*, int, FingerCallback, void*)
{
    return MultiTouch::Quit;
}
int StubMove(int, const float*, int, const float*, void*)
{
    return MultiTouch::Quit;
}
int StubQuit()
{
    return MultiTouch::Quit;
}

struct Binding {
    std::unique_ptr<QLibrary> Library;
    InitializeFn Initialize = nullptr;
    QuitFn QuitEntry = nullptr;
    void* Entries[gEntryCount] = {};
};

Binding gBinding;
int gProcessingMode = 0;
// Held by pointer so that growth of the vector leaves each record at the address the driver was
// given.
std::vector<std::unique_ptr<TouchDevice>> gDevices;
// The position that the next movement is measured from, with the number of confident fingers seen
// then; OnFingers alone writes both.
TouchFinger gLastFinger;
int gLastFingerCount = 0;

void PutStubsBack()
{
    gBinding.Initialize = nullptr;
    gBinding.QuitEntry = nullptr;
    // Every slot gets the plain stub first; the four entries that are called with arguments then
    // get stubs of their own signature, because EntryOf casts to exactly that type.
    for (int i = 0; i < gEntryCount; ++i)
        gBinding.Entries[i] = reinterpret_cast<void*>(&StubQuit);
    gBinding.Entries[GetAttachedDeviceIDs] = reinterpret_cast<void*>(&StubNoDevice);
    gBinding.Entries[GetDeviceCapabilities] = reinterpret_cast<void*>(&StubCapabilities);
    gBinding.Entries[RegisterFingerReadCallback] = reinterpret_cast<void*>(&StubRegister);
    gBinding.Entries[MoveRegisteredFingerReadCallback] = reinterpret_cast<void*>(&StubMove);
}

template <typename Fn> Fn EntryOf(Entry entry)
{
    // The table starts zeroed and a failed load of the library leaves it so; an empty first slot
    // therefore means that neither driver entries nor stubs were put in yet.
    if (gBinding.Entries[GetAttachedDeviceIDs] == nullptr)
        PutStubsBack();
    return reinterpret_cast<Fn>(gBinding.Entries[entry]);
}

int InitializeDriver(int apiVersion)
{
    // The load must succeed before the call below, since Initialize has no stub and is null while
    // the library is not bound.
    if (!MultiTouch::LoadLibrary())
        return MultiTouch::DriverNotFound;
    return gBinding.Initialize(apiVersion);
}

void PrintError(const char* prefix, int code)
{
    // The prefix carries no line end; ErrorText adds the code's text and ends the line.
    std::fputs(prefix, stderr);
    MultiTouch::ErrorText(code);
}

void SetRect(float* rect, int x, int y, int width, int height)
{
    rect[0] = static_cast<float>(x);
    rect[1] = static_cast<float>(y);
    rect[2] = static_cast<float>(width);
    rect[3] = static_cast<float>(height);
}

void NavigateCamera(int fingers, double dx, double dy)
{
    switch (fingers) {
    case 2:
        // Horizontal movement is negated and both axes are scaled by ten: a move of (2, 3) becomes
        // Zoom(-20, 30).
        command::Camera::Zoom(-10.0 * dx, 10.0 * dy);
        break;
    case 3:
        command::Camera::Orbit(dx, dy);
        break;
    case 4:
        command::Camera::Pan(dx, dy);
        break;
    case 5:
        command::Scene::RendererFrameJoints();
        break;
    default:
        break;
    }
}

void NavigateCurves(int fingers, double dx, double dy)
{
    switch (fingers) {
    case 2:
        command::AnimCurvesView::Scale(-dx, dy);
        break;
    case 3:
        // Both axes feed one factor: a move of (4, -1) gives -4 + 1 = -3.
        command::AnimCurvesView::ScalePlayback(-dx - dy);
        break;
    case 4:
        command::AnimCurvesView::Offset(dx, dy);
        break;
    case 5:
        command::Scene::RendererFrameKeys();
        break;
    default:
        break;
    }
}

} // namespace

const char* MultiTouch::LibraryName()
{
    return "libwacommt.so";
}

bool MultiTouch::LoadLibrary()
{
    if (gBinding.Library)
        return true;
    auto library = std::make_unique<QLibrary>(QString::fromLatin1(LibraryName()));
    if (!library->load())
        return false;
    // Stored before the entries are resolved, so that UnloadLibrary can release the library if one
    // of them is missing.
    gBinding.Library = std::move(library);
    gBinding.Initialize = reinterpret_cast<InitializeFn>(gBinding.Library->resolve("WacomMTInitialize"));
    gBinding.QuitEntry = reinterpret_cast<QuitFn>(gBinding.Library->resolve("WacomMTQuit"));
    bool whole = gBinding.Initialize != nullptr && gBinding.QuitEntry != nullptr;
    // Stops at the first missing name. The table is then part driver, part old content, which is
    // why the failure path below refills it with stubs.
    for (int i = 0; i < gEntryCount && whole; ++i) {
        gBinding.Entries[i] = reinterpret_cast<void*>(gBinding.Library->resolve(gEntryNames[i]));
        whole = gBinding.Entries[i] != nullptr;
    }
    if (!whole) {
        UnloadLibrary();
        return false;
    }
    return true;
}

void MultiTouch::UnloadLibrary()
{
    if (gBinding.Library) {
        gBinding.Library->unload();
        gBinding.Library.reset();
    }
    // The table's pointers lead into the library, so they are replaced even when only a
    // half-finished binding is being undone.
    PutStubsBack();
}

bool MultiTouch::Initialize(int x, int y, int width, int height)
{
    // Kept in a global because UpdateViewRect has to pass the mode used at registration.
    gProcessingMode = 1;
    const int result = InitializeDriver(4);
    if (result != Success) {
        PrintError("Connection to driver unsuccessful: ", result);
        return false;
    }
    // With no buffer the call serves to learn the count; the second call fetches the ids.
    const int deviceCount = EntryOf<GetAttachedDeviceIDsFn>(GetAttachedDeviceIDs)(nullptr, 0);
    if (deviceCount < 1)
        return false;

    std::vector<int> ids(static_cast<size_t>(deviceCount), 0);
    // The buffer size is given in bytes, not in elements: two devices with four-byte ints give 8.
    EntryOf<GetAttachedDeviceIDsFn>(GetAttachedDeviceIDs)(ids.data(), deviceCount * static_cast<int>(sizeof(int)));
    gDevices.clear();
    for (int id : ids) {
        auto device = std::make_unique<TouchDevice>();
        device->DeviceID = id;
        const int capabilityResult = EntryOf<GetDeviceCapabilitiesFn>(GetDeviceCapabilities)(id, &device->Capability);
        // A failure here or at the registration is only printed. The device stays in the list and
        // Initialize still answers true.
        if (capabilityResult != Success)
            PrintError("Error getting the capabilities of the device: ", capabilityResult);
        // Filled for every device type, since OnFingers needs width and height to scale the
        // positions of a surface without a display.
        SetRect(device->ViewRect, x, y, width, height);
        SetRect(device->PreviousViewRect, x, y, width, height);
        // A surface without a display has no place on the screen, so it registers without a
        // rectangle.
        const float* rect = device->Capability.DeviceType != 0 ? device->ViewRect : nullptr;
        const int registerResult = EntryOf<RegisterFingerReadCallbackFn>(RegisterFingerReadCallback)(
            id, rect, gProcessingMode, &MultiTouch::OnFingers, device.get());
        if (registerResult != Success)
            PrintError("Error at registering a finger read callback: ", registerResult);
        gDevices.push_back(std::move(device));
    }
    return true;
}

void MultiTouch::UpdateViewRect(int x, int y, int width, int height)
{
    for (const auto& device : gDevices) {
        if (device->Capability.DeviceType == 0)
            continue;
        // The move call takes the old rectangle as well as the new one, so the old one is saved
        // before SetRect overwrites it.
        for (int i = 0; i < 4; ++i)
            device->PreviousViewRect[i] = device->ViewRect[i];
        SetRect(device->ViewRect, x, y, width, height);
        const int result = EntryOf<MoveRegisteredFingerReadCallbackFn>(MoveRegisteredFingerReadCallback)(
            device->DeviceID, device->PreviousViewRect, gProcessingMode, device->ViewRect, device.get());
        if (result != Success)
            PrintError("Error at re-registering a finger read callback: ", result);
    }
}

int MultiTouch::OnFingers(TouchFingerPacket* packet, void* userData)
{
    if (!jsengine::ApplicationState::IsActive())
        return Navigated;
    if (packet == nullptr || packet->Fingers == nullptr || packet->FingerCount <= 0)
        return Navigated;

    // The last confident finger in the packet stands for the whole hand, while the count chooses
    // the gesture. With confident, unsure, confident, the count is 2 and the third finger is
    // tracked.
    TouchFinger* tracked = nullptr;
    int confident = 0;
    for (int i = 0; i < packet->FingerCount; ++i) {
        if (packet->Fingers[i].Confidence) {
            ++confident;
            tracked = &packet->Fingers[i];
        }
    }
    // The stored count stays as it was. When the same number of fingers comes down again, it is
    // the finger-down branch that takes a new starting position.
    if (tracked == nullptr)
        return Navigated;

    const auto* device = static_cast<const TouchDevice*>(userData);
    if (device != nullptr && device->Capability.DeviceType == 0) {
        // Unit-square positions become view units, written back into the driver's packet: 0.5 on a
        // view 800 wide becomes 400. This must precede the comparisons, as gLastFinger holds
        // scaled values.
        tracked->X *= device->ViewRect[2];
        tracked->Y *= device->ViewRect[3];
    }
    // With another number of fingers the tracked one may be a different finger, and the difference
    // would be a jump. The packet only sets a new starting position.
    if (confident != gLastFingerCount) {
        gLastFingerCount = confident;
        gLastFinger = *tracked;
        return CountChanged;
    }
    if (tracked->TouchState == 1) {
        gLastFinger = *tracked;
        return FingerDown;
    }
    const double dx = static_cast<double>(tracked->X) - static_cast<double>(gLastFinger.X);
    const double dy = static_cast<double>(tracked->Y) - static_cast<double>(gLastFinger.Y);
    // Either axis under the threshold holds the move back, so slow strokes add up until both axes moved.
    if (std::fabs(dx) < 0.00001 || std::fabs(dy) < 0.00001)
        return BelowThreshold;

    // Modes other than 0 and 1 move no view, yet the sketch is cleared and the position stored all
    // the same; one finger has the same effect in either mode.
    const int sceneMode = command::Scene::GetSceneMode();
    if (sceneMode == 0)
        NavigateCamera(confident, dx, dy);
    else if (sceneMode == 1)
        NavigateCurves(confident, dx, dy);
    command::Sketch::ClearSketch();
    gLastFinger = *tracked;
    return Navigated;
}

QString MultiTouch::ErrorTextOf(int code)
{
    // Indexed by Result, so the order must follow the enum: 2 gives "Bad Version", while -1 and 7
    // fall outside and give "Unknown Error".
    static const char* const texts[] = { "Success", "Driver Not Found", "Bad Version", "API Outdated",
        "Invalid Parameter", "Quit", "Buffer Too Small" };
    if (code < 0 || code > BufferTooSmall)
        return QStringLiteral("Unknown Error");
    return QString::fromLatin1(texts[code]);
}

void MultiTouch::ErrorText(int code)
{
    std::fprintf(stderr, "%s\n", ErrorTextOf(code).toLatin1().constData());
}

} // namespace velk::app
