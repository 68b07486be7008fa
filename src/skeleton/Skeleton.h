#pragma once

#include <string>
#include <vector>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::skeleton {

class Joint;

// A named set of joints under a common root transform; it owns the joints and the root.
class Skeleton {
public:
    explicit Skeleton(const std::string& name);
    virtual ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const std::string& GetName() const { return m_Name; }
    scene::Transform* GetRoot() const { return m_Root; }
    const std::vector<Joint*>& GetJoints() const { return m_Joints; }

    // Called by a joint constructed with this skeleton: the first joint goes under the root.
    void RegisterJoint(Joint* joint);

private:
    std::string m_Name;
    scene::Transform* m_Root;
    std::vector<Joint*> m_Joints;
};

} // namespace velk::skeleton
