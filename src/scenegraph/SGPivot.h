#pragma once

#include "scenegraph/SGTransform.h"

#include <string>

namespace velk::scenegraph {

// A transform that keeps the name it was built with: the heel, ball and toe pivots of a smart foot.
class SGPivot : public SGTransform {
public:
    explicit SGPivot(const std::string& name);
    ~SGPivot() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

private:
    std::string m_Name;
};

} // namespace velk::scenegraph
