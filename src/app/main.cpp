/*
 * Hands the process arguments to velk::app::Main and returns its status.
 */
#include "app/Shell.h"

int main(int argc, char** argv)
{
    return velk::app::Main(argc, argv);
}
