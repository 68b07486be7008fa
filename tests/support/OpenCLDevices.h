#pragma once

#include "numik/NumIKOpenCL.h"

#include <cstdlib>
#include <string>

namespace velk::test {

// The solver's OpenCL context made again on first use, from a CPU device too (the test machines have no GPU).
inline void AllowOpenCLOnTheCpu()
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
}

// Puts back what AllowOpenCLOnTheCpu changed.
inline void ForgetOpenCLOnTheCpu()
{
    numik::NumIKOpenCL::Release();
    unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
}

// Inside a death test's child only: the ICD loader reads its vendor list once per process, so no other process
// could lose its platforms. The next use of the solver's context finds no platform at all.
inline void HideOpenCLPlatforms(const std::string& emptyVendorFolder)
{
    setenv("OCL_ICD_VENDORS", emptyVendorFolder.c_str(), 1);
    AllowOpenCLOnTheCpu();
}

} // namespace velk::test
