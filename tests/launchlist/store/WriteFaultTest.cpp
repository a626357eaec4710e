// The write of the list through every fault: each system call of a rewrite,
// in both ways of writing (a temporary file put in place; the file rewritten
// in place by way of a record, where the folder takes no new file), fails
// with an error, is cut short by SIGKILL, or is hit by SIGTERM. Whatever
// happens, the next reader finds the old list or the new one, never a mix;
// an error says so only when the old list stands, and a write that says it
// stored the list did; a later write leaves nothing behind.
#include "launchlist/edit/ListEditor.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "launchlist/store/Texts.hpp"
#include "platform/LocaleCollator.hpp"
#include "platform/UniqueFd.hpp"
#include "support/ErrorMessage.hpp"
#include "support/ListReads.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace zolt {
namespace {

namespace fs = std::filesystem;

enum class Mode { Replace, InPlace };
enum class Fault { Error, Kill, Terminate };

// The kernel's calls, counted; the one numbered at (from 1) fails with error,
// or the process is killed or sent SIGTERM there. In place, the list's folder
// refuses the temporary file, as a folder the user may not write does.
class FaultingCalls final : public WholeFile::Calls {
public:
    Mode mode = Mode::Replace;
    int at = 0;
    Fault fault = Fault::Error;
    int error = EIO;
    int signal = SIGTERM;
    // Instead of at: the nth call (from 1) of the one named.
    std::string named;
    int nth = 0;

    [[nodiscard]] int Count() const { return count_; }
    [[nodiscard]] const std::vector<std::string>& Names() const { return names_; }

    int OpenAt(int folder, const char* name, int flags, mode_t m) const override {
        if (mode == Mode::InPlace && (flags & O_CREAT) != 0 &&
            std::string_view(name).starts_with(".zolt.INI.")) {
            errno = EACCES;
            return -1;
        }
        return Call("openat", [&] { return Real().OpenAt(folder, name, flags, m); });
    }
    int Close(int fd) const override {
        // A delayed write error: the descriptor is gone all the same.
        return Call(
            "close", [&] { return Real().Close(fd); }, [&] { (void)Real().Close(fd); });
    }
    ssize_t PRead(int fd, char* into, std::size_t n, off_t offset) const override {
        return Call("pread", [&] { return Real().PRead(fd, into, n, offset); });
    }
    ssize_t PWrite(int fd, const char* bytes, std::size_t n, off_t offset) const override {
        return Call("pwrite", [&] { return Real().PWrite(fd, bytes, n, offset); });
    }
    int FStat(int fd, struct stat* st) const override {
        return Call("fstat", [&] { return Real().FStat(fd, st); });
    }
    int FStatAt(int folder, const char* name, struct stat* st) const override {
        return Call("fstatat", [&] { return Real().FStatAt(folder, name, st); });
    }
    int FSync(int fd) const override {
        return Call("fsync", [&] { return Real().FSync(fd); });
    }
    int FTruncate(int fd, off_t size) const override {
        return Call("ftruncate", [&] { return Real().FTruncate(fd, size); });
    }
    int FChmod(int fd, mode_t m) const override {
        return Call("fchmod", [&] { return Real().FChmod(fd, m); });
    }
    int FChown(int fd, uid_t owner, gid_t group) const override {
        return Call("fchown", [&] { return Real().FChown(fd, owner, group); });
    }
    int Flock(int fd, int operation) const override {
        return Call("flock", [&] { return Real().Flock(fd, operation); });
    }
    int RenameAt2(int folder, const char* from, const char* to, unsigned flags) const override {
        return Call("renameat2", [&] { return Real().RenameAt2(folder, from, to, flags); });
    }
    int LinkAt(int folder, const char* from, const char* to) const override {
        return Call("linkat", [&] { return Real().LinkAt(folder, from, to); });
    }
    int UnlinkAt(int folder, const char* name) const override {
        return Call("unlinkat", [&] { return Real().UnlinkAt(folder, name); });
    }
    bool ListNames(int folder, std::vector<std::string>& names) const override {
        return Call("listnames", [&] { return Real().ListNames(folder, names) ? 0 : -1; }) == 0;
    }

private:
    static const WholeFile::Calls& Real() { return WholeFile::Kernel(); }

    template <typename Real, typename OnError = void (*)()>
    auto Call(
        const char* name, Real&& real, OnError&& onError = [] {}) const -> decltype(real()) {
        ++count_;
        names_.emplace_back(name);
        const int ofName =
            static_cast<int>(std::count(names_.begin(), names_.end(), std::string(name)));
        const bool hit = named.empty() ? count_ == at : (named == name && ofName == nth);
        if (hit) {
            switch (fault) {
            case Fault::Error:
                onError();
                errno = error;
                return static_cast<decltype(real())>(-1);
            case Fault::Kill:
                ::raise(SIGKILL);
                break;
            case Fault::Terminate:
                ::kill(::getpid(), signal);
                break;
            }
        }
        return real();
    }

    mutable int count_ = 0;
    mutable std::vector<std::string> names_;
};

std::vector<std::string> List(char tag, std::size_t n) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < n; ++i) {
        list.push_back("/opt/" + std::string(1, tag) + "/program-" + std::to_string(i));
    }
    return list;
}

// What a folder holds, by name.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class WriteFaultTest : public testing::Test {
protected:
    WriteFaultTest() {
        fs::create_directories(app);
        fs::create_directories(state);
        // The old list, of as many entries as the new one, so that a torn file
        // reads as neither.
        test::WriteBytes(path, "; mine\r\n" + test::IniWith(a, test::LineEnd::CrLf));
    }

    [[nodiscard]] SettingsFile Settings(const WholeFile::Calls& calls) const {
        return {SettingsLocation{SettingsLocation::Kind::BesideProgram, path, {}, state},
                TextRules::Posix(), test::Files(), UserFacts::OfThisProcess(), calls};
    }
    [[nodiscard]] SettingsFile Settings() const { return Settings(WholeFile::Kernel()); }

    // The write of b over a, judged by a read before.
    void WriteB(const WholeFile::Calls& calls) const {
        const SettingsFile::Judged judged = Settings().Open().Judgement();
        Settings(calls).WriteIni(b, judged);
    }

    // The wait status of a child that writes b and exits 0, or 3 if the write
    // throws: the faults that kill or signal end the child, not the test.
    // The child takes each signal as a program started by a desktop does
    // (the test may run as a background job, SIGINT ignored), or ignores
    // `ignored`.
    [[nodiscard]] int StatusOfWriteBInAChild(const WholeFile::Calls& calls, int ignored = 0) const {
        const pid_t child = ::fork();
        if (child == 0) {
            for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
                (void)::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
            }
            try {
                WriteB(calls);
            } catch (...) {
                std::_Exit(3);
            }
            std::_Exit(0);
        }
        int status = -1;
        EXPECT_GE(child, 0);
        EXPECT_EQ(child > 0 ? ::waitpid(child, &status, 0) : child, child);
        return status;
    }

    // The list as the next start reads it: a or b, nothing else.
    [[nodiscard]] std::vector<std::string> Read() const { return test::ReadList(Settings()); }

    // A later write stores c and leaves nothing else in either folder.
    void ExpectALaterWriteCleansUp() const {
        const SettingsFile settings = Settings();
        settings.WriteIni(c, settings.Open().Judgement());
        EXPECT_EQ(Read(), c);
        EXPECT_EQ(Names(app), std::vector<std::string>{"zolt.INI"});
        EXPECT_EQ(Names(state), std::vector<std::string>{});
    }

    // The calls of a write that nothing faults.
    [[nodiscard]] std::vector<std::string> CallsOf(Mode mode) const {
        FaultingCalls calls;
        calls.mode = mode;
        WriteB(calls);
        EXPECT_EQ(Read(), b);
        test::WriteBytes(path, "; mine\r\n" + test::IniWith(a, test::LineEnd::CrLf));
        return calls.Names();
    }

    test::TempDir dir;
    std::string app = dir / "app";
    std::string state = dir / "state";
    std::string path = dir / "app/zolt.INI";
    std::vector<std::string> a = List('a', 3000);
    std::vector<std::string> b = List('b', 3000);
    std::vector<std::string> c = List('c', 1);
};

struct FaultCase {
    const char* name;
    Mode mode;
    Fault fault;
    int error = 0;

    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFaultTableTest : public WriteFaultTest, public testing::WithParamInterface<FaultCase> {};

// One row per call of the write: the row's fault hits that call.
TEST_P(WriteFaultTableTest, TheNextReadFindsTheOldListOrTheNewOneAndTheWriteSaysWhich) {
    const FaultCase& c = GetParam();
    const std::vector<std::string> names = CallsOf(c.mode);
    ASSERT_GT(names.size(), 10U);
    int stored = 0;
    for (int at = 1; at <= static_cast<int>(names.size()); ++at) {
        SCOPED_TRACE("call " + std::to_string(at) + ": " + names[static_cast<std::size_t>(at - 1)]);
        test::WriteBytes(path, "; mine\r\n" + test::IniWith(a, test::LineEnd::CrLf));
        FaultingCalls calls;
        calls.mode = c.mode;
        calls.at = at;
        calls.fault = c.fault;
        calls.error = c.error;
        if (c.fault == Fault::Error) {
            std::optional<std::string> error;
            bool storedAnyway = false;
            try {
                WriteB(calls);
            } catch (const SettingsFile::StoredWithError& e) {
                error = e.what();
                storedAnyway = true;
            } catch (const Error& e) {
                error = e.what();
            }
            // Nothing written is said only of the old list, stored only of the new.
            const std::vector<std::string> now = Read();
            EXPECT_EQ(now, error && !storedAnyway ? a : b) << error.value_or("(no error)");
            if (error && !storedAnyway) {
                EXPECT_EQ(*error, WriteRefusedMessage(path, TextRules::Posix()));
            }
            stored += now == b ? 1 : 0;
        } else {
            const int status = StatusOfWriteBInAChild(calls);
            if (c.fault == Fault::Kill) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                const std::vector<std::string> now = Read();
                EXPECT_TRUE(now == a || now == b);
                stored += now == b ? 1 : 0;
            } else {
                // The signal waits for the write, which ends whole, leaving nothing.
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
                EXPECT_EQ(Read(), b);
                EXPECT_EQ(Names(app), std::vector<std::string>{"zolt.INI"});
                EXPECT_EQ(Names(state), std::vector<std::string>{});
            }
        }
        ExpectALaterWriteCleansUp();
        if (HasFailure()) {
            return;
        }
    }
    RecordProperty("rows", static_cast<int>(names.size()));
    RecordProperty("stored", stored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFaultTableTest,
    testing::Values(FaultCase{"replaceEIO", Mode::Replace, Fault::Error, EIO},
                    FaultCase{"replaceENOSPC", Mode::Replace, Fault::Error, ENOSPC},
                    FaultCase{"replaceEDQUOT", Mode::Replace, Fault::Error, EDQUOT},
                    FaultCase{"replaceEINTR", Mode::Replace, Fault::Error, EINTR},
                    FaultCase{"replaceSIGKILL", Mode::Replace, Fault::Kill},
                    FaultCase{"replaceSIGTERM", Mode::Replace, Fault::Terminate},
                    FaultCase{"inPlaceEIO", Mode::InPlace, Fault::Error, EIO},
                    FaultCase{"inPlaceENOSPC", Mode::InPlace, Fault::Error, ENOSPC},
                    FaultCase{"inPlaceEDQUOT", Mode::InPlace, Fault::Error, EDQUOT},
                    FaultCase{"inPlaceEINTR", Mode::InPlace, Fault::Error, EINTR},
                    FaultCase{"inPlaceSIGKILL", Mode::InPlace, Fault::Kill},
                    FaultCase{"inPlaceSIGTERM", Mode::InPlace, Fault::Terminate}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A failure after the new list took the old one's place is told as what it
// is: stored, but not flushed, or with the old list left under a hidden name
// (which a later write removes).
TEST_F(WriteFaultTest, AFailureAfterTheListWasPutInPlaceSaysSo) {
    const std::string kept = [&] {
        FaultingCalls calls;
        calls.named = "unlinkat";
        calls.nth = 1; // the old list, now under the temporary name
        calls.error = EIO;
        try {
            WriteB(calls);
        } catch (const SettingsFile::StoredWithError& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    }();
    EXPECT_EQ(Read(), b);
    ASSERT_EQ(Names(app).size(), 2U);
    const std::string hidden = Names(app).front();
    EXPECT_EQ(kept, OldKeptMessage(path, app + "/" + hidden, TextRules::Posix()));
    EXPECT_EQ(test::ReadBytes(app + "/" + hidden),
              "; mine\r\n" + test::IniWith(a, test::LineEnd::CrLf));
    ExpectALaterWriteCleansUp();

    FaultingCalls calls;
    calls.named = "fsync";
    calls.nth = 2; // the temporary file's, then the folder's
    calls.error = EIO;
    EXPECT_EQ(test::ErrorMessage([&] { WriteB(calls); }),
              NotDurableMessage(path, TextRules::Posix()));
    EXPECT_EQ(Read(), b);
}

// Calls that send the writer signal at its second pwrite, midway through
// the list in either way of writing.
FaultingCalls SignalAtTheSecondWrite(Mode mode, int signal) {
    FaultingCalls calls;
    calls.mode = mode;
    calls.named = "pwrite";
    calls.nth = 2;
    calls.fault = Fault::Terminate;
    calls.signal = signal;
    return calls;
}

// SIGINT and SIGHUP wait for the write as SIGTERM does (the table's rows),
// in both ways of writing.
TEST_F(WriteFaultTest, ASignalDuringTheWriteEndsTheProgramOnceTheWriteIsWhole) {
    for (const Mode mode : {Mode::Replace, Mode::InPlace}) {
        for (const int signal : {SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::to_string(signal));
            test::WriteBytes(path, test::IniWith(a));
            const int status = StatusOfWriteBInAChild(SignalAtTheSecondWrite(mode, signal));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(Read(), b);
            EXPECT_EQ(Names(app), std::vector<std::string>{"zolt.INI"});
            EXPECT_EQ(Names(state), std::vector<std::string>{});
        }
    }
}

// Started ignoring a signal (nohup), the program still ignores it during a
// write: the write ends whole and the program goes on.
TEST_F(WriteFaultTest, ASignalTheProgramIgnoresStaysIgnoredDuringTheWrite) {
    for (const Mode mode : {Mode::Replace, Mode::InPlace}) {
        SCOPED_TRACE(mode == Mode::Replace ? "replace" : "in place");
        test::WriteBytes(path, test::IniWith(a));
        const int status = StatusOfWriteBInAChild(SignalAtTheSecondWrite(mode, SIGHUP), SIGHUP);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(Read(), b);
        EXPECT_EQ(Names(app), std::vector<std::string>{"zolt.INI"});
    }
}

// Two dialogs open on one list, in each way of writing: the first OK stores
// its list, the second is refused as over a replaced list, and so is an OK
// over a list edited in place while the dialog was open.
TEST_F(WriteFaultTest, OKRefusesAListChangedSinceTheDialogLoadedIt) {
    const TextRules rules = TextRules::Posix();
    const LocaleCollator collator("C.UTF-8", rules);
    const std::string refused = WriteRefusedMessage(path, rules);
    for (const Mode mode : {Mode::Replace, Mode::InPlace}) {
        SCOPED_TRACE(mode == Mode::Replace ? "replace" : "in place");
        test::WriteBytes(path, test::IniWith({"/opt/a"}));
        FaultingCalls calls;
        calls.mode = mode;
        ListEditor first(Settings(calls), collator, rules);
        ListEditor second(Settings(calls), collator, rules);
        ASSERT_EQ(first.Add("/opt/first"), ListEditor::AddOutcome::Added);
        ASSERT_EQ(second.Add("/opt/second"), ListEditor::AddOutcome::Added);
        first.OK();
        EXPECT_EQ(test::ErrorMessage([&] { second.OK(); }), refused);
        EXPECT_FALSE(second.Closed());
        EXPECT_EQ(Read(), (std::vector<std::string>{"/opt/a", "/opt/first"}));

        // Edited in place, same size: only the bytes tell.
        ListEditor third(Settings(calls), collator, rules);
        const std::string edited = test::IniWith({"/opt/A", "/opt/first"});
        ASSERT_EQ(edited.size(), test::ReadBytes(path).size());
        {
            const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
            ASSERT_EQ(::pwrite(fd.get(), edited.data(), edited.size(), 0),
                      static_cast<ssize_t>(edited.size()));
        }
        EXPECT_EQ(test::ErrorMessage([&] { third.OK(); }), refused);
        EXPECT_EQ(test::ReadBytes(path), edited);
    }
}

// OK over a list it does not change leaves the file as it was, byte for byte
// and the same file.
TEST_F(WriteFaultTest, OKOnAnUnchangedListLeavesTheFileAsItWas) {
    const TextRules rules = TextRules::Posix();
    const LocaleCollator collator("C.UTF-8", rules);
    const std::string before =
        "; mine\r\n[ItemCount]\r\n  Count = 2 \r\n[Item]\r\n\tFile0 = \"/opt/a\"\r\nfile1=/opt/b";
    test::WriteBytes(path, before);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ListEditor editor(Settings(), collator, rules);
    editor.OK();
    EXPECT_TRUE(editor.Closed());
    EXPECT_EQ(test::ReadBytes(path), before);
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, st.st_ino);
}

// A record left by a rewrite in place that was killed is completed or undone
// by the next read: here, one killed halfway through its new bytes.
TEST_F(WriteFaultTest, TheNextStartUndoesARewriteInPlaceCutShort) {
    FaultingCalls calls;
    calls.mode = Mode::InPlace;
    // The record's header and the old bytes' two pieces, then the new bytes'
    // first piece: killed before their second.
    calls.named = "pwrite";
    calls.nth = 5;
    calls.fault = Fault::Kill;
    const int status = StatusOfWriteBInAChild(calls);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(Names(state).size(), 1U) << "the record";
    EXPECT_NE(test::ReadBytes(path), "; mine\r\n" + test::IniWith(a, test::LineEnd::CrLf))
        << "torn";
    EXPECT_EQ(Read(), a);
    EXPECT_EQ(test::ReadBytes(path), "; mine\r\n" + test::IniWith(a, test::LineEnd::CrLf));
    EXPECT_EQ(Names(state), std::vector<std::string>{});
}

} // namespace
} // namespace zolt
