#include "ProfileFile.hpp"

#include "AsciiCase.hpp"
#include "WholeFile.hpp"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <variant>
#include <vector>

namespace zolt {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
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

struct Line {
    std::size_t begin;        // where the line's bytes start
    std::size_t contentBegin; // past a byte-order mark on the first line
    std::size_t contentEnd;   // before the line ending
    std::size_t end;          // after the line ending
};

// The lines of text. A byte-order mark is part of the first line's bytes (a
// write keeps it) but not of its content (a read ignores it).
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t i = begin;
        while (i < text.size() && text[i] != '\n' && text[i] != '\r') {
            ++i;
        }
        std::size_t end = i;
        if (end < text.size()) {
            end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        }
        const std::size_t bom = begin == 0 && text.substr(0, i).starts_with(kBom) ? kBom.size() : 0;
        lines.push_back({begin, begin + bom, i, end});
        begin = end;
    }
    return lines;
}

std::string_view Content(std::string_view text, const Line& line) {
    return text.substr(line.contentBegin, line.contentEnd - line.contentBegin);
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

} // namespace

ProfileFile ProfileFile::Load(const std::string& path) {
    const auto bytes = WholeFile::Read(path);
    return bytes ? Parse(*bytes) : ProfileFile{};
}

ProfileFile ProfileFile::Parse(std::string_view bytes) {
    ProfileFile file;
    file.bytes_ = std::make_unique<const std::string>(bytes);
    const std::string_view text = *file.bytes_;
    bool counted = false; // keys before any section, or in a repeated one, are unreachable
    for (const Line& line : SplitLines(text)) {
        const Parsed p = Classify(Content(text, line));
        const auto keyCount = static_cast<std::uint32_t>(file.keys_.size());
        if (p.kind == LineKind::Section) {
            const auto index = static_cast<std::uint32_t>(file.ranges_.size());
            counted = file.sections_.Insert(NameTable::kNoScope, p.name, index).second;
            if (counted) {
                file.ranges_.push_back({keyCount, keyCount});
            }
        } else if (p.kind == LineKind::Key && counted) {
            file.keys_.push_back({p.name, p.value.substr(0, kMaxValueBytes)});
            file.ranges_.back().end = keyCount + 1;
        }
    }
    return file;
}

namespace {

class ReadOnlyFd {
public:
    explicit ReadOnlyFd(const std::string& path)
        // O_NONBLOCK keeps a fifo from blocking the open; regular files ignore it.
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ReadOnlyFd(const ReadOnlyFd&) = delete;
    ReadOnlyFd& operator=(const ReadOnlyFd&) = delete;
    ~ReadOnlyFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] bool IsRegularFile() const {
        struct stat st {};
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    // Appends up to n bytes; 0 at the end of the file, -1 on an error.
    [[nodiscard]] ssize_t Append(std::string& buffer, std::size_t n) const {
        const std::size_t old = buffer.size();
        buffer.resize(old + n);
        ssize_t got = 0;
        do {
            got = ::read(fd_, buffer.data() + old, n);
        } while (got < 0 && errno == EINTR);
        buffer.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        return got;
    }

private:
    int fd_;
};

std::string AsciiLowered(std::string_view name) {
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), AsciiLower);
    return lowered;
}

} // namespace

void ProfileFile::Scan(const std::string& path, const KeyVisitor& visit, std::size_t chunkBytes) {
    const ReadOnlyFd fd(path);
    if (!fd.IsRegularFile()) {
        return;
    }
    chunkBytes = std::max<std::size_t>(chunkBytes, 1);
    std::string buffer;
    std::size_t begin = 0;    // first byte of the line not yet handled
    std::size_t searched = 0; // no line ending in [begin, searched)
    bool atEnd = false;
    bool bomChecked = false;
    std::unordered_set<std::string> seenSections;
    std::string section;
    bool counted = false; // as in Parse
    const auto isEnding = [](char c) { return c == '\n' || c == '\r'; };
    for (;;) {
        const auto from = buffer.begin() + static_cast<std::ptrdiff_t>(searched);
        const auto ending =
            static_cast<std::size_t>(std::find_if(from, buffer.end(), isEnding) - buffer.begin());
        // A CR last in the buffer may be the first half of a CRLF.
        const bool complete =
            ending < buffer.size() && !(buffer[ending] == '\r' && ending + 1 == buffer.size());
        if (!bomChecked || (!complete && !atEnd)) {
            buffer.erase(0, begin);
            searched = ending - begin;
            begin = 0;
            const ssize_t got = fd.Append(buffer, chunkBytes);
            if (got < 0) {
                return;
            }
            atEnd = got == 0;
            if (!bomChecked && (buffer.size() >= kBom.size() || atEnd)) {
                bomChecked = true;
                if (std::string_view(buffer).starts_with(kBom)) {
                    buffer.erase(0, kBom.size());
                    searched = 0;
                }
            }
            continue;
        }
        if (begin == buffer.size()) {
            return;
        }
        std::size_t next = buffer.size();
        if (ending < buffer.size()) {
            next = ending + 1;
            if (buffer[ending] == '\r' && next < buffer.size() && buffer[next] == '\n') {
                ++next;
            }
        }
        const Parsed p = Classify(
            std::string_view(buffer).substr(begin, std::min(ending, buffer.size()) - begin));
        if (p.kind == LineKind::Section) {
            counted = seenSections.insert(AsciiLowered(p.name)).second;
            section.assign(p.name);
        } else if (p.kind == LineKind::Key && counted &&
                   visit(section, Key{p.name, p.value.substr(0, kMaxValueBytes)}) ==
                       ScanStep::Stop) {
            return;
        }
        begin = next;
        searched = next;
    }
}

std::span<const ProfileFile::Key> ProfileFile::Keys(std::string_view section) const {
    const auto index = sections_.Find(NameTable::kNoScope, section);
    if (!index) {
        return {};
    }
    const Range range = ranges_[*index];
    return std::span(keys_).subspan(range.begin, range.end - range.begin);
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
    for (const Key& k : Keys(section)) {
        if (AsciiEqualIgnoringCase(k.name, key)) {
            return std::string(k.value);
        }
    }
    return std::nullopt;
}

namespace {

std::string_view FirstLineEnding(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            return "\n";
        }
        if (text[i] == '\r') {
            return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
        }
    }
    return "\n";
}

// The sections and keys a write can reach in the original file. Only the
// first section of a name counts, and only the first key of a name in it.
struct FileIndex {
    NameTable names;                           // (kNoScope, section) -> section id,
                                               // (section id, key) -> key id
    std::vector<std::size_t> sectionLastLine;  // per section: its last non-blank line
    std::vector<std::size_t> keyLine;          // per key: its line
    std::vector<std::string_view> keySpelling; // per key: its name as the file spells it
};

FileIndex IndexLines(std::string_view original, std::span<const Line> lines,
                     std::size_t expectedNames) {
    FileIndex index{NameTable(expectedNames), {}, {}, {}};
    std::uint32_t current = NameTable::kNoScope;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = Classify(Content(original, lines[i]));
        if (p.kind == LineKind::Section) {
            const auto id = static_cast<std::uint32_t>(index.sectionLastLine.size());
            const bool first = index.names.Insert(NameTable::kNoScope, p.name, id).second;
            current = first ? id : NameTable::kNoScope;
            if (first) {
                index.sectionLastLine.push_back(i);
            }
        } else if (current != NameTable::kNoScope && p.kind != LineKind::Blank) {
            index.sectionLastLine[current] = i;
            const auto id = static_cast<std::uint32_t>(index.keyLine.size());
            if (p.kind == LineKind::Key && index.names.Insert(current, p.name, id).second) {
                index.keyLine.push_back(i);
                index.keySpelling.push_back(p.name);
            }
        }
    }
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
Edits PlanChanges(FileIndex& index, std::size_t lineCount,
                  std::span<const ProfileFile::Change> changes) {
    Edits edits(lineCount);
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
    const std::string_view eol = FirstLineEnding(original);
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
    const std::vector<Line> lines = SplitLines(original);
    FileIndex index = IndexLines(original, lines, lines.size() + changes.size());
    const Edits edits = PlanChanges(index, lines.size(), changes);
    return Emit(original, lines, edits);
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
