// Imports the take named on the command line with our loader, as the first thing a fresh process does.

#include "ColdImport.h"

#include "motionedit/Animation.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    velk::motionedit::Animation animation;
    const bool imported = animation.Load(argv[1]) && animation.GetNbFrames() > 0;
    return velk::bench::ReportColdImport(imported);
}
