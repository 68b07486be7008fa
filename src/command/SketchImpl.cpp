#include "command/SketchImpl.h"

namespace velk::command {

void SketchImpl::ClearSketch() { }

} // namespace velk::command
