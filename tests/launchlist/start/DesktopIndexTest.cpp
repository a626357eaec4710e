#include "launchlist/start/DesktopIndex.hpp"

#include "launchlist/start/DesktopEntries.hpp"
#include "platform/FileStamp.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "support/Asker.hpp"
#include "support/RealTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace zolt {
namespace {

// What a search says, and whether it found the index out of date.
struct Answer {
    std::optional<TerminalKey> key;
    bool stale = false;
};

// A desktop in a real tree: the user's applications folder and the system's,
// entries about other programs, the program the entries may be about, and a
// cache folder for the index.
class Desktop {
public:
    Desktop() : dir(test::LastingTempBase()) {
        for (const char* folder :
             {"home/applications", "system/applications", "extra/applications", "bin", "other"}) {
            std::filesystem::create_directories(dir / folder);
        }
        test::WriteBytes(program, "#!/bin/sh\n");
        ::chmod(program.c_str(), 0755);
        for (int i = 0; i < 30; ++i) {
            Entry("system/applications/f" + std::to_string(i) + ".desktop", About(Elsewhere()));
        }
    }

    // An Exec of the program's length that names no file.
    [[nodiscard]] std::string Elsewhere() const {
        return "/nonexistent" + std::string(program.size() - 12, 'x');
    }

    static std::string About(const std::string& exec, const std::string& terminal = "true") {
        return "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + exec +
               " %U\nTerminal=" + terminal + "\n";
    }

    void Entry(const std::string& relative, const std::string& text) const {
        const std::filesystem::path file = dir / relative;
        std::filesystem::create_directories(file.parent_path());
        test::WriteBytes(file.string(), text);
        ::chmod(file.c_str(), 0644);
    }

    // Writes to over from in the file, in place, then gives the file back its
    // size and modification time: only its change time tells.
    void ChangeInPlace(const std::string& relative, const std::string& from,
                       const std::string& to) const {
        const std::string path = dir / relative;
        ASSERT_EQ(from.size(), to.size());
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const std::size_t at = test::ReadBytes(path).find(from);
        ASSERT_NE(at, std::string::npos) << from;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, to.data(), to.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(to.size()));
        ::close(fd);
        const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    [[nodiscard]] std::vector<std::string> Folders() const {
        return {dir / "home/applications", dir / "system/applications"};
    }

    [[nodiscard]] DesktopEntrySearch Search(std::vector<std::string> folders, bool indexed) const {
        return {std::move(folders),
                dir / "bin",
                test::Files(),
                listing_,
                UserFacts::OfThisProcess(),
                indexed ? std::optional<std::string>(dir / "cache/zolt") : std::nullopt};
    }

    [[nodiscard]] Answer Find(const std::vector<std::string>& folders, bool indexed = true) const {
        FollowAll follow;
        const Arrival found = test::Files().Look(program, follow);
        const DesktopEntrySearch search = Search(folders, indexed);
        Answer answer{search.Find(program, found), search.IndexStale()};
        return answer;
    }

    // The index built over folders as if every file had long settled, then
    // the clock's ticks let pass that time, so that any change made from now
    // on shows in a change time.
    void Index(const std::vector<std::string>& folders) const {
        const std::int64_t now = FileStamps::ChangeClockNs();
        ASSERT_TRUE(Search(folders, true).UpdateIndex(now + 1));
        for (timespec tick{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &tick) == 0 &&
                              tick.tv_sec * 1'000'000'000LL + tick.tv_nsec <= now;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    test::TempDir dir;
    std::string program = dir / "bin/tool";

private:
    LinuxDirectoryEnumerator listing_{test::Files()};
};

// Whatever changed since the index was built, the search with it says what
// the files say: the same as a search without one. A change is found out
// (the index is due again), and with nothing changed the index is used
// whole.
TEST(DesktopIndexTest, NeverDecidesOtherwiseThanTheFiles) {
    struct Case {
        const char* name;
        std::function<void(Desktop&)> before;
        std::function<void(Desktop&)> change; // none: nothing changes
        std::optional<TerminalKey> expected;
        bool extraFolder = false; // the extra folder is named before the system's
        // Whether the search finds the index out of date: a change to what it
        // holds (not to a link's target, nor to a folder's trust, which are
        // asked anew anyway).
        bool noticed = true;
    };
    const auto entry = [](const char* file, const char* terminal = "true") {
        return [file, terminal](Desktop& d) { d.Entry(file, Desktop::About(d.program, terminal)); };
    };
    const std::vector<Case> cases{
        {"unchanged", entry("system/applications/a.desktop"), {}, TerminalKey::True},
        {"unchangedAndHiddenByAnEarlierId",
         [](Desktop& d) {
             d.Entry("home/applications/vendor-a.desktop", Desktop::About("/bin/sh"));
             d.Entry("system/applications/vendor/a.desktop", Desktop::About(d.program));
         },
         {},
         std::nullopt},
        {"entryAdded", {}, entry("system/applications/a.desktop"), TerminalKey::True},
        {"entryAddedInASubfolder",
         {},
         entry("system/applications/vendor/a.desktop"),
         TerminalKey::True},
        {"entryAddedThatHides", entry("system/applications/a.desktop"),
         [](Desktop& d) { d.Entry("home/applications/a.desktop", Desktop::About("/bin/sh")); },
         std::nullopt},
        {"changedInPlaceWithTheSameSizeAndTime", entry("system/applications/a.desktop"),
         [](Desktop& d) {
             d.ChangeInPlace("system/applications/a.desktop", "Terminal=true", "Terminal=nope");
         },
         TerminalKey::False},
        {"anotherProgramsEntryChangedInPlaceToNameIt",
         {},
         [](Desktop& d) {
             d.ChangeInPlace("system/applications/f17.desktop", d.Elsewhere(), d.program);
         },
         TerminalKey::True},
        {"entryRemoved", entry("system/applications/a.desktop"),
         [](Desktop& d) { std::filesystem::remove(d.dir / "system/applications/a.desktop"); },
         std::nullopt},
        {"entryMadeWritableByOthers", entry("system/applications/a.desktop"),
         [](Desktop& d) { ::chmod((d.dir / "system/applications/a.desktop").c_str(), 0666); },
         std::nullopt},
        {"folderMadeWritableByOthers", entry("system/applications/a.desktop"),
         [](Desktop& d) { ::chmod((d.dir / "system/applications").c_str(), 0777); }, std::nullopt,
         false, false},
        {"subfolderNoLongerOpenToOthers",
         [](Desktop& d) {
             d.Entry("system/applications/vendor/a.desktop", Desktop::About(d.program));
             ::chmod((d.dir / "system/applications/vendor").c_str(), 0777);
         },
         [](Desktop& d) { ::chmod((d.dir / "system/applications/vendor").c_str(), 0755); },
         TerminalKey::True},
        {"entryRenamedUnderAnIdTaken", entry("system/applications/a.desktop"),
         [](Desktop& d) {
             d.Entry("home/applications/b.desktop", Desktop::About("/bin/sh"));
             std::filesystem::rename(d.dir / "system/applications/a.desktop",
                                     d.dir / "system/applications/b.desktop");
         },
         std::nullopt},
        {"linkedEntryChangedInPlace",
         [](Desktop& d) {
             d.Entry("other/l.desktop", Desktop::About(d.program));
             std::filesystem::create_symlink(d.dir / "other/l.desktop",
                                             d.dir / "system/applications/l.desktop");
         },
         [](Desktop& d) { d.ChangeInPlace("other/l.desktop", "Terminal=true", "Terminal=nope"); },
         TerminalKey::False, false, false},
        {"folderAddedToTheList", entry("system/applications/a.desktop"),
         [](Desktop& d) {
             d.Entry("extra/applications/a.desktop", Desktop::About(d.program, "false"));
         },
         TerminalKey::False, true},
    };
    for (const Case& c : cases) {
        Desktop d;
        if (c.before) {
            c.before(d);
        }
        ASSERT_NO_FATAL_FAILURE(d.Index(d.Folders()));
        std::vector<std::string> folders = d.Folders();
        if (c.change) {
            ASSERT_NO_FATAL_FAILURE(c.change(d));
        }
        if (c.extraFolder) {
            folders.insert(folders.begin() + 1, d.dir / "extra/applications");
        }
        const Answer indexed = d.Find(folders);
        EXPECT_EQ(indexed.key, c.expected) << c.name;
        EXPECT_EQ(d.Find(folders, false).key, c.expected) << c.name;
        EXPECT_EQ(indexed.stale, c.change && c.noticed) << c.name;
    }
}

// A file changed too near the reading may change again within the same tick
// of the clock that stamps changes: such files are read anew at every start
// until an index built later holds them, whatever their stamps say.
TEST(DesktopIndexTest, FilesChangedJustBeforeTheReadingAreReadAnew) {
    Desktop d;
    d.Entry("system/applications/a.desktop", Desktop::About(d.program));
    ASSERT_TRUE(d.Search(d.Folders(), true).UpdateIndex());
    ASSERT_NO_FATAL_FAILURE(
        d.ChangeInPlace("system/applications/a.desktop", "Terminal=true", "Terminal=nope"));
    const Answer answer = d.Find(d.Folders());
    EXPECT_EQ(answer.key, TerminalKey::False);
    EXPECT_TRUE(answer.stale);
}

// Bytes that are not an index built for these folders and this user, whole,
// are no index: never believed, and due to be built anew.
TEST(DesktopIndexTest, ADamagedOrForeignIndexIsNoIndex) {
    Desktop d;
    d.Entry("system/applications/a.desktop", Desktop::About(d.program));
    ASSERT_NO_FATAL_FAILURE(d.Index(d.Folders()));
    const std::string path = *d.Search(d.Folders(), true).IndexPath();
    const std::string good = test::ReadBytes(path);
    ASSERT_FALSE(d.Find(d.Folders()).stale);

    std::vector<std::pair<std::string, std::string>> bad{
        {"empty", ""},
        {"truncated", good.substr(0, good.size() - 1)},
        {"lengthened", good + '\0'},
        {"anotherFormat", "[Desktop Entry]\nExec=tool\nTerminal=true\n"},
    };
    // Bytes all along it, one bit changed in each.
    for (std::size_t at = 0; at < good.size(); at += 61) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        bad.emplace_back("byte" + std::to_string(at), std::move(flipped));
    }
    // Built for other folders, and put in its place.
    {
        Desktop other;
        ASSERT_NO_FATAL_FAILURE(other.Index(other.Folders()));
        bad.emplace_back("otherFolders",
                         test::ReadBytes(*other.Search(other.Folders(), true).IndexPath()));
    }
    for (const auto& [name, bytes] : bad) {
        test::WriteBytes(path, bytes);
        const Answer answer = d.Find(d.Folders());
        EXPECT_EQ(answer.key, TerminalKey::True) << name;
        EXPECT_TRUE(answer.stale) << name;
    }
}

// Starts that build at once leave one whole index, and nothing else; a start
// meanwhile decides as the files say (an index replaced while it was opened
// is none).
TEST(DesktopIndexTest, BuildsAtOnceLeaveOneWholeIndex) {
    Desktop d;
    d.Entry("system/applications/a.desktop", Desktop::About(d.program));
    ASSERT_NO_FATAL_FAILURE(d.Index(d.Folders()));
    std::vector<pid_t> builders;
    for (int i = 0; i < 4; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool ok = true;
            for (int round = 0; round < 25; ++round) {
                // A build that finds the index replaced under it writes nothing.
                (void)d.Search(d.Folders(), true).UpdateIndex(FileStamps::ChangeClockNs());
                ok = ok && d.Find(d.Folders()).key == TerminalKey::True;
            }
            std::_Exit(ok ? 0 : 1);
        }
        builders.push_back(child);
    }
    for (const pid_t child : builders) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(d.dir / "cache/zolt")) {
        names.push_back(item.path().filename());
    }
    EXPECT_EQ(names.size(), 1U);
    const Answer answer = d.Find(d.Folders());
    EXPECT_EQ(answer.key, TerminalKey::True);
    EXPECT_FALSE(answer.stale);
}

// What another user could have put there or changed is never believed, and
// never written over: the index of the asker's own, built as the asker, in a
// cache folder judged as every file is.
struct PlantedCase {
    const char* name;
    // Done as root between the asker's build and the asker's search.
    void (*plant)(const std::string& root, const std::string& index, uid_t other);
    bool believed;
};

class DesktopIndexAttackTest : public testing::TestWithParam<std::tuple<PlantedCase, test::Asker>> {
};

// The asker's answer to fn, in a child process that has become the asker.
int AsAsker(test::Asker asker, const std::function<bool()>& fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::_Exit(!test::BecomeAsker(asker) ? 2 : fn() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST_P(DesktopIndexAttackTest, AnIndexOthersCouldHaveWrittenIsNeverBelieved) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    const auto& [c, asker] = GetParam();
    using test::ItemKind;
    using test::Who;
    const test::RealTree tree(asker, test::LastingTempBase());
    if (!tree.ReachableAndLasting()) {
        GTEST_SKIP() << "this system keeps the asking user out of " << tree.Dir().path()
                     << " or lets others change the way there or add to it";
    }
    const std::string root = tree.Dir().path().string() + "/";
    ASSERT_NO_FATAL_FAILURE(tree.Build({
        {"bin/tool"},
        {"apps/a.desktop", ItemKind::File, 0644, Who::Me,
         "[Desktop Entry]\nExec=@bin/tool\nTerminal=true\n"},
        {"cache", ItemKind::Folder, 0700},
    }));
    const std::vector<std::string> folders{root + "apps"};
    const LinuxDirectoryEnumerator listing(test::Files());
    const auto search = [&] {
        return DesktopEntrySearch(folders, root + "bin", test::Files(), listing,
                                  UserFacts::OfThisProcess(), root + "cache/zolt");
    };
    // Its answer, and whether it used an index.
    const auto believed = [&] {
        FollowAll follow;
        const Arrival program = test::Files().Look(root + "bin/tool", follow);
        const DesktopEntrySearch s = search();
        return s.Find(root + "bin/tool", program) == TerminalKey::True && !s.IndexStale();
    };
    ASSERT_EQ(AsAsker(asker, [&] { return search().UpdateIndex(FileStamps::ChangeClockNs() + 1); }),
              0);
    const std::string index =
        root + "cache/zolt/" + DesktopIndex::FileName(folders, tree.Uid(Who::Me));
    c.plant(root, index, tree.Uid(Who::Other));
    EXPECT_EQ(AsAsker(asker, believed), c.believed ? 0 : 1);
    if (!c.believed) {
        // Nor written over, nor followed.
        const std::string before = test::ReadBytes(index);
        EXPECT_EQ(AsAsker(asker, [&] { return !search().UpdateIndex(); }), 0);
        EXPECT_EQ(test::ReadBytes(index), before);
    }
}

const std::vector<PlantedCase> kPlanted{
    // The asker's own, as built: the rows below differ from it in one way.
    {"ownIndexInOwnFolder", [](const std::string&, const std::string&, uid_t) {}, true},
    {"indexOfAnotherUser",
     [](const std::string&, const std::string& index, uid_t other) {
         ASSERT_EQ(::chown(index.c_str(), other, other), 0);
     },
     false},
    {"indexOthersMayWrite",
     [](const std::string&, const std::string& index, uid_t) {
         ASSERT_EQ(::chmod(index.c_str(), 0666), 0);
     },
     false},
    {"cacheFolderOfAnotherUser",
     [](const std::string& root, const std::string&, uid_t other) {
         ASSERT_EQ(::chown((root + "cache/zolt").c_str(), other, other), 0);
     },
     false},
    {"cacheFolderOthersMayAddTo",
     [](const std::string& root, const std::string&, uid_t) {
         ASSERT_EQ(::chown((root + "cache/zolt").c_str(), 0, 0), 0);
         ASSERT_EQ(::chmod((root + "cache/zolt").c_str(), 01777), 0);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Table, DesktopIndexAttackTest,
                         testing::Combine(testing::ValuesIn(kPlanted),
                                          testing::Values(test::Asker::RootWithoutOverrides,
                                                          test::Asker::Nobody)),
                         test::CaseAndAskerName());

} // namespace
} // namespace zolt
