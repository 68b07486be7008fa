/*
 * Gives motion capture tests their input: two small well-formed texts, one BVH and one HTR, a
 * helper that turns such a text into a variant, and one that puts a text on disk and returns the
 * path.
 */
#pragma once

#include "support/TestEnvironment.h"

#include <fstream>
#include <string>

namespace velk::test {

inline std::string WriteTextFile(const std::string& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir + "/" + name;
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the caller gets the path. Binary mode keeps the line ends as they are in the text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A root with positions then Z, X, Y rotations, two joints with end sites, two frames of 12 values.
inline const char* const kStandardBVH = R"(HIERARCHY
ROOT Hips
{
  OFFSET 0.0 0.0 0.0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT Chest
  {
    OFFSET 0 10 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    End Site
    {
      OFFSET 0 5 0
    }
  }
  JOINT Leg
  {
    OFFSET 5 -10 0.5
    CHANNELS 3 Xrotation Yrotation Zrotation
    End Site
    {
      OFFSET 0 -5 0
    }
  }
}
MOTION
Frames: 2
Frame Time: 0.0333333
1 2 3 10 20 30 40 50 60 70 80 90
4 5 6 11 21 31 41 51 61 71 81 91
)";

// Two segments in centimetres and degrees, two frames each.
inline const char* const kStandardHTR = R"(# exported for the tests
[Header]
FileType htr
DataType HTRS
FileVersion 1
NumSegments 2
NumFrames 2
DataFrameRate 30
EulerRotationOrder ZYX
CalibrationUnits cm
RotationUnits Degrees
GlobalAxisofGravity Y
BoneLengthAxis Y
ScaleFactor 1.5
[SegmentNames&Hierarchy]
Hips GLOBAL
Chest Hips
[BasePosition]
Hips 0 0 0 0 0 0 10
Chest 0 10 0 0 0 0 5
# frames
[Hips]
1 0 0 0 0 0 0 1
2 1 1 1 1 1 1 1
[Chest]
1 0 0 0 0 0 0 1
2 2 2 2 2 2 2 1
[EndOfFile]
)";

inline std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // Changes the first match only: replacing "CHANNELS 3" in the BVH text alters Chest and leaves
    // Leg alone.
    const std::string::size_type at = text.find(from);
    // A text that does not contain `from` comes back unchanged.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace velk::test
