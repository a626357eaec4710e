/*
 * Pins down, byte for byte, how INI text is read and rewritten. Rows of a table give a text, a
 * lookup or a set of changes, and the one right answer; Get and ScanFile turn the visitor
 * interface into a single lookup and a scan of a file on disk. The rows run in the default piece
 * size and again in pieces of a few bytes, so parser state lost between two pieces shows as a
 * difference. Separate tests cover stopping early, unreadable paths, and a rewrite whose source
 * changes or whose reads or writes fail.
 */
#include "launchlist/store/ProfileFile.hpp"

#include "platform/AsciiCase.hpp"
#include "platform/UniqueFd.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace zolt {
namespace {

using Change = ProfileFile::Change;

// The file at path, read in pieces of chunk bytes: a missing one has none.
void ScanFile(const std::string& path, std::string_view section,
              const ProfileFile::KeyVisitor& visit,
              std::size_t chunk = ProfileFile::kScanChunkBytes) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const std::string_view sections[] = {section};
    // A missing file is a read error: it has no keys either way.
    (void)ProfileFile::Scan(WholeFile::ReaderOf(fd.get()), sections, visit, chunk);
}

// The value of the first key of that name in the section of that name, as a
// reader that looks one key up finds it.
std::optional<std::string> Get(std::string_view bytes, std::string_view section,
                               std::string_view key) {
    std::optional<std::string> value;
    const std::string_view sections[] = {section};
    ProfileFile::ScanBytes(bytes, sections, [&](std::string_view s, const ProfileFile::Key& k) {
        // One section was asked for, so a key from any other is a failure. Case is ignored because
        // the section may come back in the file's own spelling.
        EXPECT_TRUE(AsciiEqualIgnoringCase(s, section)) << s;
        if (!AsciiEqualIgnoringCase(k.name, key)) {
            return ProfileFile::ScanStep::Continue;
        }
        // The first key of the name answers, even one without a value.
        if (k.hasValue) {
            value = std::string(k.value);
        }
        // Stopping here makes the first key win: with "k=1" followed by "K=2", going on would
        // overwrite 1 with 2.
        return ProfileFile::ScanStep::Stop;
    });
    return value;
}

// One lookup and its answer. Expecting nullopt means no value is to be had, while "" means a key
// with nothing after its equals sign. The text is a std::string so that a row can hold a NUL byte.
struct ReadCase {
    const char* name;
    std::string text;
    std::string section;
    const char* key;
    std::optional<std::string> expected;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ProfileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ReadsAsTheWindowsReaderDoes) {
    const ReadCase& c = GetParam();
    const auto value = Get(std::string_view(c.text), c.section, c.key);
    // A mismatch in presence ends the test here, so c.expected is dereferenced below only when it
    // holds a value.
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
        EXPECT_EQ(*value, *c.expected);
    }
}

// The file read in pieces must find what a read of the whole bytes finds,
// wherever the pieces split a line, a CRLF or the byte-order mark.
TEST_P(ProfileReadTest, ScanFindsTheSameKeysWhateverThePieces) {
    const ReadCase& c = GetParam();
    test::TempDir dir;
    const std::string path = dir / "p.INI";
    test::WriteBytes(path, c.text);
    // section, name, value, whether it has one
    using Found = std::tuple<std::string, std::string, std::string, bool>;
    // Makes a visitor that records each key it is given and lets the scan go on. It refers to
    // found, so the vector must outlive the scan; the tuple holds its own copies of the strings.
    const auto collect = [](std::vector<Found>& found) {
        return [&found](std::string_view section, const ProfileFile::Key& key) {
            found.emplace_back(section, key.name, key.value, key.hasValue);
            return ProfileFile::ScanStep::Continue;
        };
    };
    const std::string_view sections[] = {c.section};
    std::vector<Found> whole;
    // One byte more than the text lets it fit in a single piece, which makes this the reference
    // for the split reads. It also keeps the size above zero for the row with an empty text.
    ProfileFile::ScanBytes(c.text, sections, collect(whole), c.text.size() + 1);
    // Pieces of 1 byte split each CRLF and the three-byte mark; 2, 3 and 7 move the cuts to other
    // places.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                    ProfileFile::kScanChunkBytes}) {
        std::vector<Found> scanned;
        ScanFile(path, c.section, collect(scanned), chunk);
        std::optional<std::string> value;
        // Remembers that the name was met, apart from whether it had a value. With "k" followed by
        // "k=/b" the first key leaves value empty, and without this flag the second would then
        // supply /b.
        bool met = false;
        for (const auto& [section, name, v, hasValue] : scanned) {
            if (!met && AsciiEqualIgnoringCase(section, c.section) &&
                AsciiEqualIgnoringCase(name, c.key)) {
                met = true;
                value = hasValue ? std::optional(v) : std::nullopt;
            }
        }
        // Compares all keys in file order, including duplicates and keys without a value. The
        // check against the table is still needed, since both scans could agree on the same wrong
        // keys.
        EXPECT_EQ(scanned, whole) << "chunk " << chunk;
        EXPECT_EQ(value, c.expected) << "chunk " << chunk;
        std::vector<Found> inMemory;
        ProfileFile::ScanBytes(c.text, sections, collect(inMemory), chunk);
        EXPECT_EQ(inMemory, whole) << "chunk " << chunk;
    }
}

// The key on which the visitor says Stop has already been delivered, so b is recorded and c never
// arrives. For a file that cannot be opened the visitor must not run at all.
TEST(ProfileFileTest, ScanStopsWhenTold) {
    test::TempDir dir;
    const std::string path = dir / "p.INI";
    test::WriteBytes(path, "[S]\na=1\nb=2\nc=3\n");
    std::vector<std::string> seen;
    ScanFile(path, "S", [&](std::string_view, const ProfileFile::Key& key) {
        seen.emplace_back(key.name);
        return key.name == "b" ? ProfileFile::ScanStep::Stop : ProfileFile::ScanStep::Continue;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    ScanFile(dir / "missing.INI", "S", [&](std::string_view, const ProfileFile::Key&) {
        ADD_FAILURE() << "a missing file has no keys";
        return ProfileFile::ScanStep::Continue;
    });
}

// The NUL row passes its length, 10, because a plain literal would end at the NUL; the value is "a
// " up to that byte and then loses its blank. The row with 0x1A inside a value splits its literal,
// as the b after it would otherwise be read as one more hex digit. A quoted value of 2000 bytes
// still yields 1023 of them, so the opening quote uses up none of the limit. A section name of
// 1024 bytes is not found even when asked for by that very name.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileReadTest,
    testing::Values(
        ReadCase{"plain", "[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"caseInsensitiveNames", "[iTeMcOuNt]\ncOuNt=3\n", "ItemCount", "COUNT", "3"},
        ReadCase{"trimmed", "  [ S ]  \n\t k \t=  v w \t\n", "S", "k", "v w"},
        ReadCase{"doubleQuotes", "[S]\nk=\" v \"\n", "S", "k", " v "},
        ReadCase{"singleQuotes", "[S]\nk='v'\n", "S", "k", "v"},
        ReadCase{"unmatchedQuotes", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
        ReadCase{"loneQuote", "[S]\nk=\"\n", "S", "k", "\""},
        ReadCase{"emptyValue", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"missingKey", "[S]\nother=1\n", "S", "k", std::nullopt},
        ReadCase{"missingSection", "[T]\nk=1\n", "S", "k", std::nullopt},
        ReadCase{"emptyFile", "", "S", "k", std::nullopt},
        ReadCase{"firstKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"firstSectionWins", "[S]\na=1\n[s]\nk=2\n", "S", "k", std::nullopt},
        ReadCase{"keyBeforeAnySection", "k=1\n[S]\n", "S", "k", std::nullopt},
        ReadCase{"commentIsNoKey", "[S]\n;k=1\n", "S", "k", std::nullopt},
        ReadCase{"lineWithoutEqualsIsAKeyWithoutValue", "[S]\nk\n", "S", "k", std::nullopt},
        ReadCase{"keyWithoutEqualsWinsOverALaterOne", "[S]\r\nk\r\nk=/b\r\n", "S", "k",
                 std::nullopt},
        ReadCase{"keyWithoutEqualsTrimmed", "[S]\r\n k \r\nk=/b\r\n", "S", "k", std::nullopt},
        ReadCase{"valueHoldsEquals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ReadCase{"crlf", "[S]\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"crOnly", "[S]\rk=v\r", "S", "k", "v"},
        ReadCase{"mixedEndings", "[S]\r\na=1\rk=v\n", "S", "k", "v"},
        ReadCase{"noFinalEnding", "[S]\nk=v", "S", "k", "v"},
        ReadCase{"byteOrderMark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        // A "[" line without "]" is an ordinary line: no section, and a key.
        ReadCase{"bracketWithoutCloseIsNoSection", "[S\nk=v\n", "S", "k", std::nullopt},
        ReadCase{"bracketWithoutCloseEndsNoSection",
                 "[ItemCount]\r\n[\r\nCount=1\r\n[Item]\r\nFile0=/a\r\n", "ItemCount", "Count",
                 "1"},
        ReadCase{"bracketWithoutCloseIsAKey", "[S]\n  [abc = 5\n", "S", "[abc", "5"},
        ReadCase{"sectionNameToTheLastBracket", "[a]b]\nk=1\n", "a]b", "k", "1"},
        // Form feed, vertical tab and 0x1A are trimmed as blanks are.
        ReadCase{"endOfFileMarkTrimmed", "[ItemCount]\r\nCount=2\x1a", "ItemCount", "Count", "2"},
        ReadCase{"formFeedAndVerticalTabTrimmed", "\f[\vItemCount\f]\r\n\f\vCount\f = \v2\f \r\n",
                 "ItemCount", "Count", "2"},
        ReadCase{"trimmedBeforeQuotesGo", "[S]\nk=\" v \"\x1a\n", "S", "k", " v "},
        ReadCase{"endOfFileMarkInsideAValueStays",
                 "[S]\nk= a\x1a"
                 "b \n",
                 "S", "k",
                 "a\x1a"
                 "b"},
        ReadCase{"nulEndsValue", std::string("[S]\nk=a \0b\n", 10), "S", "k", "a"},
        ReadCase{"valueCutTo1023", "[S]\nk=" + std::string(2000, 'x') + "\n", "S", "k",
                 std::string(1023, 'x')},
        // Lines longer than anything held: names and values are
        // still trimmed, unquoted and cut as above.
        ReadCase{"quotedValueCutTo1023", "[S]\nk=\"" + std::string(2000, 'x') + "\"\n", "S", "k",
                 std::string(1023, 'x')},
        ReadCase{"farBlanksAroundNameAndValue",
                 "[S]\n" + std::string(5000, ' ') + "k" + std::string(5000, '\t') + "=" +
                     std::string(5000, ' ') + "v" + std::string(5000, ' ') + "\n",
                 "S", "k", "v"},
        ReadCase{"sectionNameBeforeAFarLastBracket",
                 "[ S" + std::string(5000, ' ') + "]" + std::string(5000, 'x') + "\nk=v\n", "S",
                 "k", "v"},
        ReadCase{"nameLongerThanAnyAskedForMatchesNone", "[" + std::string(1024, 'S') + "]\nk=v\n",
                 std::string(1024, 'S'), "k", std::nullopt}),
    test::CaseName{});

struct ApplyCase {
    const char* name;
    std::string original;
    std::vector<Change> changes;
    std::string expected;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }
};

// The table below feeds both tests of this fixture, even the one defined after it: GoogleTest
// pairs rows with tests when the program starts, whatever their order in the source.
class ProfileApplyTest : public testing::TestWithParam<ApplyCase> {};

TEST_P(ProfileApplyTest, ChangesOnlyWhatItMust) {
    const ApplyCase& c = GetParam();
    EXPECT_EQ(ProfileFile::Apply(c.original, c.changes), c.expected);
}

// A replaced value keeps what surrounds it. In the NUL row the value is just the "old" before the
// NUL, so 16 bytes become 14 and "tail" stays. A new key goes after the section's last line that
// is not blank, hence behind "; note" and ahead of the two empty lines. When one write names a key
// twice, the later value wins under the first spelling: n=1 and then N=2 give n=2.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileApplyTest,
    testing::Values(
        ApplyCase{"newFile",
                  "",
                  {{"A", "k", "1"}, {"B", "x", "2"}, {"A", "j", "3"}},
                  "[A]\nk=1\nj=3\n[B]\nx=2\n"},
        ApplyCase{"replaceOnlyTheValue",
                  "; head\r\n[a]\r\n  KEY = old \r\nz=1\r\n",
                  {{"A", "key", "new"}},
                  "; head\r\n[a]\r\n  KEY = new \r\nz=1\r\n"},
        ApplyCase{
            "replaceAQuotedValue", "[A]\n\tk =\t\"o l d\"\n", {{"A", "k", "n"}}, "[A]\n\tk =\tn\n"},
        ApplyCase{"replaceAnEmptyValue", "[A]\nk =  \n", {{"A", "k", "2"}}, "[A]\nk =2  \n"},
        ApplyCase{"keyWithoutEqualsGetsItsValue",
                  "[A]\r\n k \r\nk=x\r\n",
                  {{"A", "k", "2"}},
                  "[A]\r\n k =2\r\nk=x\r\n"},
        ApplyCase{"replaceAValueCutShortByANul",
                  std::string("[A]\nk= old\0tail\n", 16),
                  {{"A", "k", "n"}},
                  std::string("[A]\nk= n\0tail\n", 14)},
        ApplyCase{"unchangedValuesKeepTheirLines",
                  "[ItemCount]\r\n  Count = 2 \r\n[Item]\r\nFile0 = \"/a\"\r\nfile1=/b",
                  {{"ItemCount", "Count", "2"}, {"Item", "File0", "/a"}, {"Item", "File1", "/b"}},
                  "[ItemCount]\r\n  Count = 2 \r\n[Item]\r\nFile0 = \"/a\"\r\nfile1=/b"},
        ApplyCase{"oneChangedValueAmongUnchangedOnes",
                  "[A]\r\n a = 1\r\n b = 2\r\n",
                  {{"A", "a", "1"}, {"A", "b", "3"}, {"A", "c", "4"}},
                  "[A]\r\n a = 1\r\n b = 3\r\nc=4\r\n"},
        ApplyCase{"addAfterLastNonBlankLineOfSection",
                  "[A]\nk=1\n; note\n\n\n[B]\nx=1\n",
                  {{"A", "n", "2"}},
                  "[A]\nk=1\n; note\nn=2\n\n\n[B]\nx=1\n"},
        ApplyCase{"addSectionWithoutBlankLine",
                  "[A]\nk=1\n\n",
                  {{"B", "n", "2"}},
                  "[A]\nk=1\n\n[B]\nn=2\n"},
        ApplyCase{"lastLineWithoutEndingGetsOne", "[A]\nk=1", {{"A", "n", "2"}}, "[A]\nk=1\nn=2\n"},
        ApplyCase{"lastLineWithoutEndingBeforeNewSection",
                  "[A]\nk=1",
                  {{"B", "n", "2"}},
                  "[A]\nk=1\n[B]\nn=2\n"},
        ApplyCase{"replacedLastLineKeepsNoEnding", "[A]\nk=1", {{"A", "k", "2"}}, "[A]\nk=2"},
        ApplyCase{"usesTheFilesLineEnding",
                  "[A]\r\nk=1\r\n",
                  {{"A", "n", "2"}, {"C", "c", "3"}},
                  "[A]\r\nk=1\r\nn=2\r\n[C]\r\nc=3\r\n"},
        ApplyCase{"crOnlyFile", "[A]\rk=1\r", {{"A", "n", "2"}}, "[A]\rk=1\rn=2\r"},
        ApplyCase{
            "sameKeyTwiceInOneWrite", "[A]\n", {{"A", "n", "1"}, {"a", "N", "2"}}, "[A]\nn=2\n"},
        ApplyCase{"onlyFirstSectionIsWritten",
                  "[A]\nk=1\n[A]\nk=2\n",
                  {{"A", "k", "3"}},
                  "[A]\nk=3\n[A]\nk=2\n"},
        ApplyCase{"byteOrderMarkKept",
                  "\xEF\xBB\xBF[A]\nk=1\n",
                  {{"A", "k", "2"}},
                  "\xEF\xBB\xBF[A]\nk=2\n"},
        ApplyCase{"byteOrderMarkOnKeyLine",
                  "\xEF\xBB\xBFk=1\n[A]\n",
                  {{"A", "k", "2"}},
                  "\xEF\xBB\xBFk=1\n[A]\nk=2\n"}),
    test::CaseName{});

// The rewrite reads the file in pieces, twice: wherever the pieces split a
// line, a CRLF or the byte-order mark, the bytes are the same.
TEST_P(ProfileApplyTest, GivesTheSameBytesWhateverThePieces) {
    const ApplyCase& c = GetParam();
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
        EXPECT_EQ(ProfileFile::Apply(c.original, c.changes, chunk), c.expected)
            << "chunk " << chunk;
    }
}

TEST(ProfileFileTest, RewriteThenReadGivesBackAndKeepsForeignBytes) {
    const std::string original = "; keep me\r\n[Other]\r\nx = 1 \r\n[S]\r\nk=old\r\n";
    const std::vector<Change> changes{{"S", "k", "new"}, {"S", "m", "2"}};
    const std::string written = ProfileFile::Apply(original, changes);
    EXPECT_EQ(written, "; keep me\r\n[Other]\r\nx = 1 \r\n[S]\r\nk=new\r\nm=2\r\n");
    EXPECT_EQ(Get(written, "s", "K"), "new");
    EXPECT_EQ(Get(written, "other", "x"), "1");
}

// Between the read that finds where each change goes and the one that copies,
// the file must not change: lines would land in the wrong places.
TEST(ProfileFileTest, RewriteFailsWhenTheFileChangesBetweenItsReadsOrTheWriteFails) {
    const std::vector<Change> changes{{"S", "k", "2"}};
    int reads = 0;
    // Plays a file that changes during the second pass. A read at offset 0 counts as the start of
    // a pass, and bytes is picked before the count goes up, so the first pass and the opening
    // piece of the second see the old text. After that the longer text is served: in pieces of 4,
    // the second pass gets "[S]\n" and then "j=0\n" where the first got "k=1\n".
    const WholeFile::ReadAt changing = [&](std::uint64_t offset, char* into, std::size_t n) {
        const std::string_view bytes = reads < 2 ? "[S]\nk=1\n" : "[S]\nj=0\nk=1\n";
        if (offset == 0) {
            ++reads;
        }
        // Returns 0 at or past the end, as pread does. The offset is tested first because substr
        // throws for a position beyond the text.
        return static_cast<ssize_t>(
            offset >= bytes.size() ? 0
                                   : bytes.substr(static_cast<std::size_t>(offset)).copy(into, n));
    };
    std::string out;
    const auto append = [&](std::string_view bytes) {
        out.append(bytes);
        return true;
    };
    EXPECT_EQ(ProfileFile::Rewrite(changing, append, changes, 4), WholeFile::Made::Failed);
    // A result of -1 is a read error, unlike the 0 that marks the end. Taken for an end, it would
    // make an unreadable file look empty and the rewrite would drop its contents.
    const WholeFile::ReadAt failing = [](std::uint64_t, char*, std::size_t) -> ssize_t {
        return -1;
    };
    EXPECT_EQ(ProfileFile::Rewrite(failing, append, changes), WholeFile::Made::Failed);
    const WholeFile::ReadAt same = [](std::uint64_t offset, char* into, std::size_t n) {
        return static_cast<ssize_t>(
            std::string_view("[S]\nk=1\n")
                .substr(static_cast<std::size_t>(std::min<std::uint64_t>(offset, 8)))
                .copy(into, n));
    };
    EXPECT_EQ(ProfileFile::Rewrite(
                  same, [](std::string_view) { return false; }, changes),
              WholeFile::Made::Failed);
    // The failed attempts share this buffer and may have left bytes in it. The run that follows
    // uses the same changes and succeeds, so the failures above came from the reader or the sink.
    out.clear();
    EXPECT_EQ(ProfileFile::Rewrite(same, append, changes), WholeFile::Made::Written);
    EXPECT_EQ(out, "[S]\nk=2\n");
}

TEST(ProfileFileTest, ReadOfMissingFileOrFolderIsEmpty) {
    test::TempDir dir;
    // The two paths fail at different points: the missing file cannot be opened, while on Linux a
    // folder opens for reading and the read itself then fails.
    for (const std::string& path : {dir / "missing.INI", dir.path().string()}) {
        ScanFile(path, "S", [](std::string_view, const ProfileFile::Key&) {
            ADD_FAILURE() << "no keys";
            return ProfileFile::ScanStep::Stop;
        });
    }
}

} // namespace
} // namespace zolt
