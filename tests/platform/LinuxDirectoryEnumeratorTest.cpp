#include "platform/LinuxDirectoryEnumerator.hpp"

#include "TempDir.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;

constexpr std::uint32_t kAll = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;

std::map<std::string, std::uint32_t> List(const DirectoryEnumerator& enumerator,
                                          const std::string& pattern, std::uint32_t accepted) {
    std::map<std::string, std::uint32_t> found;
    const auto listing = enumerator.Open(pattern, accepted);
    FoundEntry entry;
    while (listing->Next(entry)) {
        EXPECT_TRUE(found.emplace(entry.name, entry.attributes).second) << entry.name;
    }
    return found;
}

class LinuxDirectoryEnumeratorTest : public testing::Test {
protected:
    LinuxDirectoryEnumeratorTest() {
        File("sub/plain", 0644);
        File("sub/tool", 0755);
        File("sub/.hidden-tool", 0755);
        std::filesystem::create_directories(dir / "sub/folder");
        std::filesystem::create_directories(dir / "sub/.config");
        std::filesystem::create_directories(dir / "sub/sbin");
        std::filesystem::create_directories(dir / "sub/tool.d");
        ::chmod((dir / "sub/tool.d").c_str(), 0755);
        std::filesystem::create_symlink("folder", dir / "sub/folder-link");
        std::filesystem::create_symlink("tool", dir / "sub/tool-link");
        std::filesystem::create_symlink("plain", dir / "sub/plain-link");
        std::filesystem::create_symlink("nowhere", dir / "sub/dangling");
        ::mkfifo((dir / "sub/fifo").c_str(), 0755);
    }
    void File(const std::string& relative, mode_t mode) {
        std::filesystem::create_directories(std::filesystem::path(dir / relative).parent_path());
        test::WriteBytes(dir / relative, "#!/bin/sh\n");
        ::chmod((dir / relative).c_str(), mode);
    }
    [[nodiscard]] std::string Root() const { return dir.path().string() + "/"; }

    test::ScopedUmask umask_;
    test::TempDir dir;
    LinuxDirectoryEnumerator enumerator{dir.path().string()};
};

TEST_F(LinuxDirectoryEnumeratorTest, ReportsWindowsAttributes) {
    EXPECT_THAT(List(enumerator, Root() + "sub/*", kAll),
                UnorderedElementsAre(
                    Pair(".", kAttrDirectory), Pair("..", kAttrDirectory), Pair("plain", 0u),
                    Pair("tool", 0u), Pair(".hidden-tool", kAttrHidden),
                    Pair("folder", kAttrDirectory), Pair(".config", kAttrDirectory | kAttrHidden),
                    Pair("sbin", kAttrDirectory | kAttrSystem), Pair("tool.d", kAttrDirectory),
                    Pair("folder-link", kAttrDirectory | kAttrSystem), Pair("tool-link", 0u),
                    Pair("plain-link", 0u), Pair("dangling", kAttrSystem),
                    Pair("fifo", kAttrSystem)));
}

TEST_F(LinuxDirectoryEnumeratorTest, SkipsSpecialAttributesNotAccepted) {
    EXPECT_THAT(List(enumerator, Root() + "sub/*", kAttrDirectory),
                UnorderedElementsAre(Pair(".", kAttrDirectory), Pair("..", kAttrDirectory),
                                     Pair("plain", 0u), Pair("tool", 0u),
                                     Pair("folder", kAttrDirectory), Pair("tool.d", kAttrDirectory),
                                     Pair("tool-link", 0u), Pair("plain-link", 0u)));
    EXPECT_THAT(List(enumerator, Root() + "sub/*", kAttrArchive),
                UnorderedElementsAre(Pair("plain", 0u), Pair("tool", 0u), Pair("tool-link", 0u),
                                     Pair("plain-link", 0u)));
}

TEST_F(LinuxDirectoryEnumeratorTest, FoldersOfTheSystemsMachineryAreSystem) {
    for (const char* name : {"etc", "boot", "lib", "lib32", "lib64", "libx32", "libexec"}) {
        std::filesystem::create_directories(dir / ("sys/" + std::string(name)));
    }
    // Only the exact names: near misses, files and links keep their usual attributes.
    std::filesystem::create_directories(dir / "sys/etc.d");
    std::filesystem::create_directories(dir / "sys/libs");
    std::filesystem::create_directories(dir / "sys/Lib");
    File("sys/sub/lib", 0755);
    std::filesystem::create_symlink("sub/lib", dir / "sys/lib-file");
    constexpr std::uint32_t kSystemFolder = kAttrDirectory | kAttrSystem;
    EXPECT_THAT(List(enumerator, Root() + "sys/*", kAll),
                UnorderedElementsAre(Pair(".", kAttrDirectory), Pair("..", kAttrDirectory),
                                     Pair("etc", kSystemFolder), Pair("boot", kSystemFolder),
                                     Pair("lib", kSystemFolder), Pair("lib32", kSystemFolder),
                                     Pair("lib64", kSystemFolder), Pair("libx32", kSystemFolder),
                                     Pair("libexec", kSystemFolder), Pair("etc.d", kAttrDirectory),
                                     Pair("libs", kAttrDirectory), Pair("Lib", kAttrDirectory),
                                     Pair("sub", kAttrDirectory), Pair("lib-file", 0u)));
    EXPECT_THAT(List(enumerator, Root() + "sys/sub/*.EXE", kAttrArchive),
                UnorderedElementsAre(Pair("lib", 0u)));
}

TEST_F(LinuxDirectoryEnumeratorTest, ExePatternListsVisibleExecutableFiles) {
    EXPECT_THAT(List(enumerator, Root() + "sub/*.EXE", kAttrArchive),
                UnorderedElementsAre(Pair("tool", 0u), Pair("tool-link", 0u)));
    // The pattern alone decides: accepting everything adds no folder or hidden file.
    EXPECT_THAT(List(enumerator, Root() + "sub/*.EXE", kAll),
                UnorderedElementsAre(Pair("tool", 0u), Pair("tool-link", 0u)));
}

TEST_F(LinuxDirectoryEnumeratorTest, NoDotEntriesInTheRootHowEverItIsReached) {
    File("top", 0644);
    EXPECT_THAT(List(enumerator, Root() + "*", kAll),
                UnorderedElementsAre(Pair("top", 0u), Pair("sub", kAttrDirectory)));
    EXPECT_THAT(List(enumerator, Root() + "sub/../*", kAll),
                UnorderedElementsAre(Pair("top", 0u), Pair("sub", kAttrDirectory)));
    // Another enumerator with the real root: the temporary folder has both.
    EXPECT_THAT(List(LinuxDirectoryEnumerator(), Root() + "*", kAll),
                UnorderedElementsAre(Pair(".", kAttrDirectory), Pair("..", kAttrDirectory),
                                     Pair("top", 0u), Pair("sub", kAttrDirectory)));
}

TEST_F(LinuxDirectoryEnumeratorTest, AListingThatCannotStartIsEmpty) {
    EXPECT_THAT(List(enumerator, Root() + "missing/*", kAll), IsEmpty());
    EXPECT_THAT(List(enumerator, Root() + "sub/plain/*", kAll), IsEmpty());
    EXPECT_THAT(List(enumerator, Root() + "sub/plain/*.EXE", kAll), IsEmpty());
    EXPECT_THAT(List(enumerator, Root() + "sub/t*", kAll), IsEmpty());
}

TEST(LinuxKernelFilesystemTest, FoldersOfProcAreSystem) {
    const LinuxDirectoryEnumerator enumerator;
    const auto found = List(enumerator, "/proc/*", kAll);
    ASSERT_TRUE(found.contains(std::to_string(::getpid())));
    EXPECT_EQ(found.at(std::to_string(::getpid())), kAttrDirectory | kAttrSystem);
    EXPECT_EQ(found.at("self"), kAttrDirectory | kAttrSystem);
    EXPECT_EQ(found.at("."), kAttrDirectory | kAttrSystem);
    EXPECT_EQ(found.at(".."), kAttrDirectory); // the root's filesystem
    // Only ".." survives a filter without system.
    for (const auto& [name, attributes] : List(enumerator, "/proc/*", kAttrDirectory)) {
        EXPECT_TRUE(name == ".." || (attributes & kAttrDirectory) == 0) << name;
    }
}

TEST(LinuxKernelFilesystemTest, PseudoFilesystemMountPointsAreSystem) {
    // /dev is devtmpfs or a plain tmpfs; /dev/pts is devpts either way.
    const auto found = List(LinuxDirectoryEnumerator(), "/dev/*", kAll);
    if (!found.contains("pts")) {
        GTEST_SKIP() << "no /dev/pts";
    }
    EXPECT_EQ(found.at("pts"), kAttrDirectory | kAttrSystem);
    // devtmpfs shares its magic number with tmpfs; the mount table tells.
    const std::string mounts = test::ReadBytes("/proc/self/mounts");
    if (mounts.find(" /dev devtmpfs ") != std::string::npos) {
        EXPECT_EQ(found.at("."), kAttrDirectory | kAttrSystem);
    }
}

} // namespace
} // namespace zolt
