/*
 * Applies changes to stored scene settings: timeline, solver, display, ghosts, FBX, streaming and
 * sketch. Most public setters pair a SceneImpl worker with a SetterFollowUp and run both through
 * RunSettingSetter, so the worker reports a CommandStatus and the follow-up decides from it what
 * is versioned, signalled and redrawn. RunSettingToggle answers from that status instead of from
 * the worker. Some setters step outside this shape: the streaming ones whose signals carry a
 * value, the solver modes, which let go of the mutex halfway, and the sketch tracking mode, which
 * writes several settings under one lock.
 */
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/RendererFacade.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SettingSetter.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "numik/NumIKOpenCL.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velk::command {

namespace {

using SignalBus = jsengine::GlobalSignals;
using BusSignal = void (SignalBus::*)();

// What a setter's public function does after its worker, as data: the follow-up steps, the signal, and
// whether a change asks the renderer to rebuild its ghosts (between the signal and the redraw).
struct SetterFollowUp {
    // Handed as it stands to CommandRunner::Change, which applies the rules; the two members below
    // are acted on by the callback in RunSettingSetter.
    FollowUp steps;
    // Null means that the setter announces nothing, whatever the rules in steps say.
    BusSignal signal = nullptr;
    // Takes effect when the status is Changed, so a refused value that is still signalled asks for
    // no rebuild.
    bool ghostsUpdate = false;
};

constexpr SignalRule kRuleNever = SignalRule::Never;
constexpr SignalRule kRuleOnChange = SignalRule::OnChange;
// A refused value counts as what SignalRule calls an adjustment; the follow-ups below keep to the
// word refusal.
constexpr SignalRule kRuleOnChangeOrRefusal = SignalRule::OnChangeOrAdjustment;
constexpr SignalRule kRuleOnAnyOutcome = SignalRule::OnAnyOutcome;

// After the leading flag, the rules read in this order: undo version, signal, redraw.
constexpr FollowUp kFollowSignalOnChange { false, kRuleNever, kRuleOnChange, kRuleNever };
constexpr FollowUp kFollowSignalOnChangeOrRefusal { false, kRuleNever, kRuleOnChangeOrRefusal, kRuleNever };
// A refused value is signalled so that the interface shows the stored one again; only a change redraws.
constexpr FollowUp kFollowSignalOnChangeOrRefusalRedrawOnChange { false, kRuleNever, kRuleOnChangeOrRefusal,
    kRuleOnChange };
constexpr FollowUp kFollowSignalAnyRedrawOnChange { false, kRuleNever, kRuleOnAnyOutcome, kRuleOnChange };
// A change makes an undo version, while a refusal is signalled without one.
constexpr FollowUp kFollowVersionedNoRedraw { false, kRuleOnChange, kRuleOnChangeOrRefusal, kRuleNever };

SignalBus* SettingsBus()
{
    return SignalBus::GetInstance();
}

// Takes signals without arguments, as BusSignal has no parameters; streamingModeChanged and
// streamingFPSChanged carry a value and are emitted directly by their setters.
void EmitBusSignal(BusSignal signal)
{
    (SettingsBus()->*signal)();
}

// The one shape of a setter's public function. While a file operation waits or a playblast holds the scene, the
// request comes back unapplied with NothingDone.
template <typename V, typename Worker>
V RunSettingSetter(const SetterFollowUp& followUp, const V& request, Worker&& worker, CommandStatus* outcome = nullptr)
{
    // Starts as NothingDone so that a caller reading outcome gets a defined answer even when the
    // worker does not run.
    CommandStatus status = status::NothingDone;
    // The third argument supplies the result when the worker may not run. The last one makes
    // Change store the worker's status here, where the callback, holding it by reference, reads
    // it; capturing it by value would freeze it at NothingDone.
    const V result = CommandRunner::Change(
        followUp.steps, std::forward<Worker>(worker), [&request] { return request; },
        [&followUp, &status] {
            if (followUp.signal != nullptr) {
                EmitBusSignal(followUp.signal);
            }
            // SetGhostsEndFrame signals on any outcome, so this test is what keeps an unchanged
            // end frame from starting a rebuild.
            if (followUp.ghostsUpdate && status == status::Changed) {
                CommandImpl::GetRenderer()->RequestGhostsUpdate();
            }
        },
        &status);
    if (outcome != nullptr) {
        *outcome = status;
    }
    return result;
}

// For the setters whose public function answers whether the value changed.
template <typename Worker> bool RunSettingToggle(const SetterFollowUp& followUp, bool request, Worker&& worker)
{
    CommandStatus status = status::NothingDone;
    // The worker's answer is dropped here; the status alone tells a change from a refusal or a
    // repeat.
    RunSettingSetter(followUp, request, std::forward<Worker>(worker), &status);
    // Hiding a visible grid answers true because the status is Changed, although the new value is
    // false.
    return status == status::Changed;
}

// Timeline.
SetterFollowUp TimelineFollowUp(BusSignal signal)
{
    // ghostsUpdate is left out and keeps its default false. A frame the worker refuses is
    // signalled as well, so that the timeline can show the stored number again.
    return { kFollowSignalOnChangeOrRefusal, signal };
}

// Solver settings.
SetterFollowUp SolverFollowUp(BusSignal signal)
{
    return { kFollowVersionedNoRedraw, signal };
}

// Display settings.
const SetterFollowUp kFollowBackground { kFollowSignalOnChangeOrRefusalRedrawOnChange,
    &SignalBus::sceneDisplaySettingsChanged };
// Background, visibility, sensitivity, size and ambient colour share one signal. It has no
// argument, so a listener cannot tell from it which setting changed.
const SetterFollowUp kFollowVisibility { pattern::OnChange, &SignalBus::sceneDisplaySettingsChanged };
const SetterFollowUp kFollowSensitivity { kFollowSignalOnChangeOrRefusal, &SignalBus::sceneDisplaySettingsChanged };
const SetterFollowUp kFollowSize { pattern::OnChangeOrAdjustment, &SignalBus::sceneDisplaySettingsChanged };
const SetterFollowUp kFollowAmbient { pattern::Versioned, &SignalBus::sceneDisplaySettingsChanged };

// Ghosts.
const SetterFollowUp kFollowGhostsFrame { kFollowSignalAnyRedrawOnChange, &SignalBus::ghostsSettingsChanged, true };
// The trailing true sets ghostsUpdate. Snapping differs from the frame follow-up above in its
// signal rule: a change or a refusal, not just any outcome.
const SetterFollowUp kFollowGhostsSnapping { kFollowSignalOnChangeOrRefusalRedrawOnChange,
    &SignalBus::ghostsSettingsChanged, true };
// Intensity and the colours leave ghostsUpdate at false, so changing them sends no rebuild request
// from here.
const SetterFollowUp kFollowGhostsIntensity { kFollowSignalOnChangeOrRefusalRedrawOnChange,
    &SignalBus::ghostsSettingsChanged };
const SetterFollowUp kFollowGhostsView { pattern::OnChange, &SignalBus::ghostsSettingsChanged, true };
const SetterFollowUp kFollowGhostsColor { pattern::OnChange, &SignalBus::ghostsSettingsChanged };

// FBX options.
const SetterFollowUp kFollowFbxBake { kFollowSignalOnChange, &SignalBus::sceneFbxExportBakeModeChanged };
const SetterFollowUp kFollowFbxRange { kFollowSignalOnChange, &SignalBus::sceneFbxExportFramesRangeModeChanged };
const SetterFollowUp kFollowFbxSilent { FollowUp {}, nullptr };

// Sketch settings.
SetterFollowUp SketchFollowUp(BusSignal signal)
{
    return { kFollowSignalOnChange, signal };
}

SetterFollowUp CheckedSketchFollowUp(BusSignal signal)
{
    // For the brush threshold and the sketch width: they signal a refused value too, where
    // SketchFollowUp signals a change alone.
    return { kFollowSignalOnChangeOrRefusal, signal };
}

// The worker is a plain function pointer, so it fits SceneImpl functions that take a bool and a
// status, and not a capturing lambda. Its answer is dropped because the sketch toggles return
// void.
void RunSketchToggle(bool (*worker)(bool, CommandStatus&), bool value, BusSignal signal)
{
    RunSettingSetter(
        SketchFollowUp(signal), value, [worker, value](CommandStatus& status) { return worker(value, status); });
}

// Solver modes: the value that needs OpenCL, the one that stands in for it, and the messages.
template <typename E> struct SolverModeSetting {
    // Name under which the mode is read from and written to the IK manager.
    const char* attribute;
    unsigned count; // accepted values are 0 .. count - 1
    // Asking for this value is what leads SetSolverMode to query OpenCL; other modes skip the
    // query.
    unsigned needsOpenCL;
    // Written without a further check, so it has to lie below count and must not be the value that
    // needs OpenCL.
    unsigned fallback;
    // Reported with solution when the mode is out of range.
    const char* error;
    const char* solution;
    // Reported with the message about missing OpenCL, in place of solution.
    const char* fallbackSolution;
    BusSignal signal;
};

// The numbers read: modes 0 to 2 are accepted, 2 needs OpenCL, and 1 is stored in its place where
// OpenCL is not available.
const SolverModeSetting<scene::NumIKMode> kFollowNumIKMode { "NumIKMode", 3, 2, 1, "NumIK mode is not valid",
    "Please use a valid NumIK mode", "Falling back to Multicore IK", &SignalBus::sceneNumIKModeChanged };
// Modes 0 and 1 are accepted; 1 needs OpenCL and turns into 0 without it.
const SolverModeSetting<scene::PFIKMode> kFollowPFIKMode { "PFIKMode", 2, 1, 0, "PFIK mode is not valid",
    "Please use a valid PFIK mode", "You Cannot use PFIK", &SignalBus::scenePFIKModeChanged };

void WarnSetting(const char* error, const char* solution)
{
    gLogger.Report(QString::fromUtf8(error), QString::fromUtf8(solution), Logger::Warning);
}

// The OpenCL context is set up, on first use, outside the scene mutex: it builds the solver's kernels, and
// the render thread must not wait for that.
template <typename E> int SetSolverMode(const SolverModeSetting<E>& setting, unsigned mode)
{
    {
        // First hold: refusals, a missing manager, a bad mode and a repeat all end here, so none
        // of them reaches the OpenCL setup.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
            // -1 lies outside the accepted modes, so callers can tell it from a stored value.
            return -1;
        }
        const std::string manager = SceneImpl::GetNumIKManager(SceneImpl::ManagerLookup::Report);
        if (manager.empty()) {
            return -1;
        }
        // mode is unsigned, so this single test also turns away a negative number converted by the
        // caller, such as -1.
        if (mode >= setting.count) {
            WarnSetting(setting.error, setting.solution);
            return -1;
        }
        // -1 is handed over as the default for an attribute that cannot be read. No mode that
        // passed the range check equals it, so the request then goes on to be written.
        const E stored = SettingSetter::Read(manager, setting.attribute, static_cast<E>(-1));
        if (static_cast<unsigned>(stored) == mode) {
            // A repeat answers with the mode but skips the write and the signal.
            return static_cast<int>(mode);
        }
    }
    unsigned written = mode;
    // The order of the two tests matters: with the comparison first, a mode that runs without
    // OpenCL does not touch NumIKOpenCL and so does not set it up. NumIK mode 2 without OpenCL
    // gives a warning and written = 1; where OpenCL is available, written stays 2.
    if (mode == setting.needsOpenCL && !numik::NumIKOpenCL::GetInstance()->IsInitialized()) {
        WarnSetting("Your Computer does not support OpenCL", setting.fallbackSolution);
        written = setting.fallback;
    }
    {
        // The mutex was free during the OpenCL query, so a file operation or a playblast may have
        // begun since. The permission asked above no longer counts and is asked again.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
            return -1;
        }
        // Looked up afresh, because the manager found in the first hold may be gone by now. Quiet,
        // as the first lookup has already had its chance to report.
        const std::string manager = SceneImpl::GetNumIKManager(SceneImpl::ManagerLookup::Quiet);
        if (manager.empty()
            || !SettingSetter::Write(manager, setting.attribute, static_cast<E>(static_cast<int>(written)))) {
            return -1;
        }
    }
    // Emitted outside the block, with the mutex released, so slots do not run under it.
    EmitBusSignal(setting.signal);
    // The stored mode, not the requested one: a caller that asked for NumIK mode 2 sees 1 after
    // the fallback.
    return static_cast<int>(written);
}

} // namespace

// Timeline.

double Scene::SetStartFrame(double frame)
{
    // The result is what the worker answers, so the caller should take the frame from here and not
    // assume that its request was stored.
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelineStartFrameChanged), frame,
        [frame](CommandStatus& status) { return SceneImpl::SetStartFrame(frame, status); });
}

double Scene::SetEndFrame(double frame)
{
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelineEndFrameChanged), frame,
        [frame](CommandStatus& status) { return SceneImpl::SetEndFrame(frame, status); });
}

double Scene::SetPlaybackStartFrame(double frame)
{
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelinePlaybackStartFrameChanged), frame,
        [frame](CommandStatus& status) { return SceneImpl::SetPlaybackStartFrame(frame, status); });
}

double Scene::SetPlaybackEndFrame(double frame)
{
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelinePlaybackEndFrameChanged), frame,
        [frame](CommandStatus& status) { return SceneImpl::SetPlaybackEndFrame(frame, status); });
}

double Scene::SetSnapping(double snapping)
{
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelineSnappingChanged), snapping,
        [snapping](CommandStatus& status) { return SceneImpl::SetSnapping(snapping, status); });
}

double Scene::SetFPS(double fps)
{
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelineFPSChanged), fps,
        [fps](CommandStatus& status) { return SceneImpl::SetFPS(fps, status); });
}

double Scene::SetPlaybackSpeedFactor(double factor)
{
    return RunSettingSetter(TimelineFollowUp(&SignalBus::timelinePlaybackSpeedFactorChanged), factor,
        [factor](CommandStatus& status) { return SceneImpl::SetPlaybackSpeedFactor(factor, status); });
}

// Solver settings.

int Scene::SetNumIKMaxIters(int iterations)
{
    return RunSettingSetter(SolverFollowUp(&SignalBus::sceneNumIKMaxItersChanged), iterations,
        [iterations](CommandStatus& status) { return SceneImpl::SetNumIKMaxIters(iterations, status); });
}

double Scene::SetNumIKMaxDamping(double damping)
{
    return RunSettingSetter(SolverFollowUp(&SignalBus::sceneNumIKMaxDampingChanged), damping,
        [damping](CommandStatus& status) { return SceneImpl::SetNumIKMaxDamping(damping, status); });
}

double Scene::SetNumIKRelTransTolerance(double tolerance)
{
    return RunSettingSetter(SolverFollowUp(&SignalBus::sceneNumIKRelTransToleranceChanged), tolerance,
        [tolerance](CommandStatus& status) { return SceneImpl::SetNumIKRelTransTolerance(tolerance, status); });
}

int Scene::SetPlayblastNumIKMaxIters(int iterations)
{
    return RunSettingSetter(SolverFollowUp(&SignalBus::scenePlayblastNumIKMaxItersChanged), iterations,
        [iterations](CommandStatus& status) { return SceneImpl::SetPlayblastNumIKMaxIters(iterations, status); });
}

double Scene::SetPlayblastNumIKMaxDamping(double damping)
{
    return RunSettingSetter(SolverFollowUp(&SignalBus::scenePlayblastNumIKMaxDampingChanged), damping,
        [damping](CommandStatus& status) { return SceneImpl::SetPlayblastNumIKMaxDamping(damping, status); });
}

double Scene::SetPlayblastNumIKRelTransTolerance(double tolerance)
{
    return RunSettingSetter(SolverFollowUp(&SignalBus::scenePlayblastNumIKRelTransToleranceChanged), tolerance,
        [tolerance](
            CommandStatus& status) { return SceneImpl::SetPlayblastNumIKRelTransTolerance(tolerance, status); });
}

int Scene::SetNumIKMode(unsigned mode)
{
    return SetSolverMode(kFollowNumIKMode, mode);
}

int Scene::SetPFIKMode(unsigned mode)
{
    return SetSolverMode(kFollowPFIKMode, mode);
}

// Works like SetSolverMode without the OpenCL step, so one hold of the mutex is enough. A refusal,
// a missing manager and a flag above 1 all answer 1; otherwise the flag comes back, written or
// not.
int Scene::SetPFIKGhostVis(unsigned flag)
{
    // Declared outside the block because it carries the outcome of the write past the release of
    // the mutex to the signal.
    bool changed = false;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
            return 1;
        }
        const std::string manager = SceneImpl::GetNumIKManager(SceneImpl::ManagerLookup::Report);
        if (manager.empty()) {
            return 1;
        }
        if (flag > 1U) {
            WarnSetting("PFIK Ghost Visualization mode is not valid", "Please use a valid PFIK Visualization mode");
            return 1;
        }
        const int value = static_cast<int>(flag);
        if (SettingSetter::Read(manager, "PFIKGhostVis", -1) != value) {
            changed = SettingSetter::Write(manager, "PFIKGhostVis", value);
        }
    }
    if (changed) {
        EmitBusSignal(&SignalBus::scenePFIKModeChanged);
    }
    return static_cast<int>(flag);
}

// Display settings.

scene::Color Scene::SetBackgroundUpColor(const scene::Color& color)
{
    // The true is a filler for the request: the worker's value is of no use here, because the
    // method hands back the caller's colour whatever the outcome.
    RunSettingSetter(kFollowBackground, true, [&color](CommandStatus& status) {
        SceneImpl::SetBackgroundUpColor(color, status);
        return true;
    });
    return color;
}

scene::Color Scene::SetBackgroundDownColor(const scene::Color& color)
{
    RunSettingSetter(kFollowBackground, true, [&color](CommandStatus& status) {
        SceneImpl::SetBackgroundDownColor(color, status);
        return true;
    });
    return color;
}

bool Scene::SetGridVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetGridVisibility(visible, status); });
}

bool Scene::SetGroundVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetGroundVisibility(visible, status); });
}

bool Scene::SetJointsVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetJointsVisibility(visible, status); });
}

bool Scene::SetMeshesVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetMeshesVisibility(visible, status); });
}

bool Scene::SetWireframeVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetWireframeVisibility(visible, status); });
}

bool Scene::SetShadowsVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetShadowsVisibility(visible, status); });
}

bool Scene::SetSkinWeightsVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetSkinWeightsVisibility(visible, status); });
}

bool Scene::SetEffectorsVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetEffectorsVisibility(visible, status); });
}

bool Scene::SetEffTripodsVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetEffTripodsVisibility(visible, status); });
}

bool Scene::SetLightsVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetLightsVisibility(visible, status); });
}

bool Scene::SetFlashlightVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetFlashlightVisibility(visible, status); });
}

bool Scene::SetTexturesVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetTexturesVisibility(visible, status); });
}

bool Scene::SetTrajectoryVisibility(bool visible)
{
    return RunSettingToggle(kFollowVisibility, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetTrajectoryVisibility(visible, status); });
}

double Scene::SetGizmosSensitivity(double sensitivity)
{
    return RunSettingSetter(kFollowSensitivity, sensitivity,
        [sensitivity](CommandStatus& status) { return SceneImpl::SetGizmosSensitivity(sensitivity, status); });
}

double Scene::SetGizmosSize(double size)
{
    return RunSettingSetter(
        kFollowSize, size, [size](CommandStatus& status) { return SceneImpl::SetGizmosSize(size, status); });
}

double Scene::SetJointsSize(double size)
{
    return RunSettingSetter(
        kFollowSize, size, [size](CommandStatus& status) { return SceneImpl::SetJointsSize(size, status); });
}

double Scene::SetSelectionFontSize(double size)
{
    return RunSettingSetter(
        kFollowSize, size, [size](CommandStatus& status) { return SceneImpl::SetSelectionFontSize(size, status); });
}

scene::Color Scene::SetAmbientColor(const scene::Color& color)
{
    RunSettingSetter(
        kFollowAmbient, color, [&color](CommandStatus& status) { return SceneImpl::SetAmbientColor(color, status); });
    return color;
}

// Ghosts.

double Scene::SetGhostsStartFrame(double frame)
{
    return RunSettingSetter(kFollowGhostsFrame, frame,
        [frame](CommandStatus& status) { return SceneImpl::SetGhostsStartFrame(frame, status); });
}

double Scene::SetGhostsEndFrame(double frame)
{
    return RunSettingSetter(kFollowGhostsFrame, frame,
        [frame](CommandStatus& status) { return SceneImpl::SetGhostsEndFrame(frame, status); });
}

double Scene::SetGhostsSnapping(double snapping)
{
    return RunSettingSetter(kFollowGhostsSnapping, snapping,
        [snapping](CommandStatus& status) { return SceneImpl::SetGhostsSnapping(snapping, status); });
}

double Scene::SetGhostsIntensity(double intensity)
{
    return RunSettingSetter(kFollowGhostsIntensity, intensity,
        [intensity](CommandStatus& status) { return SceneImpl::SetGhostsIntensity(intensity, status); });
}

scene::GhostsViewMode Scene::SetGhostsViewMode(scene::GhostsViewMode mode)
{
    return RunSettingSetter(
        kFollowGhostsView, mode, [mode](CommandStatus& status) { return SceneImpl::SetGhostsViewMode(mode, status); });
}

bool Scene::SetGhostsVisibility(bool visible)
{
    // Follows the view rule, so showing or hiding the ghosts also asks for a rebuild, as a new
    // view mode does.
    return RunSettingToggle(kFollowGhostsView, visible,
        [visible](CommandStatus& status) { return SceneImpl::SetGhostsVisibility(visible, status); });
}

scene::Color Scene::SetGhostsPrecedingStartColor(const scene::Color& color)
{
    // color is captured by reference, which holds because Change returns the worker's answer and
    // so must have finished with the lambda.
    return RunSettingSetter(kFollowGhostsColor, color,
        [&color](CommandStatus& status) { return SceneImpl::SetGhostsPrecedingStartColor(color, status); });
}

scene::Color Scene::SetGhostsPrecedingEndColor(const scene::Color& color)
{
    return RunSettingSetter(kFollowGhostsColor, color,
        [&color](CommandStatus& status) { return SceneImpl::SetGhostsPrecedingEndColor(color, status); });
}

scene::Color Scene::SetGhostsFollowingStartColor(const scene::Color& color)
{
    return RunSettingSetter(kFollowGhostsColor, color,
        [&color](CommandStatus& status) { return SceneImpl::SetGhostsFollowingStartColor(color, status); });
}

scene::Color Scene::SetGhostsFollowingEndColor(const scene::Color& color)
{
    return RunSettingSetter(kFollowGhostsColor, color,
        [&color](CommandStatus& status) { return SceneImpl::SetGhostsFollowingEndColor(color, status); });
}

// FBX options.

int Scene::SetFbxExportBakeMode(int mode)
{
    return RunSettingSetter(
        kFollowFbxBake, mode, [mode](CommandStatus& status) { return SceneImpl::SetFbxExportBakeMode(mode, status); });
}

int Scene::SetFbxExportFileFormat(int format)
{
    return RunSettingSetter(kFollowFbxBake, format,
        [format](CommandStatus& status) { return SceneImpl::SetFbxExportFileFormat(format, status); });
}

int Scene::SetFbxExportFramesRangeMode(int mode)
{
    return RunSettingSetter(kFollowFbxRange, mode,
        [mode](CommandStatus& status) { return SceneImpl::SetFbxExportFramesRangeMode(mode, status); });
}

int Scene::SetFbxFileVersion(int version)
{
    return RunSettingSetter(kFollowFbxSilent, version,
        [version](CommandStatus& status) { return SceneImpl::SetFbxFileVersion(version, status); });
}

bool Scene::SetFbxImportCameras(bool import)
{
    // Unlike the display toggles, this answers with the worker's value, so false can mean a
    // successful switch-off.
    return RunSettingSetter(kFollowFbxRange, import,
        [import](CommandStatus& status) { return SceneImpl::SetFbxImportCameras(import, status); });
}

bool Scene::SetFbxImportLights(bool import)
{
    return RunSettingSetter(kFollowFbxRange, import,
        [import](CommandStatus& status) { return SceneImpl::SetFbxImportLights(import, status); });
}

double Scene::SetFbxImportScaling(double scaling)
{
    return RunSettingSetter(kFollowFbxRange, scaling,
        [scaling](CommandStatus& status) { return SceneImpl::SetFbxImportScaling(scaling, status); });
}

// Streaming. The signals carry values, so these public functions emit them themselves.

unsigned Scene::SetStreamingMode(unsigned mode)
{
    // Outlives both lambdas: the worker puts the stored mode in it, and the signal lambda, which
    // gets no arguments, takes it from there. Starting it at the request gives it a defined value
    // if the worker does not run.
    unsigned stored = mode;
    return CommandRunner::Change(
        pattern::OnAnyOutcome,
        [mode, &stored](CommandStatus& status) { return stored = SceneImpl::SetStreamingMode(mode, status); },
        [mode] { return mode; },
        [&stored] { emit SettingsBus()->streamingModeChanged(static_cast<scene::StreamingMode>(stored)); });
}

bool Scene::ResendStreamingMode()
{
    // The return type is spelled out because the two returns, nullopt and a mode, have different
    // types and would not deduce.
    const std::optional<scene::StreamingMode> mode = CommandRunner::Query([]() -> std::optional<scene::StreamingMode> {
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).Refused()) {
            return std::nullopt;
        }
        return SceneImpl::GetStreamingMode();
    });
    // Sent though nothing changed: this repeats the current mode to the listeners. A refused look
    // leaves the optional empty, which gives no signal and the answer false.
    if (mode) {
        emit SettingsBus()->streamingModeChanged(*mode);
    }
    return mode.has_value();
}

unsigned Scene::SetStreamingFPS(unsigned fps)
{
    unsigned stored = fps;
    return CommandRunner::Change(
        kFollowSignalOnChangeOrRefusalRedrawOnChange,
        [fps, &stored](CommandStatus& status) { return stored = SceneImpl::SetStreamingFPS(fps, status); },
        [fps] { return fps; }, [&stored] { emit SettingsBus()->streamingFPSChanged(static_cast<int>(stored)); });
}

unsigned Scene::SetStreamingJointOrientMode(unsigned mode)
{
    return RunSettingSetter(SetterFollowUp { kFollowSignalOnChange, &SignalBus::streamingJointOrientModeChanged }, mode,
        [mode](CommandStatus& status) { return SceneImpl::SetStreamingJointOrientMode(mode, status); });
}

unsigned Scene::SetStreamingJointSpace(unsigned space)
{
    return RunSettingSetter(SetterFollowUp { FollowUp {}, nullptr }, space,
        [space](CommandStatus& status) { return SceneImpl::SetStreamingJointSpace(space, status); });
}

namespace {

// The mode is read before the mutex is released, so the server applies it with the new inactivity rule.
bool SetStreamingInactivity(bool (*worker)(bool, CommandStatus&), bool inactive)
{
    scene::StreamingMode mode = scene::StreamingMode::Deactivated;
    return CommandRunner::Change(
        kFollowSignalOnChange,
        [worker, inactive, &mode](CommandStatus& status) {
            // The flag is what the setter returns; the mode travels to the signal through the
            // captured variable.
            const bool stored = worker(inactive, status);
            mode = SceneImpl::GetStreamingMode();
            return stored;
        },
        [inactive] { return inactive; }, [&mode] { emit SettingsBus()->streamingModeChanged(mode); });
}

} // namespace

bool Scene::SetStreamInactive(bool inactive)
{
    return SetStreamingInactivity(&SceneImpl::SetStreamInactive, inactive);
}

bool Scene::SetSendInactive(bool inactive)
{
    return SetStreamingInactivity(&SceneImpl::SetSendInactive, inactive);
}

// Sketch settings.

void Scene::ToggleAutoBranch(bool checked)
{
    RunSketchToggle(&SceneImpl::ToggleAutoBranch, checked, &SignalBus::sketchSettingAutoBranchChanged);
}

void Scene::ToggleCameraNormal(bool checked)
{
    RunSketchToggle(&SceneImpl::ToggleCameraNormal, checked, &SignalBus::sketchSettingCameraNormalChanged);
}

void Scene::ToggleRenormalization(bool checked)
{
    RunSketchToggle(&SceneImpl::ToggleRenormalization, checked, &SignalBus::sketchSettingRenormalizeChanged);
}

void Scene::ToggleTwist(bool checked)
{
    RunSketchToggle(&SceneImpl::ToggleTwist, checked, &SignalBus::sketchSettingTwistChanged);
}

void Scene::ToggleWindow(bool checked)
{
    RunSketchToggle(&SceneImpl::ToggleWindow, checked, &SignalBus::sketchSettingWindowChanged);
}

void Scene::VerboseSketch(bool enable)
{
    RunSketchToggle(&SceneImpl::VerboseSketch, enable, &SignalBus::sketchSettingVerboseChanged);
}

void Scene::VisualizeSketch(bool enable)
{
    RunSketchToggle(&SceneImpl::VisualizeSketch, enable, &SignalBus::sketchSettingVisualChanged);
}

void Scene::SetSketchColor(const scene::Color& color)
{
    RunSettingSetter(SketchFollowUp(&SignalBus::sketchSettingSketchColorChanged), color,
        [&color](CommandStatus& status) { return SceneImpl::SetSketchColor(color, status); });
}

void Scene::SetSketchSketchingMode(scene::SketchingMode mode)
{
    RunSettingSetter(SketchFollowUp(&SignalBus::sketchSettingSketchingModeChanged), mode,
        [mode](CommandStatus& status) { return SceneImpl::SetSketchSketchingMode(mode, status); });
}

void Scene::SetSketchTrackingMode(scene::TrackingMode mode)
{
    // One hold of the mutex for the whole cascade; its signals follow in the order of the writes.
    std::vector<BusSignal> pending;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The equality test does more than save work: entering mode 1 a second time would save the
        // auto-branch flag that is already off, and the value to restore would be lost.
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Change).Refused() || SceneImpl::GetSketchTrackingMode() == mode) {
            return;
        }
        // Workers are called directly, with the mutex already held, and their signals are queued;
        // a null signal or an unchanged value queues nothing.
        auto step = [&pending](bool (*worker)(bool, CommandStatus&), bool value, BusSignal signal) {
            CommandStatus status = status::NothingDone;
            worker(value, status);
            if (signal != nullptr && status == status::Changed) {
                pending.push_back(signal);
            }
        };
        const int value = static_cast<int>(mode);
        // Modes 0 and 2 turn renormalization on and bring back the auto-branch flag saved earlier;
        // mode 1 turns both off. Any other value goes straight to the write below.
        if (value == 0 || value == 2) {
            step(&SceneImpl::ToggleRenormalization, true, &SignalBus::sketchSettingRenormalizeChanged);
            step(&SceneImpl::ToggleAutoBranch, SceneImpl::GetSketchPrevAutoBranch(),
                &SignalBus::sketchSettingAutoBranchChanged);
        } else if (value == 1) {
            step(&SceneImpl::ToggleRenormalization, false, &SignalBus::sketchSettingRenormalizeChanged);
            // Saved before the next step clears the flag. With auto-branch on, mode 1 saves true
            // and then writes false; a later switch to mode 0 or 2 restores true. The other order
            // would save false each time.
            step(&SceneImpl::SetSketchPrevAutoBranch, SceneImpl::GetSketchAutoBranch(), nullptr);
            step(&SceneImpl::ToggleAutoBranch, false, &SignalBus::sketchSettingAutoBranchChanged);
        }
        // Written last, so its signal comes after those of the flags that follow from it.
        if (SettingSetter::Write(SceneImpl::GetDefaultSketchSettings(), "TrackingMode", mode)) {
            pending.push_back(&SignalBus::sketchSettingTrackingModeChanged);
        }
    }
    // The mutex is free again, and a listener that reacts to the first signal already finds the
    // whole cascade written.
    for (BusSignal signal : pending) {
        EmitBusSignal(signal);
    }
}

void Scene::SetSketchPrevAutoBranch(bool autoBranch)
{
    // Stored without a signal: this is the value that SetSketchTrackingMode brings back on a
    // switch to mode 0 or 2.
    RunSettingSetter(SetterFollowUp { FollowUp {}, nullptr }, autoBranch,
        [autoBranch](CommandStatus& status) { return SceneImpl::SetSketchPrevAutoBranch(autoBranch, status); });
}

int Scene::SetBrushThreshold(int threshold)
{
    return RunSettingSetter(CheckedSketchFollowUp(&SignalBus::sketchSettingBrushThresholdChanged), threshold,
        [threshold](CommandStatus& status) { return SceneImpl::SetBrushThreshold(threshold, status); });
}

double Scene::SetSketchWidth(double width)
{
    return RunSettingSetter(CheckedSketchFollowUp(&SignalBus::sketchSettingSketchWidthChanged), width,
        [width](CommandStatus& status) { return SceneImpl::SetSketchWidth(width, status); });
}

} // namespace velk::command
