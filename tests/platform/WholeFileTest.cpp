#include "platform/WholeFile.hpp"

#include "support/AcceptingJudge.hpp"
#include "support/Asker.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zolt {
namespace {

namespace fs = std::filesystem;

// Follows a link to its target. The mask drops the file type and keeps the permission, set-id and
// sticky bits. If stat fails the test fails too, and the result is 0 because st starts zeroed.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Which file is at path now, links followed.
FileId IdAt(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_dev, st.st_ino};
}

// Counts direct entries of any kind, hidden names and dangling links included, but not "." and
// "..", so a leftover temporary shows up whatever it is called.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

WholeFile::Made Made(bool written) {
    return written ? WholeFile::Made::Written : WholeFile::Made::Failed;
}

// The file a rewrite says the name leads to, when it wrote.
std::optional<FileId> Written(const WholeFile::Outcome& outcome) {
    if (outcome.status != WholeFile::Outcome::Status::Written) {
        return std::nullopt;
    }
    return outcome.id;
}

// The old bytes read front to back in small pieces, then bytes made from them.
WholeFile::Produce Writing(std::string bytes, std::string* old = nullptr) {
    return [bytes = std::move(bytes), old](const WholeFile::ReadAt& read,
                                           const WholeFile::Append& out) {
        std::string seen;
        std::array<char, 7> piece{};
        for (ssize_t n = 0; (n = read(seen.size(), piece.data(), piece.size())) > 0;) {
            seen.append(piece.data(), static_cast<std::size_t>(n));
        }
        if (old != nullptr) {
            *old = seen;
        }
        return Made(out(bytes));
    };
}

class WholeFileTest : public testing::Test {
protected:
    [[nodiscard]] Arrival Walk(const std::string& relative) {
        return test::Files().Walk(dir / relative, judge);
    }

    // A new file's mode depends on the process umask, and the 0644 expected below holds only under
    // a fitting one.
    test::ScopedUmask umask;
    test::TempDir dir;
    test::AcceptingJudge judge;
};

TEST_F(WholeFileTest, CreatesANewFileAndLeavesNoTemporaryBehind) {
    std::string old = "(not read)";
    const std::optional<FileId> made =
        Written(WholeFile::Rewrite(Walk("new.INI"), Writing("abc", &old)));
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, IdAt(dir / "new.INI"));
    EXPECT_EQ(old, "");
    EXPECT_EQ(test::ReadBytes(dir / "new.INI"), "abc");
    EXPECT_EQ(ModeOf(dir / "new.INI"), 0644U);
    EXPECT_EQ(EntriesIn(dir.path()), 1U);
}

TEST_F(WholeFileTest, ReplacesFromTheOldBytesKeepingPermissions) {
    const std::string path = dir / "a.INI";
    test::WriteBytes(path, "old bytes");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string old;
    const Arrival walk = Walk("a.INI");
    const std::optional<FileId> made = Written(WholeFile::Rewrite(walk, Writing("new", &old)));
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, IdAt(path));
    EXPECT_NE(*made, walk.id()) << "a new file took the old one's place";
    EXPECT_EQ(old, "old bytes");
    EXPECT_EQ(test::ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), 0640U);
    EXPECT_EQ(EntriesIn(dir.path()), 1U);
}

TEST_F(WholeFileTest, WritesTheFileALinkLedTheWalkTo) {
    fs::create_directory(dir.path() / "real");
    test::WriteBytes(dir / "real/a.INI", "old");
    fs::create_symlink("real/a.INI", dir.path() / "a.INI");
    const std::optional<FileId> made = Written(WholeFile::Rewrite(Walk("a.INI"), Writing("new")));
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, IdAt(dir / "real/a.INI"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "a.INI"));
    EXPECT_EQ(test::ReadBytes(dir / "real/a.INI"), "new");
}

TEST_F(WholeFileTest, RefusesAndKeepsTheOldFile) {
    test::WriteBytes(dir / "ro.INI", "old");
    ASSERT_EQ(::chmod((dir / "ro.INI").c_str(), 0444), 0);
    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("ro.INI"), Writing("new")))); // even for root
    EXPECT_EQ(test::ReadBytes(dir / "ro.INI"), "old");

    fs::create_directory(dir.path() / "folder");
    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("folder"), Writing("new"))));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("fifo"), Writing("new"))));

    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("no/such/folder.INI"), Writing("new"))));

    fs::create_symlink("loop.INI", dir.path() / "loop.INI");
    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("loop.INI"), Writing("new"))));
    // A link leading nowhere is never followed to make its target.
    fs::create_symlink("target.INI", dir.path() / "dangling.INI");
    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("dangling.INI"), Writing("new"))));
    EXPECT_EQ(EntriesIn(dir.path()), 5U);

    // Nor is a walk the judge stopped.
    judge.refuse = {"a.INI"};
    fs::create_symlink("ro.INI", dir.path() / "a.INI");
    EXPECT_FALSE(Written(WholeFile::Rewrite(Walk("a.INI"), Writing("new"))));
    EXPECT_EQ(test::ReadBytes(dir / "ro.INI"), "old");
}

// What the walk judged is what is replaced: a name that leads elsewhere by
// the time of the write is left as it is, and nothing is written.
TEST_F(WholeFileTest, RefusesANameThatNoLongerLeadsToWhatTheWalkReached) {
    test::WriteBytes(dir / "a.INI", "judged");
    test::WriteBytes(dir / "other", "other");
    fs::create_symlink("other", dir.path() / "link");
    for (const char* swapIn : {"other", "link"}) {
        SCOPED_TRACE(swapIn);
        const Arrival walk = Walk("a.INI");
        ASSERT_EQ(::renameat2(AT_FDCWD, (dir / "a.INI").c_str(), AT_FDCWD, (dir / swapIn).c_str(),
                              RENAME_EXCHANGE),
                  0);
        EXPECT_FALSE(Written(WholeFile::Rewrite(walk, Writing("new"))));
        EXPECT_EQ(test::ReadBytes(dir / swapIn), "judged");
        EXPECT_EQ(test::ReadBytes(dir / "a.INI"), "other");
        ASSERT_EQ(::renameat2(AT_FDCWD, (dir / "a.INI").c_str(), AT_FDCWD, (dir / swapIn).c_str(),
                              RENAME_EXCHANGE),
                  0);
    }
    // Swapped while the new bytes are made: the exchange puts it back.
    const Arrival walk = Walk("a.INI");
    EXPECT_FALSE(Written(
        WholeFile::Rewrite(walk, [&](const WholeFile::ReadAt&, const WholeFile::Append& out) {
            EXPECT_EQ(::renameat2(AT_FDCWD, (dir / "a.INI").c_str(), AT_FDCWD,
                                  (dir / "link").c_str(), RENAME_EXCHANGE),
                      0);
            return Made(out("new"));
        })));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "a.INI"));
    EXPECT_EQ(test::ReadBytes(dir / "link"), "judged");
    EXPECT_EQ(test::ReadBytes(dir / "other"), "other");
    EXPECT_EQ(EntriesIn(dir.path()), 3U) << "no temporary file left";

    // A name found free and taken meanwhile stays as it was taken.
    const Arrival free = Walk("new.INI");
    fs::create_symlink("other", dir.path() / "new.INI");
    EXPECT_FALSE(Written(WholeFile::Rewrite(free, Writing("new"))));
    EXPECT_EQ(test::ReadBytes(dir / "other"), "other");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "new.INI"));
}

// The temporary file goes into the folder the walk judged, wherever its name
// has gone since.
TEST_F(WholeFileTest, WritesInTheFolderTheWalkStoodIn) {
    fs::create_directory(dir.path() / "app");
    test::WriteBytes(dir / "app/a.INI", "judged");
    const Arrival walk = Walk("app/a.INI");
    fs::rename(dir.path() / "app", dir.path() / "moved");
    fs::create_directory(dir.path() / "app");
    test::WriteBytes(dir / "app/a.INI", "planted");
    const std::optional<FileId> made = Written(WholeFile::Rewrite(walk, Writing("new")));
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, IdAt(dir / "moved/a.INI"));
    EXPECT_EQ(test::ReadBytes(dir / "moved/a.INI"), "new");
    EXPECT_EQ(test::ReadBytes(dir / "app/a.INI"), "planted");
}

TEST_F(WholeFileTest, RefusesAFileThatChangesWhileItIsRead) {
    const std::string path = dir / "a.INI";
    test::WriteBytes(path, "old");
    EXPECT_FALSE(Written(WholeFile::Rewrite(
        Walk("a.INI"), [&](const WholeFile::ReadAt&, const WholeFile::Append& out) {
            test::WriteBytes(path, "changed meanwhile");
            return Made(out("new"));
        })));
    EXPECT_EQ(test::ReadBytes(path), "changed meanwhile");
    EXPECT_EQ(EntriesIn(dir.path()), 1U);
}

// Where the folder takes no new file, the file itself is rewritten by way of
// a record: the new bytes may run ahead of the old ones the write still reads
// (and behind). Without a place for the record nothing is rewritten in place.
TEST_F(WholeFileTest, RewritesInPlaceWhereTheFolderRefusesNewFiles) {
    fs::create_directory(dir.path() / "ro");
    fs::create_directory(dir.path() / "state");
    std::string old;
    for (int i = 0; i < 30'000; ++i) {
        old += "line " + std::to_string(i) + "\n";
    }
    test::WriteBytes(dir / "ro/a.INI", old);
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
    const auto rewrite = [&](std::size_t keep, const std::string& before) {
        // Reads the file twice, as a rewrite does, and writes before, then
        // every keep-th byte of the old ones.
        return [&, keep](const WholeFile::ReadAt& read, const WholeFile::Append& out) {
            std::array<char, 4096> piece{};
            for (int pass = 0; pass < 2; ++pass) {
                std::uint64_t at = 0;
                if (pass == 1 && !out(before)) {
                    return WholeFile::Made::Failed;
                }
                for (ssize_t n = 0; (n = read(at, piece.data(), piece.size())) > 0;) {
                    for (ssize_t i = 0; pass == 1 && i < n; ++i) {
                        if ((at + static_cast<std::uint64_t>(i)) % keep == 0 &&
                            !out(std::string_view(&piece[static_cast<std::size_t>(i)], 1))) {
                            return WholeFile::Made::Failed;
                        }
                    }
                    at += static_cast<std::uint64_t>(n);
                }
                if (at != old.size()) {
                    return WholeFile::Made::Failed;
                }
            }
            return WholeFile::Made::Written;
        };
    };
    const auto withRecord = [&](const Arrival& walk) {
        WholeFile::Options options;
        options.record = [&, id = walk.id()] {
            return std::optional<Arrival>(Walk("state/" + WholeFile::RecordName(id)));
        };
        return options;
    };
    const std::string ahead(100'000, '+');
    EXPECT_EXIT(
        {
            // Root writes any folder; without its overrides it writes its own
            // only when they let it.
            if (!test::BecomeAsker(test::Asker::RootWithoutOverrides) && ::geteuid() == 0) {
                std::_Exit(2);
            }
            const Arrival walk = Walk("ro/a.INI");
            if (WholeFile::Rewrite(walk, rewrite(1, ahead)).status !=
                    WholeFile::Outcome::Status::Refused ||
                test::ReadBytes(dir / "ro/a.INI") != old) {
                std::_Exit(5);
            }
            // Rewritten in place: the name still leads to the file the walk reached.
            if (Written(WholeFile::Rewrite(walk, rewrite(1, ahead), withRecord(walk))) !=
                    walk.id() ||
                test::ReadBytes(dir / "ro/a.INI") != ahead + old || EntriesIn(dir / "ro") != 1 ||
                EntriesIn(dir / "state") != 0) {
                std::_Exit(3);
            }
            test::WriteBytes(dir / "ro/a.INI", old);
            std::string every3;
            for (std::size_t i = 0; i < old.size(); i += 3) {
                every3 += old[i];
            }
            const Arrival again = Walk("ro/a.INI");
            if (!Written(WholeFile::Rewrite(again, rewrite(3, "x"), withRecord(again))) ||
                test::ReadBytes(dir / "ro/a.INI") != "x" + every3 ||
                EntriesIn(dir / "state") != 0) {
                std::_Exit(4);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zolt
