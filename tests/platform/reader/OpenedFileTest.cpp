#include "platform/reader/OpenedFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::reader {
namespace {

class OpenedFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_Dir = std::filesystem::canonical(test::MakeTempDir("openedfile")).string(); }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
    }

    std::string m_Dir;
};

// A file is judged as it was opened, every link followed: named with where it leads when its name is a link, a link
// and its file being one file; what is no regular file is refused with its reason, and opening it only to grant it
// blocks on nothing.
TEST_F(OpenedFileTest, AFileIsJudgedAndNamedByWhatWasOpened)
{
    std::filesystem::create_directories(m_Dir + "/real/folder");
    std::ofstream(m_Dir + "/real/file.mtl") << "newmtl red\n";
    std::filesystem::create_symlink(m_Dir + "/real/file.mtl", m_Dir + "/link.mtl");
    std::filesystem::create_symlink(m_Dir + "/link.mtl", m_Dir + "/chain.mtl");
    std::filesystem::create_directory_symlink(m_Dir + "/real", m_Dir + "/folderlink");
    ASSERT_EQ(0, ::mkfifo((m_Dir + "/fifo.mtl").c_str(), 0600));
    const std::string file = m_Dir + "/real/file.mtl";
    const struct {
        std::string path;
        std::string named;
        std::string reason;
    } cases[] = {
        { file, file, "" },
        { m_Dir + "/link.mtl", m_Dir + "/link.mtl (a link to " + file + ")", "" },
        { m_Dir + "/chain.mtl", m_Dir + "/chain.mtl (a link to " + file + ")", "" },
        // The name is no link: a folder on its way is, which the file's own path shows.
        { m_Dir + "/folderlink/file.mtl", m_Dir + "/folderlink/file.mtl", "" },
        { m_Dir + "/real/folder", m_Dir + "/real/folder", "the file is a folder" },
        { m_Dir + "/fifo.mtl", m_Dir + "/fifo.mtl", "the file is not a regular file (a pipe, a device or a socket)" },
        { m_Dir + "/none.mtl", m_Dir + "/none.mtl", "the file does not exist" },
    };
    const OpenedFile original(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const OpenedFile::Purpose purpose : { OpenedFile::Purpose::Reading, OpenedFile::Purpose::Granting }) {
            const OpenedFile opened(c.path, purpose);
            EXPECT_EQ(c.reason, opened.Reason());
            EXPECT_EQ(c.reason.empty(), opened.IsOpen());
            if (opened.IsOpen()) {
                EXPECT_EQ(c.named, opened.Named());
                EXPECT_EQ(file, opened.Resolved());
                EXPECT_TRUE(opened.SameFile(original));
                EXPECT_EQ(11u, opened.Size());
            }
        }
    }
}

TEST_F(OpenedFileTest, TheBytesAFileHoldsLeaveItsHolesOut)
{
    constexpr std::uint64_t kPage = 4096;
    // Data is counted by the file system's blocks: each region may count up to this much more than was written.
    constexpr std::uint64_t kBlockSlack = 64 * 1024;
    const struct {
        const char* name;
        std::uint64_t size;
        // Where a page of data is written.
        std::vector<std::uint64_t> pages;
    } cases[] = {
        { "empty", 0, {} },
        { "written whole", 1 << 20, { 0 } },
        { "a word, then a hole of 64 GiB", 64ull << 30, { 0 } },
        { "data at both ends of a hole", 1ull << 30, { 0, (1ull << 30) - kPage } },
        // More regions than are counted one by one: the rest counts at what is allocated.
        { "every other page of 40 MB", 40ull << 20, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_Dir + "/held";
        std::filesystem::remove(path);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<std::uint64_t> pages = c.pages;
        if (pages.empty() && c.size > 0) {
            for (std::uint64_t at = 0; at < c.size; at += 2 * kPage) {
                pages.push_back(at);
            }
        }
        const std::string page(kPage, 'x');
        std::uint64_t written = 0;
        for (const std::uint64_t at : pages) {
            const std::uint64_t bytes = std::min(kPage, c.size - at);
            ASSERT_EQ(static_cast<ssize_t>(bytes), ::pwrite(fd, page.data(), bytes, static_cast<off_t>(at)));
            written += bytes;
        }
        ASSERT_EQ(0, ::ftruncate(fd, static_cast<off_t>(c.size)));
        const std::uint64_t held = OpenedFile::HeldBytes(fd);
        ::close(fd);
        EXPECT_GE(held, written);
        EXPECT_LE(held, std::min<std::uint64_t>(c.size, written + pages.size() * kBlockSlack));
    }
}

} // namespace
} // namespace velk::platform::reader
