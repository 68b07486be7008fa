#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::skeleton {
class Skeleton;
class Joint;
} // namespace velk::skeleton

struct BVHData;
struct BVHJoint;

namespace velk::motionedit {

// A motion-capture file turned into a skeleton and, per joint, one position and/or one rotation per frame.
// Made for one import: loaded once, read, its skeleton taken, then deleted.
class Animation {
public:
    Animation();
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Chooses the format by the text after the last "." (case-sensitive "bvh" or "htr"); any other
    // suffix fails without opening the file.
    bool Load(const std::string& path);
    bool LoadBVH(const std::string& path);
    // HTR files are parsed and their header read, but they carry no skeleton the program can import yet,
    // so the load reports that and fails.
    bool LoadHTR(const std::string& path);

    // Hands the skeleton over to the caller; the animation no longer holds it. The tracks keep pointing at
    // its joints.
    std::unique_ptr<skeleton::Skeleton> TakeSkeleton();
    skeleton::Skeleton* GetSkeleton() const { return m_Skeleton.get(); }

    // Rounded frames per second; 0 before a load.
    std::int64_t GetFPS() const;
    bool GetRotations(const scene::Transform* joint, std::vector<maths::Quaternion>& rotations) const;
    bool GetPositions(const scene::Transform* joint, std::vector<maths::Real3>& positions) const;

    // What the last load accepted but the user should hear of, each a level-2 (Warning) report for the
    // importer to pass on.
    const std::vector<std::string>& GetWarnings() const { return m_Warnings; }
    // Why the last load failed, a sentence for the user without its full stop; empty when it did not fail or
    // when only the parser's own trace knows why.
    const std::string& GetLoadProblem() const { return m_LoadProblem; }

    std::uint32_t GetNbFrames() const { return m_NbFrames; }
    std::uint32_t GetNbChannels() const { return m_NbChannels; }
    // Joints with rotation channels, and with position channels: each such track becomes a curve of
    // GetNbFrames() keys.
    std::size_t GetNbRotationTracks() const { return m_RotationTracks.size(); }
    std::size_t GetNbPositionTracks() const { return m_PositionTracks.size(); }
    double GetFrameTime() const { return m_FrameTime; }
    double GetLengthScale() const { return m_LengthScale; }
    const std::string& GetLengthUnit() const { return m_LengthUnit; }
    double GetAngleScale() const { return m_AngleScale; }
    const std::string& GetAngleUnit() const { return m_AngleUnit; }

private:
    class BVHTrackFiller;

    // Where one joint's values are in a frame of the file and where its tracks start in the stores.
    struct TrackColumns {
        int rotation[3] = { -1, -1, -1 }; // X, Y, Z
        int position[3] = { -1, -1, -1 };
        maths::Real3::RotationOrder order = maths::Real3::XYZ;
        std::size_t rotationStart = 0;
        std::size_t positionStart = 0;
        bool hasRotation = false;
        bool hasPosition = false;
    };

    bool CheckBVH(const BVHData& data);
    // Keeps `problem` for GetLoadProblem and traces it; returns false, for the failing load to return.
    bool Refuse(std::string problem);
    // The skeleton and room for every track of `frames` frames, from a record whose hierarchy CheckBVH accepts.
    void BuildBVHSkeleton(const BVHData& data, std::uint32_t frames);
    void BuildBVHJoint(const BVHJoint& source, skeleton::Joint* parent);
    // Frames first to first + count - 1 of every track, from `count` rows of m_NbChannels values.
    void FillBVHFrames(std::size_t first, std::size_t count, const double* values);
    void DropTake();

    std::unique_ptr<skeleton::Skeleton> m_Skeleton;
    // Every track is a run of m_NbFrames entries in one of two stores sized once per load: a take then costs
    // two blocks of memory, which the allocator keeps for the next import instead of a block per joint.
    std::vector<TrackColumns> m_Columns;
    // Plain triples and quadruples: the stores are written once per frame and never need a constructor pass.
    struct StoredPosition {
        double x, y, z;
    };
    struct StoredRotation {
        double x, y, z, w;
    };
    std::map<const scene::Transform*, std::size_t> m_PositionTracks; // start in m_PositionStore
    std::map<const scene::Transform*, std::size_t> m_RotationTracks; // start in m_RotationStore
    std::unique_ptr<StoredPosition[]> m_PositionStore;
    std::unique_ptr<StoredRotation[]> m_RotationStore;
    std::uint32_t m_NbFrames = 0;
    std::uint32_t m_NbChannels = 0;
    double m_LengthScale = 1.0;
    std::string m_LengthUnit = "m";
    double m_AngleScale = 1.0;
    std::string m_AngleUnit = "Radians";
    double m_FrameTime = 0.0;
    std::vector<std::string> m_Warnings;
    std::string m_LoadProblem;
};

} // namespace velk::motionedit
