#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>
#include <vector>

namespace velk::scenegraph {

// An ordered list of pose-node uuids with a current index. The index wraps around the list in both
// directions and is written back once wrapped, so stepping past either end loops.
class SGPosesSequence : public SGBaseNode {
public:
    explicit SGPosesSequence(const std::string& name);
    ~SGPosesSequence() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    // The index brought into [0, count) for a non-empty list; unchanged when the list is empty.
    static int WrapIndex(int index, int count);

private:
    std::string m_Name;
    std::vector<std::string> m_Poses;
    int m_CurrentIndex = 0;
};

} // namespace velk::scenegraph
