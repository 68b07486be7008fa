#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// Sits at the mean position of the world transforms connected to its NodeWT array input:
// WorldTransform = translation to the mean × ParentTransform.
class SGBarycenter : public SGBaseNode {
public:
    explicit SGBarycenter(const std::string& name);
    ~SGBarycenter() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

private:
    std::string m_Name;
};

} // namespace velk::scenegraph
