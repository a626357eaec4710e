#include "launchlist/store/ProfileFile.hpp"

#include "launchlist/store/NameTable.hpp"
#include "platform/AsciiCase.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

using ProfileFile::ScanStep;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What the Windows reader trims around names and values and skips before a
// line: blanks, form feed, vertical tab and the old end-of-file mark 0x1A.
constexpr std::string_view kBlanks = " \t\v\f\x1a";

bool IsLineEnding(char c) {
    return c == '\n' || c == '\r';
}

// Text taken in pieces and trimmed of blanks at both ends, of which only the
// first cap bytes are held: its size and its last byte are known however long
// it grows, and so is how many blanks came before it.
class TrimmedText {
public:
    explicit TrimmedText(std::size_t cap) : cap_(cap) {}

    void Clear() {
        held_.clear();
        blanks_.clear();
        blankCount_ = 0;
        size_ = 0;
        lead_ = 0;
    }

    void Add(std::string_view run) {
        if (size_ == 0) {
            const auto start = run.find_first_not_of(kBlanks);
            if (start == std::string_view::npos) {
                lead_ += run.size();
                return;
            }
            lead_ += start;
            run.remove_prefix(start);
        }
        const auto end = run.find_last_not_of(kBlanks);
        if (end == std::string_view::npos) {
            HoldBlanks(run);
            return;
        }
        // Blanks followed by more text are part of it.
        Hold(blanks_);
        size_ += blankCount_;
        blanks_.clear();
        blankCount_ = 0;
        Hold(run.substr(0, end + 1));
        size_ += end + 1;
        last_ = run[end];
        HoldBlanks(run.substr(end + 1));
    }

    [[nodiscard]] std::size_t Size() const { return size_; }
    // The blanks before the text (all of them, while there is none).
    [[nodiscard]] std::uint64_t Lead() const { return lead_; }
    // The first min(Size(), cap) bytes.
    [[nodiscard]] std::string_view Held() const { return held_; }
    // The last byte; only when Size() > 0.
    [[nodiscard]] char Last() const { return last_; }

private:
    void Hold(std::string_view bytes) {
        if (held_.size() < cap_) {
            held_.append(bytes.substr(0, cap_ - held_.size()));
        }
    }
    // Blanks that end the text so far: dropped unless more text follows.
    void HoldBlanks(std::string_view blanks) {
        if (blanks_.size() < cap_) {
            blanks_.append(blanks.substr(0, cap_ - blanks_.size()));
        }
        blankCount_ += blanks.size();
    }

    std::size_t cap_;
    std::string held_;
    std::string blanks_;
    std::size_t blankCount_ = 0;
    std::size_t size_ = 0;
    std::uint64_t lead_ = 0;
    char last_ = 0;
};

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Parsed {
    LineKind kind = LineKind::Blank;
    // Section or key name, trimmed; nothing for a name longer than kMaxNameBytes.
    std::optional<std::string_view> name;
    // Key: whether the line has an "=" (a key without one has no value).
    bool hasValue = false;
    // Key value: trimmed, unquoted, at most kMaxValueBytes.
    std::string_view value;
    // Whether value is the whole value, not its first kMaxValueBytes.
    bool valueWhole = true;
    // Key with a value: where the value's trimmed text (quotes included)
    // starts and ends in the line's content.
    std::uint64_t valueStart = 0;
    std::uint64_t valueEnd = 0;
};

// Tells what a line is from its content taken in pieces (a byte-order mark
// and the line ending left out), holding no more than a name and a value.
class LineParser {
public:
    // What of the lines to come matters: a section header always does.
    enum class Wanted { Headers, Keys, KeysAndValues };

    // Starts a line.
    void Begin(Wanted wanted) {
        wanted_ = wanted;
        state_ = State::Lead;
        key_ = KeyPart::Name;
        fed_ = 0;
        equalsAt_ = 0;
        name_.Clear();
        keyName_.Clear();
        value_.Clear();
        sectionEnd_ = std::string_view::npos;
    }

    void Feed(std::string_view content) {
        while (!content.empty()) {
            switch (state_) {
            case State::Lead: {
                const auto start = content.find_first_not_of(kBlanks);
                if (start == std::string_view::npos) {
                    Pass(content.size());
                    return;
                }
                Pass(start);
                content.remove_prefix(start);
                if (content.front() == ';') {
                    state_ = State::Comment;
                } else if (content.front() == '[') {
                    // A section only once a "]" comes; till then it may be a
                    // key line like any other, "[" and all.
                    state_ = State::Section;
                    if (wanted_ != Wanted::Headers) {
                        FeedKey(content.substr(0, 1));
                    }
                    Pass(1);
                    content.remove_prefix(1);
                } else {
                    state_ = wanted_ == Wanted::Headers ? State::Unwanted : State::Key;
                }
                break;
            }
            case State::Section: {
                if (wanted_ != Wanted::Headers) {
                    FeedKey(content);
                }
                Pass(content.size());
                for (auto close = content.find(']'); close != std::string_view::npos;
                     close = content.find(']')) {
                    // The name runs to the last "]": each one ends it for now.
                    name_.Add(content.substr(0, close));
                    sectionEnd_ = name_.Size();
                    name_.Add(content.substr(close, 1));
                    content.remove_prefix(close + 1);
                }
                name_.Add(content);
                return;
            }
            case State::Key:
                FeedKey(content);
                Pass(content.size());
                return;
            case State::Comment:
            case State::Unwanted:
                return;
            }
        }
    }

    // What the line is. The views last until the next Begin.
    [[nodiscard]] Parsed End() {
        Parsed p;
        switch (state_) {
        case State::Lead:
            p.kind = LineKind::Blank;
            break;
        case State::Comment:
            p.kind = LineKind::Comment;
            break;
        case State::Unwanted:
            p.kind = LineKind::Other;
            break;
        case State::Section:
            if (sectionEnd_ != std::string_view::npos) {
                p.kind = LineKind::Section;
                if (sectionEnd_ <= ProfileFile::kMaxNameBytes) {
                    p.name = name_.Held().substr(0, sectionEnd_);
                }
                break;
            }
            if (wanted_ == Wanted::Headers) {
                p.kind = LineKind::Other;
                break;
            }
            EndKey(p);
            break;
        case State::Key:
            EndKey(p);
            break;
        }
        return p;
    }

private:
    enum class State { Lead, Comment, Section, Key, Unwanted };
    enum class KeyPart { Name, Value, Rest };

    void Pass(std::size_t bytes) { fed_ += bytes; }

    // The key a line reads as: its name up to the first "=", its value after.
    void FeedKey(std::string_view content) {
        while (!content.empty()) {
            switch (key_) {
            case KeyPart::Name: {
                const auto equals = content.find('=');
                if (equals == std::string_view::npos) {
                    keyName_.Add(content);
                    return;
                }
                keyName_.Add(content.substr(0, equals));
                equalsAt_ = fed_ + equals;
                key_ = wanted_ == Wanted::KeysAndValues ? KeyPart::Value : KeyPart::Rest;
                content.remove_prefix(equals + 1);
                break;
            }
            case KeyPart::Value: {
                // A value is text: a NUL byte ends it, as it ends the string a
                // reader hands on.
                const auto nul = content.find('\0');
                value_.Add(content.substr(0, nul));
                if (nul != std::string_view::npos) {
                    key_ = KeyPart::Rest;
                }
                return;
            }
            case KeyPart::Rest:
                return;
            }
        }
    }

    void EndKey(Parsed& p) {
        p.kind = LineKind::Key;
        if (keyName_.Size() <= ProfileFile::kMaxNameBytes) {
            p.name = keyName_.Held();
        }
        p.hasValue = key_ != KeyPart::Name;
        if (!p.hasValue) {
            return;
        }
        const std::string_view held = value_.Held();
        const std::size_t size = value_.Size();
        const bool quoted = size >= 2 && (held.front() == '"' || held.front() == '\'') &&
                            value_.Last() == held.front();
        const std::size_t whole = quoted ? size - 2 : size;
        p.value = held.substr(quoted ? 1 : 0, std::min(whole, ProfileFile::kMaxValueBytes));
        p.valueWhole = whole <= ProfileFile::kMaxValueBytes;
        p.valueStart = equalsAt_ + 1 + value_.Lead();
        p.valueEnd = p.valueStart + size;
        if (size == 0) {
            // No text: the new value goes straight after the "=".
            p.valueStart = p.valueEnd = equalsAt_ + 1;
        }
    }

    Wanted wanted_ = Wanted::Headers;
    State state_ = State::Lead;
    KeyPart key_ = KeyPart::Name;
    // Bytes of the line's content fed so far, and where its first "=" is.
    std::uint64_t fed_ = 0;
    std::uint64_t equalsAt_ = 0;
    TrimmedText name_{ProfileFile::kMaxNameBytes};
    TrimmedText keyName_{ProfileFile::kMaxNameBytes};
    // One byte past the value that arrives, for an opening quote.
    TrimmedText value_{ProfileFile::kMaxValueBytes + 1};
    // The name's size up to its last "]" so far.
    std::size_t sectionEnd_ = std::string_view::npos;
};

enum class Part {
    Mark,    // a byte-order mark that starts the first line
    Content, // the line's text
    Ending,  // its line ending (a CRLF may come in two parts)
};

// Splits bytes read in pieces into lines. onPart(Part, bytes) gets each part
// of each line in order; onEnd(bool hadEnding) follows each line and ends the
// reading by returning Stop. lines and bytes count what was read (up to a
// Stop). False on a read error.
template <typename OnPart, typename OnEnd>
bool SplitLines(const WholeFile::ReadAt& read, std::size_t chunkBytes, const OnPart& onPart,
                const OnEnd& onEnd, std::uint64_t& lines, std::uint64_t& bytes) {
    std::string buffer(std::max<std::size_t>(chunkBytes, 1), '\0');
    lines = 0;
    bytes = 0;
    std::string mark;        // the first line's first bytes, while they may be a mark
    bool markPending = true; // whether the first line's mark is yet to be told
    bool open = false;       // a line has begun and not ended
    bool afterCr = false;    // the line ended in a CR that an LF may follow

    const auto content = [&](std::string_view text) {
        if (text.empty()) {
            return;
        }
        open = true;
        if (markPending) {
            while (!text.empty() && mark.size() < kByteOrderMark.size() &&
                   kByteOrderMark.starts_with(mark)) {
                mark += text.front();
                text.remove_prefix(1);
            }
            if (kByteOrderMark.starts_with(mark) && mark.size() < kByteOrderMark.size()) {
                return; // may still become a mark
            }
            onPart(mark == kByteOrderMark ? Part::Mark : Part::Content, std::string_view(mark));
            markPending = false;
        }
        if (!text.empty()) {
            onPart(Part::Content, text);
        }
    };
    // A first line too short for a mark holds its bytes as text.
    const auto settleMark = [&] {
        if (markPending && !mark.empty()) {
            onPart(Part::Content, std::string_view(mark));
        }
        markPending = false;
    };
    const auto endLine = [&](bool hadEnding) {
        settleMark();
        open = false;
        ++lines;
        return onEnd(hadEnding);
    };

    for (;;) {
        const ssize_t got = read(bytes, buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes += static_cast<std::uint64_t>(got);
        std::string_view text(buffer.data(), static_cast<std::size_t>(got));
        if (afterCr) {
            afterCr = false;
            if (text.front() == '\n') {
                onPart(Part::Ending, text.substr(0, 1));
                text.remove_prefix(1);
            }
            if (endLine(true) == ScanStep::Stop) {
                return true;
            }
        }
        while (!text.empty()) {
            const auto stop = static_cast<std::size_t>(
                std::find_if(text.begin(), text.end(), IsLineEnding) - text.begin());
            content(text.substr(0, stop));
            if (stop == text.size()) {
                break;
            }
            settleMark();
            open = true;
            if (text[stop] == '\r' && stop + 1 == text.size()) {
                // The line ends here; whether in CR or CRLF, the next piece tells.
                onPart(Part::Ending, text.substr(stop));
                afterCr = true;
                break;
            }
            const std::size_t length = text[stop] == '\r' && text[stop + 1] == '\n' ? 2 : 1;
            onPart(Part::Ending, text.substr(stop, length));
            text.remove_prefix(stop + length);
            if (endLine(true) == ScanStep::Stop) {
                return true;
            }
        }
    }
    if (afterCr || open) {
        (void)endLine(afterCr);
    }
    return true;
}

WholeFile::ReadAt InMemory(std::string_view bytes) {
    return [bytes](std::uint64_t offset, char* into, std::size_t n) -> ssize_t {
        if (offset >= bytes.size()) {
            return 0;
        }
        return static_cast<ssize_t>(bytes.substr(static_cast<std::size_t>(offset)).copy(into, n));
    };
}

} // namespace

bool ProfileFile::Scan(const WholeFile::ReadAt& bytes, std::span<const std::string_view> sections,
                       const KeyVisitor& visit, std::size_t chunkBytes) {
    LineParser parser;
    parser.Begin(LineParser::Wanted::Headers);
    std::vector<bool> seen(sections.size());
    bool inWanted = false;
    std::string sectionName; // as the file spells the section being read
    std::uint64_t lines = 0;
    std::uint64_t read = 0;
    return SplitLines(
        bytes, chunkBytes,
        [&](Part part, std::string_view text) {
            if (part == Part::Content) {
                parser.Feed(text);
            }
        },
        [&](bool) {
            const Parsed p = parser.End();
            ScanStep step = ScanStep::Continue;
            if (p.kind == LineKind::Section) {
                inWanted = false;
                const auto wanted =
                    p.name ? std::find_if(sections.begin(), sections.end(),
                                          [&](std::string_view s) {
                                              return AsciiEqualIgnoringCase(s, *p.name);
                                          })
                           : sections.end();
                if (wanted != sections.end()) {
                    // Only the first section of a name counts.
                    const auto i = static_cast<std::size_t>(wanted - sections.begin());
                    inWanted = !seen[i];
                    seen[i] = true;
                    sectionName.assign(*p.name);
                }
                // Past the last section asked for, nothing more can count.
                if (!inWanted && std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) {
                    step = ScanStep::Stop;
                }
            } else if (p.kind == LineKind::Key && inWanted && p.name) {
                step = visit(sectionName, {*p.name, p.value, p.hasValue});
            }
            parser.Begin(inWanted ? LineParser::Wanted::KeysAndValues
                                  : LineParser::Wanted::Headers);
            return step;
        },
        lines, read);
}

void ProfileFile::ScanBytes(std::string_view bytes, std::span<const std::string_view> sections,
                            const KeyVisitor& visit, std::size_t chunkBytes) {
    (void)Scan(InMemory(bytes), sections, visit, chunkBytes);
}

namespace {

// A section a write names, and where the file has it.
struct SectionPlan {
    std::string_view name; // as the first change spells it
    bool inFile = false;
    std::uint64_t lastLine = 0; // its header or its last non-blank line
};

// A key a write names, and where the file has it.
struct KeyPlan {
    std::uint32_t section = 0;
    std::string_view value; // the last change's
    bool inFile = false;
    std::uint64_t line = 0;
    std::string spelling; // the file's, or the first change's
    // In the file: whether its line reads as value already, whether it has
    // an "=", and where its value's text lies in the line.
    bool same = false;
    bool hasValue = false;
    std::uint64_t valueStart = 0;
    std::uint64_t valueEnd = 0;
};

// A key line to change: only its value's text is replaced (or, for a line
// without "=", "=" and the value added to it).
struct Replacement {
    std::uint64_t line = 0;
    bool hasValue = false;
    std::uint64_t valueStart = 0;
    std::uint64_t valueEnd = 0;
    std::string_view value;
};

// Where each change goes, from the changes and one read of the file: only
// the sections and keys the changes name are remembered.
class Plan {
public:
    explicit Plan(std::span<const ProfileFile::Change> changes) : names_(changes.size() * 2 + 2) {
        for (const ProfileFile::Change& change : changes) {
            const auto [section, newSection] = names_.Insert(
                NameTable::kNoScope, change.section, static_cast<std::uint32_t>(sections_.size()));
            if (newSection) {
                sections_.push_back({change.section});
            }
            const auto [key, newKey] =
                names_.Insert(section, change.key, static_cast<std::uint32_t>(keys_.size()));
            if (newKey) {
                keys_.push_back({section, {}, false, 0, change.key});
            }
            keys_[key].value = change.value;
        }
    }

    // Reads the file once and notes where its sections and keys are.
    [[nodiscard]] bool Find(const WholeFile::ReadAt& old, std::size_t chunkBytes) {
        LineParser parser;
        parser.Begin(LineParser::Wanted::Headers);
        std::optional<std::uint32_t> current; // a section the changes name, first of its name
        std::uint64_t line = 0;
        return SplitLines(
            old, chunkBytes,
            [&](Part part, std::string_view text) {
                if (part == Part::Content) {
                    parser.Feed(text);
                } else if (part == Part::Ending && line == 0) {
                    firstEnding_.append(text);
                }
            },
            [&](bool hadEnding) {
                const Parsed p = parser.End();
                if (p.kind == LineKind::Section) {
                    const auto section =
                        p.name ? names_.Find(NameTable::kNoScope, *p.name) : std::nullopt;
                    current = section && !sections_[*section].inFile ? section : std::nullopt;
                    if (current) {
                        sections_[*current].inFile = true;
                        sections_[*current].lastLine = line;
                    }
                } else if (current && p.kind != LineKind::Blank) {
                    sections_[*current].lastLine = line;
                    const auto key = p.kind == LineKind::Key && p.name
                                         ? names_.Find(*current, *p.name)
                                         : std::nullopt;
                    if (key && !keys_[*key].inFile) {
                        KeyPlan& plan = keys_[*key];
                        plan.inFile = true;
                        plan.line = line;
                        plan.spelling.assign(*p.name);
                        plan.hasValue = p.hasValue;
                        plan.valueStart = p.valueStart;
                        plan.valueEnd = p.valueEnd;
                        plan.same = p.hasValue && p.valueWhole && p.value == plan.value;
                    }
                }
                lastLineOpen_ = !hadEnding;
                ++line;
                parser.Begin(current ? LineParser::Wanted::KeysAndValues
                                     : LineParser::Wanted::Headers);
                return ScanStep::Continue;
            },
            lines_, bytes_);
    }

    // Writes the file again from a second read, with the changes in place;
    // Same, writing nothing, when they change nothing.
    [[nodiscard]] WholeFile::Made Emit(const WholeFile::ReadAt& old, const WholeFile::Append& out,
                                       std::size_t chunkBytes) {
        struct Added {
            std::uint64_t afterLine;
            std::string text;
        };
        std::vector<Replacement> replaced;
        std::vector<Added> added;
        std::vector<std::vector<std::string>> newSections(sections_.size());
        for (const KeyPlan& key : keys_) {
            const SectionPlan& section = sections_[key.section];
            if (key.inFile) {
                if (!key.same) {
                    replaced.push_back(
                        {key.line, key.hasValue, key.valueStart, key.valueEnd, key.value});
                }
                continue;
            }
            std::string text = key.spelling + "=" + std::string(key.value);
            if (section.inFile) {
                added.push_back({section.lastLine, std::move(text)});
            } else {
                newSections[key.section].push_back(std::move(text));
            }
        }
        if (replaced.empty() && added.empty() &&
            std::all_of(sections_.begin(), sections_.end(),
                        [](const SectionPlan& section) { return section.inFile; })) {
            return WholeFile::Made::Same;
        }
        std::sort(replaced.begin(), replaced.end(),
                  [](const Replacement& a, const Replacement& b) { return a.line < b.line; });
        std::stable_sort(added.begin(), added.end(),
                         [](const Added& a, const Added& b) { return a.afterLine < b.afterLine; });
        const std::string_view eol =
            firstEnding_.empty() ? std::string_view("\n") : std::string_view(firstEnding_);

        Output output(out);
        auto nextReplaced = replaced.begin();
        auto nextAdded = added.begin();
        std::uint64_t line = 0;
        std::uint64_t at = 0;      // bytes of the line's content so far
        bool valueWritten = false; // of the line being changed
        const auto isReplaced = [&] {
            return nextReplaced != replaced.end() && nextReplaced->line == line;
        };
        const auto writeValue = [&] {
            if (!valueWritten) {
                if (!nextReplaced->hasValue) {
                    output.Write("=");
                }
                output.Write(nextReplaced->value);
                valueWritten = true;
            }
        };
        // The old value's text is left out and the new one put in its place.
        const auto copyChanged = [&](std::string_view text) {
            const Replacement& r = *nextReplaced;
            const std::uint64_t end = at + text.size();
            const std::uint64_t start = r.hasValue ? r.valueStart : end + 1;
            const std::uint64_t stop = r.hasValue ? r.valueEnd : end + 1;
            if (at < start) {
                output.Write(text.substr(0, static_cast<std::size_t>(std::min(start, end) - at)));
            }
            if (start < end) {
                writeValue();
            }
            if (stop < end) {
                output.Write(text.substr(static_cast<std::size_t>(std::max(stop, at) - at)));
            }
            at = end;
        };
        std::uint64_t lines = 0;
        std::uint64_t bytes = 0;
        const bool read = SplitLines(
            old, chunkBytes,
            [&](Part part, std::string_view text) {
                if (part == Part::Content && isReplaced()) {
                    copyChanged(text);
                    return;
                }
                if (part == Part::Ending && isReplaced()) {
                    writeValue();
                }
                output.Write(text);
            },
            [&](bool hadEnding) {
                if (isReplaced()) {
                    writeValue();
                    ++nextReplaced;
                }
                valueWritten = false;
                at = 0;
                if (nextAdded != added.end() && nextAdded->afterLine == line) {
                    if (!hadEnding) {
                        output.Write(eol);
                    }
                    for (; nextAdded != added.end() && nextAdded->afterLine == line; ++nextAdded) {
                        output.Write(nextAdded->text);
                        output.Write(eol);
                    }
                }
                ++line;
                return ScanStep::Continue;
            },
            lines, bytes);
        if (!read || lines != lines_ || bytes != bytes_) {
            return WholeFile::Made::Failed;
        }
        const bool lastLineOpen = lines_ > 0 && lastLineOpen_ &&
                                  std::none_of(added.begin(), added.end(), [&](const Added& a) {
                                      return a.afterLine == lines_ - 1;
                                  });
        bool first = true;
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            if (sections_[s].inFile) {
                continue;
            }
            if (first && lastLineOpen) {
                output.Write(eol);
            }
            first = false;
            output.Write("[");
            output.Write(sections_[s].name);
            output.Write("]");
            output.Write(eol);
            for (const std::string& text : newSections[s]) {
                output.Write(text);
                output.Write(eol);
            }
        }
        return output.Flush() ? WholeFile::Made::Written : WholeFile::Made::Failed;
    }

private:
    // Gathers small writes into pieces.
    class Output {
    public:
        explicit Output(const WholeFile::Append& out) : out_(out) {
            buffer_.reserve(ProfileFile::kScanChunkBytes);
        }
        void Write(std::string_view bytes) {
            if (buffer_.size() + bytes.size() > ProfileFile::kScanChunkBytes) {
                (void)Flush();
            }
            if (bytes.size() >= ProfileFile::kScanChunkBytes) {
                ok_ = ok_ && out_(bytes);
                return;
            }
            buffer_.append(bytes);
        }
        [[nodiscard]] bool Flush() {
            ok_ = ok_ && (buffer_.empty() || out_(buffer_));
            buffer_.clear();
            return ok_;
        }

    private:
        const WholeFile::Append& out_;
        std::string buffer_;
        bool ok_ = true;
    };

    NameTable names_; // (kNoScope, section) -> section, (section, key) -> key
    std::vector<SectionPlan> sections_;
    std::vector<KeyPlan> keys_;
    std::string firstEnding_;
    bool lastLineOpen_ = false;
    std::uint64_t lines_ = 0;
    std::uint64_t bytes_ = 0;
};

} // namespace

WholeFile::Made ProfileFile::Rewrite(const WholeFile::ReadAt& old, const WholeFile::Append& out,
                                     std::span<const Change> changes, std::size_t chunkBytes) {
    Plan plan(changes);
    return plan.Find(old, chunkBytes) ? plan.Emit(old, out, chunkBytes) : WholeFile::Made::Failed;
}

std::string ProfileFile::Apply(std::string_view original, std::span<const Change> changes,
                               std::size_t chunkBytes) {
    std::string bytes;
    bytes.reserve(original.size());
    if (Rewrite(
            InMemory(original),
            [&bytes](std::string_view piece) {
                bytes.append(piece);
                return true;
            },
            changes, chunkBytes) == WholeFile::Made::Same) {
        return std::string(original);
    }
    return bytes;
}

} // namespace zolt
