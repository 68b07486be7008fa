#pragma once

namespace velk::command {

// What a changing worker did, written into the out-value its public function passes; the public function
// presets it to NothingDone and decides from it which follow-up steps and signals run.
using CommandStatus = int;

namespace status {
constexpr CommandStatus Changed = 0; // at least one attribute written and recorded
constexpr CommandStatus Unchanged = 1; // the requested value was already stored
constexpr CommandStatus Rejected = 2; // invalid input, reported, nothing written (or clamped where a command says)
constexpr CommandStatus ClampedChanged = 3; // an up-influence step clamped its value and still moved it
constexpr CommandStatus NothingDone = 4; // preset value; the worker returned early
} // namespace status

// When a public function emits its signals. Each command names one rule.
enum class SignalRule {
    Never,
    OnChange, // Changed
    OnChangeOrAdjustment, // Changed, Rejected or ClampedChanged: the interface reads the stored value again
    OnAnyOutcome, // every decided outcome, not NothingDone
    CurrentFrame, // Changed (after the reference-pose step) or Rejected
    Always,
};

bool ShouldEmit(SignalRule rule, CommandStatus status);

} // namespace velk::command
