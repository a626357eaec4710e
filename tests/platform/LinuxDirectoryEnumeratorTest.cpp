#include "platform/LinuxDirectoryEnumerator.hpp"

#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace zolt {
namespace {

using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;

// Per name: the kind and whether the user may execute it.
using Facts = std::tuple<FileKind, bool>;

// The folder at path, walked to and opened for listing.
Arrival Listed(const std::string& folder) {
    FollowAll follow;
    return test::Files().List(folder, follow);
}

std::map<std::string, Facts> List(const DirectoryEnumerator& enumerator,
                                  const std::string& folder) {
    std::map<std::string, Facts> found;
    const auto listing = enumerator.Open(Listed(folder));
    while (FolderEntry* entry = listing->Next()) {
        EXPECT_EQ(entry->WindowsAttributes(), 0u);
        const Facts facts{entry->Kind(), entry->UserMayExecute()};
        EXPECT_TRUE(found.emplace(entry->Name(), facts).second) << entry->Name();
    }
    return found;
}

// The file system type of each folder entry of folder.
std::map<std::string, std::string> FileSystems(const std::string& folder) {
    std::map<std::string, std::string> found;
    const auto listing = LinuxDirectoryEnumerator(test::Files()).Open(Listed(folder));
    while (FolderEntry* entry = listing->Next()) {
        found.emplace(entry->Name(), entry->FileSystem());
    }
    return found;
}

class LinuxDirectoryEnumeratorTest : public testing::Test {
protected:
    // Makes 11 entries in sub, which with the two dot entries gives the 13 a listing should hold.
    // The link targets are relative to sub. The loop link points at itself and can never be
    // resolved, so it counts as missing like the dangling one. The fifo has execute bits but is no
    // regular file, so it must not be listed as executable.
    LinuxDirectoryEnumeratorTest() {
        File("sub/plain", 0644);
        File("sub/tool", 0755);
        File("sub/.hidden-tool", 0755);
        std::filesystem::create_directories(dir / "sub/folder");
        std::filesystem::create_directories(dir / "sub/sbin");
        std::filesystem::create_symlink("folder", dir / "sub/folder-link");
        std::filesystem::create_symlink("tool", dir / "sub/tool-link");
        std::filesystem::create_symlink("plain", dir / "sub/plain-link");
        std::filesystem::create_symlink("nowhere", dir / "sub/dangling");
        std::filesystem::create_symlink("loop", dir / "sub/loop");
        ::mkfifo((dir / "sub/fifo").c_str(), 0755);
    }
    // The mode is set by chmod after writing, because the umask applies when a file is created but
    // not to chmod.
    void File(const std::string& relative, mode_t mode) {
        std::filesystem::create_directories(std::filesystem::path(dir / relative).parent_path());
        test::WriteBytes(dir / relative, "#!/bin/sh\n");
        ::chmod((dir / relative).c_str(), mode);
    }
    [[nodiscard]] std::string Root() const { return dir.path().string() + "/"; }

    test::ScopedUmask umask_;
    test::TempDir dir;
    LinuxDirectoryEnumerator enumerator{test::Files()};
};

// Facts only: hidden names, system folder names, links to folders and the
// like are all listed, each as what it is, links not followed (a link is the
// walk's to follow).
TEST_F(LinuxDirectoryEnumeratorTest, ListsEveryEntryAsWhatItIs) {
    using enum FileKind;
    // Only a regular file counts as executable, as exec would judge it; a
    // folder's search bit does not.
    EXPECT_THAT(List(enumerator, Root() + "sub/"),
                UnorderedElementsAre(
                    Pair(".", Facts{Directory, false}), Pair("..", Facts{Directory, false}),
                    Pair("plain", Facts{Regular, false}), Pair("tool", Facts{Regular, true}),
                    Pair(".hidden-tool", Facts{Regular, true}),
                    Pair("folder", Facts{Directory, false}), Pair("sbin", Facts{Directory, false}),
                    Pair("folder-link", Facts{Link, false}), Pair("tool-link", Facts{Link, false}),
                    Pair("plain-link", Facts{Link, false}), Pair("dangling", Facts{Link, false}),
                    Pair("loop", Facts{Link, false}), Pair("fifo", Facts{Other, false})));
    // Without the trailing separator the same.
    EXPECT_EQ(List(enumerator, Root() + "sub").size(), 13u);
}

TEST_F(LinuxDirectoryEnumeratorTest, ReportsOwnerGroupAndModeOfTheEntryItself) {
    ASSERT_EQ(::chmod((dir / "sub/folder").c_str(), 01757), 0);
    std::map<std::string, Ownership> owners;
    const auto listing = enumerator.Open(Listed(Root() + "sub/"));
    while (FolderEntry* entry = listing->Next()) {
        const auto own = entry->Owner();
        ASSERT_TRUE(own.has_value()) << entry->Name();
        owners.emplace(entry->Name(), *own);
    }
    EXPECT_EQ(owners.at("tool").owner, ::geteuid());
    EXPECT_EQ(owners.at("tool").group, ::getegid());
    EXPECT_EQ(owners.at("tool").mode, 0755u);
    EXPECT_EQ(owners.at("plain").mode, 0644u);
    EXPECT_EQ(owners.at("folder").mode, 01757u);
    EXPECT_EQ(owners.at("tool-link").mode, 0777u) << "the link itself, not its target";
}

TEST_F(LinuxDirectoryEnumeratorTest, DotEntriesWhereverReaddirGivesThem) {
    File("top", 0644);
    EXPECT_THAT(List(enumerator, Root()),
                UnorderedElementsAre(Pair(".", testing::_), Pair("..", testing::_),
                                     Pair("top", testing::_), Pair("sub", testing::_)));
    // The parent of the root is the root itself, yet both dot entries are still expected.
    const auto root = List(enumerator, "/");
    EXPECT_TRUE(root.contains(".") && root.contains("..")) << "the root lists them too";
}

TEST_F(LinuxDirectoryEnumeratorTest, AListingThatCannotStartIsEmpty) {
    EXPECT_THAT(List(enumerator, Root() + "missing/"), IsEmpty());
    EXPECT_THAT(List(enumerator, Root() + "sub/plain/"), IsEmpty());
    FollowAll follow;
    // A walk that did not open the folder for listing lists nothing.
    EXPECT_THAT(
        [&] {
            const auto listing = enumerator.Open(test::Files().Look(Root() + "sub", follow));
            return listing->Next() == nullptr;
        }(),
        testing::IsTrue());
}

// Listings of one walk's folder read it each from its start, whatever the
// other has read: a search lists a folder again while listing it.
TEST_F(LinuxDirectoryEnumeratorTest, ListingsOfOneFolderDoNotShareTheirPlace) {
    const Arrival folder = Listed(Root() + "sub/");
    const auto outer = enumerator.Open(folder);
    std::size_t outerCount = 0;
    while (outer->Next() != nullptr) {
        ++outerCount;
        const auto inner = enumerator.Open(folder);
        std::size_t innerCount = 0;
        while (inner->Next() != nullptr) {
            ++innerCount;
        }
        EXPECT_EQ(innerCount, 13U);
    }
    EXPECT_EQ(outerCount, 13U);
}

TEST_F(LinuxDirectoryEnumeratorTest, FileSystemOnlyForFolders) {
    const auto types = FileSystems(Root() + "sub/");
    EXPECT_EQ(types.at("tool"), "");
    EXPECT_EQ(types.at("folder-link"), "") << "a link to a folder is no folder";
    // The type depends on where the host keeps its temporary files, so no name is expected, just
    // the same one for a folder and the folder holding it.
    EXPECT_EQ(types.at("folder"), types.at("."));
}

TEST(LinuxKernelFilesystemTest, ProcFoldersAreOnProc) {
    const auto types = FileSystems("/proc/");
    ASSERT_TRUE(types.contains(std::to_string(::getpid())));
    EXPECT_EQ(types.at(std::to_string(::getpid())), "proc");
    EXPECT_EQ(types.at("."), "proc");
    // The parent of a mount point lies on the other side of the mount, so the type has to be found
    // for each entry and not once per listing.
    EXPECT_NE(types.at(".."), "proc"); // the root's file system
    EXPECT_EQ(types.at("self"), "") << "a link";
}

TEST(LinuxKernelFilesystemTest, PseudoFilesystemMountPointsAreNamed) {
    // /dev is devtmpfs or a plain tmpfs; /dev/pts is devpts either way.
    const auto types = FileSystems("/dev/");
    if (!types.contains("pts")) {
        GTEST_SKIP() << "no /dev/pts";
    }
    // The type must be that of the file system mounted on pts, not that of /dev, which holds the
    // mount point.
    EXPECT_EQ(types.at("pts"), "devpts");
    // devtmpfs shares its magic number with tmpfs; the mount table tells.
    const std::string mounts = test::ReadBytes("/proc/self/mounts");
    // The spaces match whole fields of a mount line, mount point and then type, so /dev/pts or
    // /dev/shm cannot match. If neither type is found, the type of /dev goes unchecked.
    if (mounts.find(" /dev devtmpfs ") != std::string::npos) {
        EXPECT_EQ(types.at("."), "devtmpfs");
    } else if (mounts.find(" /dev tmpfs ") != std::string::npos) {
        EXPECT_EQ(types.at("."), "tmpfs");
    }
}

} // namespace
} // namespace zolt
