#include "launchlist/store/ProfileFile.hpp"

#include "launchlist/store/NameTable.hpp"
#include "platform/WholeFile.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace zolt {

using ProfileFile::ScanStep;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnding(char c) {
    return c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Where a line lies in the bytes in hand. A byte-order mark is part of the
// first line's bytes (a write keeps it) but not of its content (a read
// ignores it).
struct Line {
    std::size_t begin;        // where the line's bytes start
    std::size_t contentBegin; // past a byte-order mark on the first line
    std::size_t contentEnd;   // before the line ending
    std::size_t end;          // after the line ending
};

enum class LinePlace { First, Later };
enum class More { Possible, None }; // whether bytes may follow those in hand

// The line starting at begin, or nothing while its end may lie beyond the
// bytes in hand (and at the end of the bytes). No line ending lies in
// [begin, searched).
std::optional<Line> NextLine(std::string_view text, std::size_t begin, std::size_t searched,
                             LinePlace place, More more) {
    const auto contentEnd =
        static_cast<std::size_t>(std::find_if(text.begin() + static_cast<std::ptrdiff_t>(searched),
                                              text.end(), IsLineEnding) -
                                 text.begin());
    if (contentEnd == text.size() && (more == More::Possible || begin == text.size())) {
        return std::nullopt;
    }
    std::size_t end = contentEnd;
    if (end < text.size()) {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        // A CR last in hand may be the first half of a CRLF.
        if (text[end] == '\r' && end + 1 == text.size() && more == More::Possible) {
            return std::nullopt;
        }
        end += crlf ? 2 : 1;
    }
    const bool marked = place == LinePlace::First &&
                        text.substr(begin, contentEnd - begin).starts_with(kByteOrderMark);
    return Line{begin, begin + (marked ? kByteOrderMark.size() : 0), contentEnd, end};
}

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Parsed {
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed and unquoted
};

Parsed Classify(std::string_view content) {
    while (!content.empty() && IsBlank(content.front())) {
        content.remove_prefix(1);
    }
    Parsed p;
    if (Trim(content).empty()) {
        return p;
    }
    if (content.front() == ';') {
        p.kind = LineKind::Comment;
        return p;
    }
    if (content.front() == '[') {
        content.remove_prefix(1);
        const auto close = content.rfind(']');
        p.kind = LineKind::Section;
        p.name = Trim(close == std::string_view::npos ? content : content.substr(0, close));
        return p;
    }
    const auto eq = content.find('=');
    if (eq == std::string_view::npos) {
        p.kind = LineKind::Other;
        return p;
    }
    p.kind = LineKind::Key;
    p.name = Trim(content.substr(0, eq));
    // A value is text: a NUL byte ends it, as it ends the string a reader hands on.
    std::string_view value = content.substr(eq + 1);
    value = Trim(value.substr(0, value.find('\0')));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    p.value = value;
    return p;
}

// The whole file in hand: its views stay valid while the read goes on.
class InHand {
public:
    static constexpr bool kViewsStay = true;

    explicit InHand(std::string_view bytes) : bytes_(bytes) {}
    [[nodiscard]] std::string_view Text() const { return bytes_; }
    [[nodiscard]] static bool AtEnd() { return true; }
    [[nodiscard]] static bool Pull(std::size_t /*consumed*/) { return false; }

private:
    std::string_view bytes_;
};

// Bytes taken in pieces, so memory stays at the longest line. The bytes in
// hand move on each Pull: views into them last only until then.
class Pieces {
public:
    static constexpr bool kViewsStay = false;
    // Copies up to n bytes to into; 0 at the end, negative on an error.
    using Source = std::function<ssize_t(char* into, std::size_t n)>;

    Pieces(Source source, std::size_t chunkBytes)
        : source_(std::move(source)), chunkBytes_(std::max<std::size_t>(chunkBytes, 1)) {}
    [[nodiscard]] std::string_view Text() const { return buffer_; }
    [[nodiscard]] bool AtEnd() const { return atEnd_; }
    // Drops the first consumed bytes in hand and adds the next piece; false on
    // an error.
    [[nodiscard]] bool Pull(std::size_t consumed) {
        buffer_.erase(0, consumed);
        const std::size_t old = buffer_.size();
        buffer_.resize(old + chunkBytes_);
        const ssize_t got = source_(buffer_.data() + old, chunkBytes_);
        buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        atEnd_ = got == 0;
        return got >= 0;
    }

private:
    Source source_;
    std::size_t chunkBytes_;
    std::string buffer_;
    bool atEnd_ = false;
};

// The one loop every read and write goes through: splits the bytes into lines,
// classifies each line and tells which counted section it falls in, in file
// order, until onLine returns Stop or the bytes end. Only the first section of
// a name counts: sections receives (kNoScope, name) -> its number, from 0 in
// file order; a line before any section, or in a repeat of an earlier name,
// falls in kNoScope. A read error ends the bytes.
template <typename Bytes, typename OnLine>
void ReadLines(Bytes& bytes, NameTable& sections, const OnLine& onLine) {
    std::size_t begin = 0;    // first byte of the line not yet read
    std::size_t searched = 0; // no line ending in [begin, searched)
    LinePlace place = LinePlace::First;
    std::uint32_t counted = 0;
    std::uint32_t section = NameTable::kNoScope;
    std::deque<std::string> names; // the table's names, when the bytes in hand move
    for (;;) {
        const std::string_view text = bytes.Text();
        const More more = bytes.AtEnd() ? More::None : More::Possible;
        const std::optional<Line> line = NextLine(text, begin, searched, place, more);
        if (!line) {
            // The line so far holds no ending but perhaps a CR last in hand.
            const std::size_t held =
                text.size() - begin - (text.size() > begin && text.back() == '\r' ? 1 : 0);
            if (more == More::None || !bytes.Pull(begin)) {
                return;
            }
            begin = 0;
            searched = held;
            continue;
        }
        place = LinePlace::Later;
        const Parsed parsed =
            Classify(text.substr(line->contentBegin, line->contentEnd - line->contentBegin));
        if (parsed.kind == LineKind::Section) {
            const bool first = !sections.Find(NameTable::kNoScope, parsed.name);
            if (first) {
                std::string_view name = parsed.name;
                if constexpr (!Bytes::kViewsStay) {
                    name = names.emplace_back(name);
                }
                (void)sections.Insert(NameTable::kNoScope, name, counted);
            }
            section = first ? counted++ : NameTable::kNoScope;
        }
        if (onLine(*line, parsed, section) == ScanStep::Stop) {
            return;
        }
        begin = line->end;
        searched = line->end;
    }
}

void ScanPieces(Pieces& bytes, const ProfileFile::KeyVisitor& visit) {
    NameTable sections;
    std::string name; // of the section being read
    ReadLines(bytes, sections, [&](const Line&, const Parsed& p, std::uint32_t section) {
        if (section == NameTable::kNoScope) {
            return ScanStep::Continue;
        }
        if (p.kind == LineKind::Section) {
            name.assign(p.name);
            return ScanStep::Continue;
        }
        if (p.kind != LineKind::Key) {
            return ScanStep::Continue;
        }
        return visit(name, {p.name, p.value.substr(0, ProfileFile::kMaxValueBytes)});
    });
}

} // namespace

void ProfileFile::Scan(const std::string& path, const KeyVisitor& visit, std::size_t chunkBytes) {
    const UniqueFd fd = WholeFile::OpenForReading(path);
    if (!fd.ok()) {
        return;
    }
    Pieces bytes(
        [&fd](char* into, std::size_t n) { return WholeFile::ReadSome(fd.get(), into, n); },
        chunkBytes);
    ScanPieces(bytes, visit);
}

void ProfileFile::ScanBytes(std::string_view bytes, const KeyVisitor& visit,
                            std::size_t chunkBytes) {
    Pieces pieces(
        [&bytes](char* into, std::size_t n) {
            const std::size_t got = bytes.copy(into, n);
            bytes.remove_prefix(got);
            return static_cast<ssize_t>(got);
        },
        chunkBytes);
    ScanPieces(pieces, visit);
}

namespace {

// The sections and keys a write can reach in the original file: those a read
// finds, and only the first key of a name in its section.
struct FileIndex {
    NameTable names;                           // (kNoScope, section) -> section id,
                                               // (section id, key) -> key id
    std::vector<Line> lines;                   // every line of the file
    std::vector<std::size_t> sectionLastLine;  // per section: its last non-blank line
    std::vector<std::size_t> keyLine;          // per key: its line
    std::vector<std::string_view> keySpelling; // per key: its name as the file spells it
};

FileIndex IndexLines(std::string_view original, std::size_t changeCount) {
    // A size hint only: about one name per line, and one per change.
    const auto lineHint =
        static_cast<std::size_t>(std::count(original.begin(), original.end(), '\n'));
    FileIndex index{NameTable(lineHint + changeCount + 1), {}, {}, {}, {}};
    InHand bytes(original);
    ReadLines(bytes, index.names, [&](const Line& line, const Parsed& p, std::uint32_t section) {
        const std::size_t i = index.lines.size();
        index.lines.push_back(line);
        if (section == NameTable::kNoScope || p.kind == LineKind::Blank) {
            return ScanStep::Continue;
        }
        if (p.kind == LineKind::Section) {
            // The header of a section that counts: the next number.
            index.sectionLastLine.push_back(i);
            return ScanStep::Continue;
        }
        index.sectionLastLine[section] = i;
        const auto id = static_cast<std::uint32_t>(index.keyLine.size());
        if (p.kind == LineKind::Key && index.names.Insert(section, p.name, id).second) {
            index.keyLine.push_back(i);
            index.keySpelling.push_back(p.name);
        }
        return ScanStep::Continue;
    });
    return index;
}

struct NewSection {
    std::string_view name;
    std::vector<std::string> lines;
};

// What the new file holds beyond the original's bytes.
struct Edits {
    explicit Edits(std::size_t lineCount) : replaced(lineCount), addedAfter(lineCount) {}

    std::vector<std::optional<std::string>> replaced; // per line: its new text
    std::vector<std::vector<std::string>> addedAfter; // per line: keys added after it
    std::deque<NewSection> newSections;               // at the end of the file, in order
    std::size_t textBytes = 0;                        // of every new key line
};

// A key the file has: its line is rewritten where it stands.
struct ExistingKey {
    std::size_t line;
};
// A key this write adds: a line in the list of its section's added keys.
struct AddedKey {
    std::vector<std::string>* lines;
    std::size_t position;
};

// Resolves every change to the line that will hold it, adding sections and
// keys that are missing, and fills in the key's new text. A key named twice
// keeps one line, holding the last value.
Edits PlanChanges(FileIndex& index, std::span<const ProfileFile::Change> changes) {
    Edits edits(index.lines.size());
    // Where each section's missing keys go: after its last non-blank line, or
    // into its new section.
    std::vector<std::vector<std::string>*> addedKeysOf;
    for (std::size_t line : index.sectionLastLine) {
        addedKeysOf.push_back(&edits.addedAfter[line]);
    }
    std::vector<std::variant<ExistingKey, AddedKey>> keys;
    for (std::size_t line : index.keyLine) {
        keys.emplace_back(ExistingKey{line});
    }
    std::vector<std::string_view> spelling = std::move(index.keySpelling);

    for (const ProfileFile::Change& change : changes) {
        const auto [section, newSection] = index.names.Insert(
            NameTable::kNoScope, change.section, static_cast<std::uint32_t>(addedKeysOf.size()));
        if (newSection) {
            edits.newSections.push_back({change.section, {}});
            addedKeysOf.push_back(&edits.newSections.back().lines);
        }
        const auto [key, newKey] =
            index.names.Insert(section, change.key, static_cast<std::uint32_t>(keys.size()));
        if (newKey) {
            std::vector<std::string>* lines = addedKeysOf[section];
            keys.emplace_back(AddedKey{lines, lines->size()});
            lines->emplace_back();
            spelling.push_back(change.key);
        }
        std::string text;
        text.reserve(spelling[key].size() + 1 + change.value.size());
        text.append(spelling[key]).append("=").append(change.value);
        edits.textBytes += text.size() + 2;
        if (const auto* existing = std::get_if<ExistingKey>(&keys[key])) {
            edits.replaced[existing->line] = std::move(text);
        } else {
            const auto& added = std::get<AddedKey>(keys[key]);
            (*added.lines)[added.position] = std::move(text);
        }
    }
    return edits;
}

// The original's bytes with the edits in place. Added lines take the file's
// first line ending; a last line without one gets one before anything
// follows it.
std::string Emit(std::string_view original, std::span<const Line> lines, const Edits& edits) {
    const std::string_view firstEnding =
        lines.empty() ? std::string_view{}
                      : original.substr(lines[0].contentEnd, lines[0].end - lines[0].contentEnd);
    const std::string_view eol = firstEnding.empty() ? "\n" : firstEnding;
    std::string out;
    out.reserve(original.size() + edits.textBytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (edits.replaced[i]) {
            out.append(original.substr(line.begin, line.contentBegin - line.begin));
            out.append(*edits.replaced[i]);
        } else {
            out.append(original.substr(line.begin, line.contentEnd - line.begin));
        }
        const std::string_view ending =
            original.substr(line.contentEnd, line.end - line.contentEnd);
        out.append(ending);
        if (!edits.addedAfter[i].empty()) {
            if (ending.empty()) {
                out.append(eol);
            }
            for (const std::string& text : edits.addedAfter[i]) {
                out.append(text).append(eol);
            }
        }
    }
    const bool lastLineOpen = !lines.empty() && lines.back().contentEnd == lines.back().end &&
                              edits.addedAfter.back().empty();
    if (!edits.newSections.empty() && lastLineOpen) {
        out.append(eol);
    }
    for (const NewSection& section : edits.newSections) {
        out.append("[").append(section.name).append("]").append(eol);
        for (const std::string& text : section.lines) {
            out.append(text).append(eol);
        }
    }
    return out;
}

} // namespace

std::string ProfileFile::Apply(std::string_view original, std::span<const Change> changes) {
    FileIndex index = IndexLines(original, changes.size());
    const Edits edits = PlanChanges(index, changes);
    return Emit(original, index.lines, edits);
}

bool ProfileFile::Write(const std::string& path, std::span<const Change> changes) {
    const auto original = WholeFile::Read(path);
    if (!original && WholeFile::Exists(path)) {
        // A file we cannot read would lose its other lines if rewritten.
        return false;
    }
    return WholeFile::Replace(path, Apply(original.value_or(std::string{}), changes));
}

} // namespace zolt
