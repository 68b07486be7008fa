#pragma once

#include "command/CheckedMutex.h"
#include "command/CommandStatus.h"
#include "command/SceneImpl.h"

#include <functional>
#include <mutex>
#include <utility>

namespace velk::command {

// What a public function does once its worker has run, each step outside the scene mutex and in this order:
// the reference-pose refresh, the undo version, the signals, the redraw request. The version and the redraw
// follow the same rules as the signals.
struct FollowUp {
    // For commands that move the current frame or load a scene: on Changed, capture the pose again when the
    // reference-pose mode is Auto.
    bool refreshRefPose = false;
    SignalRule version = SignalRule::Never;
    SignalRule signal = SignalRule::Never;
    SignalRule redraw = SignalRule::Never;
};

// The reaction patterns that the commands name; a command whose steps differ builds its own FollowUp.
namespace pattern {
// Redraw on change, for the commands that redraw.
constexpr FollowUp OnChange { false, SignalRule::Never, SignalRule::OnChange, SignalRule::OnChange };
constexpr FollowUp OnChangeOrAdjustment { false, SignalRule::Never, SignalRule::OnChangeOrAdjustment,
    SignalRule::OnChangeOrAdjustment };
constexpr FollowUp OnAnyOutcome { false, SignalRule::Never, SignalRule::OnAnyOutcome, SignalRule::OnChange };
constexpr FollowUp Always { false, SignalRule::Never, SignalRule::Always, SignalRule::Never };
constexpr FollowUp Versioned { false, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment,
    SignalRule::OnChangeOrAdjustment };
constexpr FollowUp UndoStep { false, SignalRule::Never, SignalRule::OnChange, SignalRule::OnChange };
// The current-frame commands: no redraw, the attribute write marks the graph changed.
constexpr FollowUp CurrentFrame { true, SignalRule::Never, SignalRule::CurrentFrame, SignalRule::Never };
// A drag step: the manipulation signal every time, and a frame when it moved something, since nothing else
// repaints the view while the mouse drags.
constexpr FollowUp DragStep { false, SignalRule::Never, SignalRule::Always, SignalRule::OnChange };
} // namespace pattern

// The one shape of a public command: preset the status, lock, run the worker, unlock, follow up.
class CommandRunner {
public:
    // A changing command. While a file operation waits in ReportProgress or a playblast holds the scene, the
    // worker does not run: the neutral value (a query, run under the lock) comes back with NothingDone.
    template <typename Worker, typename Neutral>
    static auto Change(const FollowUp& followUp, Worker&& worker, Neutral&& neutral,
        const std::function<void()>& emitSignals, CommandStatus* outcome = nullptr)
    {
        CommandStatus status = status::NothingDone;
        auto result = [&] {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            return SceneImpl::StandBack() ? neutral() : worker(status);
        }();
        if (outcome != nullptr) {
            *outcome = status;
        }
        Finish(followUp, status, emitSignals);
        return result;
    }

    // A query: the worker's result under the lock, nothing else.
    template <typename Worker> static auto Query(Worker&& worker)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return worker();
    }

    // The follow-up steps for `status`; the caller must not hold the scene mutex.
    static void Finish(const FollowUp& followUp, CommandStatus status, const std::function<void()>& emitSignals);
};

} // namespace velk::command
