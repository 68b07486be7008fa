// Imports the take named on the command line with Assimp's BVH importer, as the first thing a fresh process does.

#include "ColdImport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], 0);
    const bool imported = scene && scene->mNumAnimations == 1 && scene->mAnimations[0]->mNumChannels > 0;
    return velk::bench::ReportColdImport(imported);
}
