#pragma once

#include "command/CheckedMutex.h"
#include "command/CommandStatus.h"
#include "command/SceneImpl.h"

#include <functional>
#include <mutex>
#include <utility>

namespace velk::command {

enum class VersionRule { Never, OnChange, Always };
enum class RedrawRule { Never, OnChange, Always };

// What a public function does once its worker has run, each step outside the scene mutex and in this order:
// the reference-pose refresh, the undo version, the signals, the redraw request.
struct FollowUp {
    // For commands that move the current frame or load a scene: on Changed, capture the pose again when the
    // reference-pose mode is Auto.
    bool refreshRefPose = false;
    VersionRule version = VersionRule::Never;
    SignalRule signal = SignalRule::Never;
    RedrawRule redraw = RedrawRule::Never;
};

// The one shape of a public command: preset the status, lock, run the worker, unlock, follow up.
class CommandRunner {
public:
    // A changing command. While a file operation waits in ReportProgress the worker does not run: the
    // neutral value (a query, run under the lock) comes back with NothingDone.
    template <typename Worker, typename Neutral>
    static auto Change(const FollowUp& followUp, Worker&& worker, Neutral&& neutral,
        const std::function<void()>& emitSignals, CommandStatus* outcome = nullptr)
    {
        CommandStatus status = status::NothingDone;
        auto result = [&] {
            std::lock_guard<CheckedMutex> lock(gSceneMutex);
            return SceneImpl::StandBackForFileOperation() ? neutral() : worker(status);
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
