#include "platform/WholeFile.hpp"

#include "support/TempDir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zolt {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(WholeFileTest, CreatesANewFileAndLeavesNoTemporaryBehind) {
    test::TempDir dir;
    const std::string path = dir / "new.INI";
    ASSERT_TRUE(WholeFile::Replace(path, "abc"));
    EXPECT_EQ(WholeFile::Read(path), "abc");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WholeFileTest, ReplacesKeepingPermissions) {
    test::TempDir dir;
    const std::string path = dir / "a.INI";
    test::WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WholeFile::Replace(path, "new"));
    EXPECT_EQ(test::ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0640U);
}

TEST(WholeFileTest, WritesThroughASymbolicLink) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string target = dir / "real/a.INI";
    const std::string link = dir / "a.INI";
    test::WriteBytes(target, "old");
    fs::create_symlink("real/a.INI", link);
    ASSERT_TRUE(WholeFile::Replace(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadBytes(target), "new");
}

TEST(WholeFileTest, ADanglingLinkCreatesItsTarget) {
    test::TempDir dir;
    fs::create_symlink("target.INI", dir.path() / "a.INI");
    ASSERT_TRUE(WholeFile::Replace(dir / "a.INI", "x"));
    EXPECT_EQ(test::ReadBytes(dir / "target.INI"), "x");
}

TEST(WholeFileTest, RefusesAndKeepsTheOldFile) {
    test::TempDir dir;
    const std::string readOnly = dir / "ro.INI";
    test::WriteBytes(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    EXPECT_FALSE(WholeFile::Replace(readOnly, "new")); // even for root
    EXPECT_EQ(test::ReadBytes(readOnly), "old");

    fs::create_directory(dir.path() / "folder");
    EXPECT_FALSE(WholeFile::Replace(dir / "folder", "new"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));

    EXPECT_FALSE(WholeFile::Replace(dir / "no/such/folder.INI", "new"));

    fs::create_symlink("loop.INI", dir.path() / "loop.INI");
    EXPECT_FALSE(WholeFile::Replace(dir / "loop.INI", "new"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(WholeFileTest, ReadRefusesWhatIsNoRegularFile) {
    test::TempDir dir;
    EXPECT_FALSE(WholeFile::Read(dir / "missing"));
    EXPECT_FALSE(WholeFile::Read(dir.path().string()));
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(WholeFile::Read(fifo)); // and does not block
}

} // namespace
} // namespace zolt
