// The FBX, COLLADA and OBJ files of Assimp's public test models (Debian's assimp-testmodels, which
// scripts/install-deps installs): every file the same Assimp reads is imported with the scene Assimp reads, and
// the others are refused with their reason. The table names every refusal; a file it does not name must import.

#include "support/ModelCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velk::platform::fbx {
namespace {

using velk::test::Counts;
using velk::test::ReadAsImported;
using velk::test::ReadWithAssimp;

const std::filesystem::path kModels = "/usr/share/assimp/models";

std::vector<std::filesystem::path> PublicModels()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : { "FBX", "Collada", "OBJ", "invalid" }) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels / folder)) {
            std::string suffix = entry.path().extension().string();
            std::transform(
                suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file()
                && (suffix == ".fbx" || suffix == ".dae" || suffix == ".zae" || suffix == ".obj")) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every file the import refuses, with a part of its reason; the reader's Assimp reads none of them. Two hold text
// in UTF-16, which Assimp's XML and OBJ readers do not decode; one writes its matrices with blanks Assimp's number
// reader stops at; an OBJ of points alone has no face to keep; the header of transparentTest.fbx names no FBX
// version (Assimp stops a little further, at its first element).
const std::map<std::string, std::string> kRefusals = {
    { "Collada/cube_UTF16LE.dae", "malformed XML" },
    { "Collada/library_animation_clips.dae", "as a real number" },
    { "FBX/transparentTest.fbx", "the header names no known version" },
    { "OBJ/box_UTF16BE.obj", "At least one mesh must be there" },
    { "OBJ/point_cloud.obj", "contains no faces" },
    { "invalid/empty.obj", "the file is empty" },
    { "invalid/malformed.obj", "Invalid face index" },
};

TEST(PublicModelsTest, EveryModelAssimpReadsIsImportedWithItsSceneAndEveryOtherIsRefusedWithItsReason)
{
    ASSERT_TRUE(std::filesystem::is_directory(kModels / "FBX"))
        << kModels << " is missing: scripts/install-deps installs assimp-testmodels";
    const std::vector<std::filesystem::path> files = PublicModels();
    EXPECT_GE(files.size(), 69U);
    std::ostringstream table;
    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, kModels).string();
        SCOPED_TRACE(name);
        Counts theirs, ours;
        std::string theirError, ourError;
        const bool assimpReads = ReadWithAssimp(file.string(), theirs, theirError);
        const bool imported = ReadAsImported(file.string(), ours, ourError);
        table << name << ": Assimp " << (assimpReads ? "reads " : "refuses (" + theirError + ")");
        if (assimpReads) {
            table << theirs;
        }
        table << "; ours " << (imported ? "imports " : "refuses (" + ourError + ")");
        if (imported) {
            table << ours;
        }
        table << "\n";
        const auto refusal = kRefusals.find(name);
        if (refusal == kRefusals.end()) {
            EXPECT_TRUE(imported) << ourError;
            EXPECT_TRUE(assimpReads) << theirError;
            EXPECT_EQ(ours, theirs);
        } else {
            EXPECT_FALSE(assimpReads);
            EXPECT_FALSE(imported);
            EXPECT_FALSE(ourError.empty());
            EXPECT_NE(ourError.find(refusal->second), std::string::npos) << ourError;
        }
    }
    std::cout << table.str();
}

} // namespace
} // namespace velk::platform::fbx
