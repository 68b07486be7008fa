#include "common/RegularFile.h"
#include "common/TemporaryFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velk::common {
namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_Folder = velk::test::MakeTempDir("regular-file"); }

    std::string m_Folder;
};

// What the check says of each kind of path, followed through a symbolic link as well; a FIFO with no writer would
// block an open() made without care, and the check must come back.
TEST_F(RegularFileTest, OnlyARegularFileIsOneAndEveryOtherKindSaysWhy)
{
    const std::string file = m_Folder + "/model.obj";
    std::ofstream(file) << "v 0 0 0\n";
    const std::string empty = m_Folder + "/empty.obj";
    std::ofstream { empty };
    const std::string fifo = m_Folder + "/fifo.obj";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_Folder + "/folder.obj";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string socketPath = m_Folder + "/socket.obj";
    // Bound by its name inside the folder, which fits a socket address however deep the folder lies.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string("socket.obj").copy(address.sun_path, sizeof(address.sun_path) - 1);
    char here[4096] = {};
    ASSERT_NE(::getcwd(here, sizeof(here)), nullptr);
    ASSERT_EQ(::chdir(m_Folder.c_str()), 0);
    const int bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ASSERT_EQ(::chdir(here), 0);
    ASSERT_EQ(bound, 0);
    const std::string unreadable = m_Folder + "/locked.obj";
    std::ofstream(unreadable) << "v 0 0 0\n";
    ::chmod(unreadable.c_str(), 0);
    const bool root = ::geteuid() == 0;

    const struct {
        std::string path;
        FileKind kind;
        const char* reason;
    } rows[] = {
        { file, FileKind::Regular, "" },
        { empty, FileKind::Regular, "" },
        { fifo, FileKind::NotRegular, "the file is not a regular file (a pipe, a device or a socket)" },
        { "/dev/zero", FileKind::NotRegular, "the file is not a regular file (a pipe, a device or a socket)" },
        { socketPath, FileKind::NotRegular, "the file is not a regular file (a pipe, a device or a socket)" },
        { folder, FileKind::Folder, "the file is a folder" },
        { m_Folder + "/none.obj", FileKind::Missing, "the file does not exist" },
        { file + "/inside.obj", FileKind::Missing, "the file does not exist" },
        { unreadable, root ? FileKind::Regular : FileKind::Unreadable, root ? "" : "the file cannot be opened" },
    };
    int link = 0;
    for (const auto& row : rows) {
        const std::string linked = m_Folder + "/link" + std::to_string(link++);
        ASSERT_EQ(::symlink(row.path.c_str(), linked.c_str()), 0);
        for (const std::string& path : { row.path, linked }) {
            SCOPED_TRACE(path);
            const FileCheck check = CheckRegularFile(path);
            EXPECT_EQ(row.kind, check.kind);
            EXPECT_EQ(row.reason, check.reason);
            EXPECT_EQ(row.kind == FileKind::Regular, check.IsRegular());
            EXPECT_EQ(row.kind == FileKind::Folder || row.kind == FileKind::NotRegular, check.NamesNoFile());
        }
    }
    ::close(listener);
}

// TMPDIR is taken only when it names a folder the program can write in; anything else gives /tmp.
TEST_F(RegularFileTest, TheTemporaryFolderFallsBackToTmpWhenTmpdirIsUnusable)
{
    const char* saved = std::getenv("TMPDIR");
    const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    const std::string file = m_Folder + "/plain";
    std::ofstream(file) << "x";
    const struct {
        std::optional<std::string> tmpdir;
        std::string folder;
    } rows[] = {
        { m_Folder, m_Folder },
        { std::nullopt, "/tmp" },
        { std::string(), "/tmp" },
        { m_Folder + "/missing", "/tmp" },
        { file, "/tmp" },
        { "relative", "/tmp" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tmpdir.value_or("(unset)"));
        if (row.tmpdir) {
            ::setenv("TMPDIR", row.tmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        EXPECT_EQ(row.folder, TemporaryFolder());
    }
    if (previous) {
        ::setenv("TMPDIR", previous->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

} // namespace
} // namespace velk::common
