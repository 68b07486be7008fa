// Writes the model_import target's inputs: seeds that Assimp's own exporter writes from the generated
// character (COLLADA and OBJ), and the regression files, COLLADA node trees that once ended the process, with a
// chain at the depth limit that still imports. All are generated, so that the repository holds no megabytes of
// the same few bytes. Usage: velk_fuzz_model_import_seeds <seed folder> <regression folder>

#include "support/GeneratedCharacter.h"
#include "support/HostileCollada.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <seed folder> <regression folder>\n", argv[0]);
        return 2;
    }
    const fs::path seeds(argv[1]);
    const fs::path regressions(argv[2]);
    std::error_code error;
    fs::create_directories(seeds, error);
    fs::create_directories(regressions, error);
    // Small characters keep the fuzzer's inputs short: three joints, and the whole skeleton with its mirror pairs.
    const auto small = velk::test::MakeGeneratedCharacter(2, 3, 3);
    const auto whole = velk::test::MakeGeneratedCharacter(2, 3);
    bool written = velk::test::ExportGenerated(*small, "collada", (seeds / "small-character.dae").string())
        && velk::test::ExportGenerated(*small, "objnomtl", (seeds / "small-character.obj").string())
        && velk::test::ExportGenerated(*whole, "collada", (seeds / "character.dae").string())
        && velk::test::ExportGenerated(*whole, "objnomtl", (seeds / "character.obj").string());
    for (const auto& file : velk::test::hostile_collada::HostileFiles()) {
        written = written && WriteText(regressions / file.name, file.bytes);
    }
    written = written && WriteText(regressions / "nested-1000.dae", velk::test::hostile_collada::NestedJoints(1000));
    if (!written) {
        std::fprintf(stderr, "Cannot write the inputs into %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
