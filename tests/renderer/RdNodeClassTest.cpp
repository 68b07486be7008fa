/*
 * Table-driven check of the code SetType stores in m_ClassCode for a node type: 99 and several
 * named types give 0, and four types leave the earlier code standing.
 */
#include "renderer/RdNodeClass.h"
#include "scene/NodeType.h"

#include <gtest/gtest.h>

namespace {

using namespace velk::scene::NodeTypes;

TEST(RdNodeClass, TheNodeTypeGivesTheRenderClassCode)
{
    const struct {
        int nodeType;
        int code; // -1: the code set before stays
    } cases[] = { { Light, 1 }, { Line, 2 }, { Plane, 3 }, { NumIKEffector, 4 }, { NumIKManager, 5 }, { Annotation, 6 },
        { SelectionGroup, 7 }, { Polyline, 8 }, { Trail, 8 }, { Joint, 9 }, { TAnimCurve, 12 }, { Trajectory, 12 },
        { RAnimCurve, 13 }, { ExpMapAnimCurve, 14 }, { StaticTrajectory, 15 }, { SmartFoot, 16 }, { Mesh, -1 },
        { Camera, -1 }, { Stroke, -1 }, { PosesSequence, -1 }, { Time, 0 }, { AnimLayer, 0 }, { Pivot, 0 }, { 99, 0 } };
    for (const auto& c : cases) {
        velk::renderer::RdNodeClass object;
        // 42 appears in no row, so a -1 row passes only when SetType leaves the field untouched;
        // starting from 0 would hide a wrongly written 0.
        object.m_ClassCode = 42;
        object.SetType(c.nodeType);
        EXPECT_EQ(object.m_ClassCode, c.code < 0 ? 42 : c.code) << "node type " << c.nodeType;
    }
}

} // namespace
