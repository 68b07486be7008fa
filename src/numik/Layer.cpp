#include "numik/Layer.h"

namespace velk::numik {

Layer::Layer(int level, int rows, int columns, double reach)
    : m_Level(level)
    , m_Jacobian(static_cast<unsigned>(rows), columns)
    , m_Task(static_cast<unsigned>(rows), 1)
    , m_ProjectedJacobian(static_cast<unsigned>(rows), columns)
    , m_PseudoInverse(static_cast<unsigned>(columns), rows)
    , m_Projector(static_cast<unsigned>(columns), columns)
    , m_ResidualTask(static_cast<unsigned>(rows), 1)
    , m_Reach(reach)
{
}

} // namespace velk::numik
