/*
 * Ties an operation's listing and its at-work flag to the lifetimes of objects. Construction lists
 * it and destruction takes it off; Pump clears the flag and Step sets it while they live, through
 * SetAtWork, whose lock also covers Ask's reading of it.
 */
#include "scenegraph/LongOperation.h"

namespace velk::scenegraph {

LongOperation::LongOperation(LongOperations& operations, Kind kind, Pace pace, Cancel cancel)
    : m_Operations(operations)
    , m_Kind(kind)
    , m_Owner(std::this_thread::get_id())
    , m_AtWork(pace == Pace::Continuous)
    , m_Cancel(cancel)
{
    m_Operations.Open(*this);
}

LongOperation::~LongOperation()
{
    m_Operations.Close(*this);
}

LongOperation::Pump::Pump(LongOperation& operation)
    : m_Operation(operation)
{
    m_Operation.m_Operations.SetAtWork(m_Operation, false);
}

LongOperation::Pump::~Pump()
{
    m_Operation.m_Operations.SetAtWork(m_Operation, true);
}

LongOperation::Step::Step(LongOperation& operation)
    : m_Operation(operation)
{
    m_Operation.m_Operations.SetAtWork(m_Operation, true);
}

LongOperation::Step::~Step()
{
    m_Operation.m_Operations.SetAtWork(m_Operation, false);
}

} // namespace velk::scenegraph
