#pragma once

#include "command/CheckedMutex.h"
#include "command/CommandStatus.h"
#include "command/SceneImpl.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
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

// The lock of a public function that changes the scene under a lock of its own making: it takes the scene mutex
// and asks the one check (SceneImpl::Ask). While Refused(), the function changes nothing and follows up with
// nothing.
class SceneChangeLock {
public:
    explicit SceneChangeLock(SceneImpl::Gate::Request request = SceneImpl::Gate::Purpose::Change)
        : m_Lock(gSceneMutex)
        , m_Verdict(SceneImpl::Ask(request))
    {
    }

    bool Refused() const { return m_Verdict.Refused(); }

private:
    std::unique_lock<CheckedMutex> m_Lock;
    SceneImpl::Gate::Verdict m_Verdict;
};

// The one shape of a public command: preset the status, lock, run the worker, unlock, follow up.
class CommandRunner {
public:
    // A changing command. While the one check refuses it (SceneImpl::Ask), the worker does not run: the neutral
    // value (a query, run under the lock) comes back with NothingDone, and no undo version follows.
    template <typename Worker, typename Neutral>
    static auto Change(const FollowUp& followUp, Worker&& worker, Neutral&& neutral,
        const std::function<void()>& emitSignals, CommandStatus* outcome = nullptr)
    {
        return Run(SceneImpl::Gate::Purpose::Change, followUp, std::forward<Worker>(worker),
            std::forward<Neutral>(neutral), emitSignals, outcome);
    }

    // A command that starts a long operation (save, open, merge, import, export): as Change, asked as such, so
    // that it also waits for an open node drag.
    template <typename Worker, typename Neutral>
    static auto Operation(const FollowUp& followUp, Worker&& worker, Neutral&& neutral,
        const std::function<void()>& emitSignals, CommandStatus* outcome = nullptr)
    {
        return Run(SceneImpl::Gate::Purpose::StartOperation, followUp, std::forward<Worker>(worker),
            std::forward<Neutral>(neutral), emitSignals, outcome);
    }

    // A change whose public function follows up by itself: the worker's result under the lock, or nothing when
    // the one check refused it (SceneImpl::Ask).
    template <typename Worker>
    static auto ChangeUnderLock(Worker&& worker, SceneImpl::Gate::Request request = SceneImpl::Gate::Purpose::Change)
        -> std::optional<decltype(worker())>
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        if (SceneImpl::Ask(request).Refused()) {
            return std::nullopt;
        }
        return worker();
    }

    // The one check alone, under the lock, for a caller that runs its request itself.
    static SceneImpl::Gate::Verdict Ask(SceneImpl::Gate::Request request, std::string* reason = nullptr)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return SceneImpl::Ask(request, reason);
    }

    // A query: the worker's result under the lock, nothing else.
    template <typename Worker> static auto Query(Worker&& worker)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return worker();
    }

    // A query of a node, or of its attribute of that name, that may read what the frame's solve sets (a joint's
    // rotation, a world transform): the frame solved first as the view's next update would solve it, so that the
    // answer is the pose the user sees whether or not the view has drawn since the frame changed or the edit was
    // made. A query of anything no solve moves solves nothing.
    template <typename Worker>
    static auto PoseQuery(const std::string& uuid, const std::string& attributeName, Worker&& worker)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::SolveFramePoseFor(uuid, attributeName);
        return worker();
    }

    // The follow-up steps for `status`; the caller must not hold the scene mutex.
    static void Finish(const FollowUp& followUp, CommandStatus status, const std::function<void()>& emitSignals);

private:
    template <typename Worker, typename Neutral>
    static auto Run(SceneImpl::Gate::Request request, const FollowUp& followUp, Worker&& worker, Neutral&& neutral,
        const std::function<void()>& emitSignals, CommandStatus* outcome)
    {
        CommandStatus status = status::NothingDone;
        bool stoodBack = false;
        auto result = [&] {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            stoodBack = SceneImpl::Ask(request).Refused();
            return stoodBack ? neutral() : worker(status);
        }();
        if (outcome != nullptr) {
            *outcome = status;
        }
        FollowUp steps = followUp;
        if (stoodBack) {
            // Nothing ran, so nothing is committed: a version now would take in the suspended operation's records.
            steps.version = SignalRule::Never;
        }
        Finish(steps, status, emitSignals);
        return result;
    }
};

} // namespace velk::command
