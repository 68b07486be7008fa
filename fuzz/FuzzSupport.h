#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets share: a private folder standing in for the user's home, so that a target never reads
// or writes the user's settings and leaves nothing behind, and the input written to a file for the readers
// that take a path.
namespace velk::fuzz {

// Creates the private folder once, points HOME and the XDG folders at it and removes it when the process
// ends normally. Every target calls it before it touches anything else.
void IsolateProcess();

// The private folder (IsolateProcess first).
const std::string& PrivateFolder();

// IsolateProcess, then the process's one QCoreApplication, with Qt's messages silenced: the readers warn of
// every damaged block, which would drown the fuzzer's own output.
void StartQuietQtApplication(int* argc, char*** argv);

// Writes the input to a file of that name in the private folder; its path.
std::string WriteInput(const std::uint8_t* data, std::size_t size, const std::string& name);

} // namespace velk::fuzz

// The entry points libFuzzer calls; the replay driver calls them the same way.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
