// Writes the generated take of the given frame count to the given path; run by the build.

#include "../bvh/CmuTake.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int frames = std::atoi(argv[2]);
    if (frames <= 0)
        return 2;
    return velk::bench::WriteCmuTake(argv[1], frames).empty() ? 1 : 0;
}
