#pragma once

#include "launchlist/trust/PathTrust.hpp"
#include "platform/PathWalk.hpp"
#include "support/Asker.hpp"
#include "support/TempDir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zolt::test {

enum class ItemKind { File, Folder, Link, Fifo };

// One file, folder or link of a real tree, its owner relative to the asker.
struct RealItem {
    // target is what a link holds; one starting with "/" is taken from the
    // tree's own root. The group is the owner's unless given.
    // For a file, target is what it holds (empty: a small script).
    RealItem(std::string path, ItemKind kind = ItemKind::File, mode_t mode = 0755,
             Who owner = Who::Me, std::string target = {}, std::optional<Who> group = std::nullopt)
        : path(std::move(path)), kind(kind), mode(mode), owner(owner), target(std::move(target)),
          group(group) {}
    std::string path;
    ItemKind kind;
    mode_t mode;
    Who owner;
    std::string target;
    std::optional<Who> group;
};

// A folder of the build's own for trees whose way from "/" must be Lasting
// (PathTrust::Walk): the system's temporary folder is sticky and open to all,
// and a first run keeps nothing reached through such a folder. Made on first
// use; tests that need it skip where the build itself lies in such a folder.
inline std::filesystem::path LastingTempBase() {
    const std::filesystem::path base = ZOLT_TEST_TREES;
    std::filesystem::create_directories(base);
    ::chmod(base.c_str(), 0755);
    return base;
}

// Whether the way to folder is trusted for user (PathTrust, no private
// group), and, when lasting is asked, Lasting.
inline bool TrustedFor(uid_t user, const std::string& folder, bool lasting = false) {
    const PathTrust trust(user, std::nullopt);
    PathTrust::Judge judge(trust);
    const Arrival walk = SystemWalker().List(folder, judge);
    return judge.Entered(walk) && (!lasting || judge.Lasting(walk));
}

// Whether the way to folder is Lasting for the user who runs the test.
inline bool LastingFor(uid_t user, const std::string& folder) {
    return TrustedFor(user, folder, true);
}

// A temporary tree owned as the asker sees it (building it needs root), in
// the system's temporary folder or below base.
class RealTree {
public:
    explicit RealTree(Asker asker) : asker_(asker) {}
    RealTree(Asker asker, const std::filesystem::path& base) : asker_(asker), dir_(base) {}

    [[nodiscard]] const TempDir& Dir() const { return dir_; }
    [[nodiscard]] uid_t Uid(Who who) const { return test::Uid(who, asker_); }

    // Whether the asker can reach the tree at all, by a way the asker may
    // trust; skip the test when not. A system whose "/" is closed to other
    // users (a chroot unpacked into a private folder) keeps nobody out of
    // every temporary folder; one whose "/" or temporary folder others may
    // write leaves nothing below it to trust.
    [[nodiscard]] bool Reachable() const {
        return ::chmod(dir_.path().c_str(), 0755) == 0 && CanReach(asker_, dir_.path().string()) &&
               TrustedFor(Uid(Who::Me), dir_.path().string());
    }
    // Reachable, by a way on which nobody else may add names.
    [[nodiscard]] bool ReachableAndLasting() const {
        return Reachable() && LastingFor(Uid(Who::Me), dir_.path().string());
    }

    // Makes the items in order; a folder or file already there takes the
    // owner and mode given. Files hold a small script unless they say what
    // they hold, where "@" stands for the tree's own root and its "/".
    void Build(const std::vector<RealItem>& tree) const {
        ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
        for (const RealItem& item : tree) {
            const std::string path = dir_ / item.path;
            Parents(item.path);
            const uid_t owner = Uid(item.owner);
            const gid_t group = Uid(item.group.value_or(item.owner));
            switch (item.kind) {
            case ItemKind::File:
                WriteBytes(path, item.target.empty() ? "#!/bin/sh\nexit 0\n" : Rooted(item.target));
                break;
            case ItemKind::Folder:
                ASSERT_TRUE(std::filesystem::is_directory(path) || ::mkdir(path.c_str(), 0) == 0);
                break;
            case ItemKind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
            case ItemKind::Link:
                std::filesystem::create_symlink(
                    item.target.starts_with('/') ? dir_.path().string() + item.target : item.target,
                    path);
                ASSERT_EQ(::lchown(path.c_str(), owner, group), 0);
                continue;
            }
            ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
            ASSERT_EQ(::chmod(path.c_str(), item.mode), 0);
        }
    }

private:
    [[nodiscard]] std::string Rooted(std::string text) const {
        const std::string root = dir_.path().string() + "/";
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            text.replace(at, 1, root);
            at += root.size();
        }
        return text;
    }

    // Folders on the way are the asker's, mode 0755, whatever the umask.
    void Parents(const std::string& relative) const {
        std::string path = dir_.path().string();
        std::size_t start = 0;
        for (auto slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', start)) {
            path += '/';
            path.append(relative, start, slash - start);
            if (::mkdir(path.c_str(), 0755) == 0) {
                ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
                ASSERT_EQ(::chown(path.c_str(), Uid(Who::Me), Uid(Who::Me)), 0);
            }
            start = slash + 1;
        }
    }

    Asker asker_;
    TempDir dir_;
};

// Names a row of a real-tree table over (case, asker): the case's name, then
// who asks.
struct CaseAndAskerName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<std::tuple<Case, Asker>>& info) const {
        return std::string(std::get<Case>(info.param).name) +
               AskerSuffix(std::get<Asker>(info.param));
    }
};

} // namespace zolt::test
