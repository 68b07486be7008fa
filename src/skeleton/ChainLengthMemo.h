#pragma once

#include <unordered_map>

namespace velk::scene {
class BaseNode;
} // namespace velk::scene

namespace velk::skeleton {

class Joint;

// While one lives, chain lengths asked for on its thread are worked out once per chain and kept: asking every
// joint of a chain of n joints then costs n steps in all instead of n² / 2. Whoever holds one makes sure the
// hierarchy of the joints asked about does not change and none of them is destroyed while it lives (an import
// that wraps a finished tree). One made while another lives on the same thread leaves the first in charge.
class ChainLengthMemo {
public:
    ChainLengthMemo();
    ~ChainLengthMemo();
    ChainLengthMemo(const ChainLengthMemo&) = delete;
    ChainLengthMemo& operator=(const ChainLengthMemo&) = delete;

    // The memo in charge on this thread, or null.
    static ChainLengthMemo* Active();

    // Joint::GetChainLengthToBranch of `joint`, from the lengths already known above it.
    unsigned int ChainLengthToBranch(const Joint& joint);

private:
    bool m_InCharge;
    std::unordered_map<const scene::BaseNode*, unsigned int> m_Lengths;
};

} // namespace velk::skeleton
