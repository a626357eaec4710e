#include "platform/DesktopEntryFile.hpp"

#include <algorithm>

namespace zolt {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && Blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && Blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsTrue(std::optional<std::string_view> value) {
    return value && (*value == "true" || *value == "1");
}

// The first value of each key a search reads.
struct Keys {
    std::optional<std::string_view> exec;
    std::optional<std::string_view> type;
    std::optional<std::string_view> hidden;
    std::optional<std::string_view> terminal;

    // One line of the group: "key=value", blanks allowed before the key and
    // around "=". Most lines of an entry are translations (Name[xx]=,
    // Comment[xx]=): a line whose key cannot be one read is dismissed on its
    // first letter.
    void Take(std::string_view line) {
        std::size_t end = 0;
        while (end < line.size() && Blank(line[end])) {
            ++end;
        }
        if (end == line.size() ||
            std::string_view("ETH").find(line[end]) == std::string_view::npos) {
            return;
        }
        line.remove_prefix(end);
        end = 0;
        while (end < line.size() && line[end] != '=' && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        const std::string_view key = line.substr(0, end);
        while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) {
            ++end;
        }
        if (end >= line.size() || line[end] != '=') {
            return;
        }
        const std::string_view value = Trim(line.substr(end + 1));
        for (auto [name, slot] : {std::pair{"Exec", &exec}, std::pair{"Type", &type},
                                  std::pair{"Hidden", &hidden}, std::pair{"Terminal", &terminal}}) {
            if (key == name && !*slot) {
                *slot = value;
            }
        }
    }

    [[nodiscard]] bool All() const { return exec && type && hidden && terminal; }
    // Stops at the first Exec key.
    bool execOnly = false;
};

} // namespace

std::vector<std::string>
DesktopEntryFile::ApplicationFolders(const char* dataHome, const char* dataDirs, const char* home) {
    std::vector<std::string> folders;
    const auto add = [&folders](std::string_view base) {
        if (!base.empty() && base.front() == '/') {
            folders.push_back(std::string(base) + "/applications");
        }
    };
    if (dataHome != nullptr && *dataHome != '\0') {
        add(dataHome);
    } else if (home != nullptr && *home != '\0') {
        add(std::string(home) + "/.local/share");
    }
    const std::string_view dirs =
        dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
        add(dirs.substr(begin, end - begin));
        begin = end + 1;
    }
    return folders;
}

namespace {

// The keys of the entry group of bytes, read line by line until done says
// they are enough; nothing without the group.
template <typename Done>
std::optional<Keys> ReadGroup(std::string_view bytes, Keys keys, Done done) {
    constexpr std::string_view kHeader = "[Desktop Entry]";
    bool inGroup = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!inGroup) {
            // The format puts the entry group first; what follows its header
            // on the header's own line is read as a line of the group.
            if (line.starts_with(kHeader)) {
                inGroup = true;
                keys.Take(line.substr(kHeader.size()));
            }
            continue;
        }
        // The groups after it (actions) have Exec keys of their own that do
        // not count.
        if (line.starts_with('[')) {
            break;
        }
        keys.Take(line);
        if (done(keys)) {
            break; // later lines can change nothing asked for
        }
    }
    return inGroup ? std::optional<Keys>(keys) : std::nullopt;
}

} // namespace

std::optional<DesktopEntryFile::Entry> DesktopEntryFile::Parse(std::string_view bytes) {
    const std::optional<Keys> keys =
        ReadGroup(bytes, Keys{}, [](const Keys& read) { return read.All(); });
    if (!keys) {
        return std::nullopt;
    }
    return Entry{
        ExecProgram(std::string(keys->exec.value_or(""))),
        !keys->type || *keys->type == "Application",
        IsTrue(keys->hidden),
        IsTrue(keys->terminal) ? TerminalKey::True : TerminalKey::False,
    };
}

std::optional<std::string_view> DesktopEntryFile::FirstExec(std::string_view bytes) {
    Keys keys;
    keys.execOnly = true;
    const std::optional<Keys> read =
        ReadGroup(bytes, keys, [](const Keys& soFar) { return soFar.exec.has_value(); });
    return read ? read->exec : std::nullopt;
}

std::string DesktopEntryFile::ExecProgram(const std::string& exec) {
    // First the escapes of every string value, then the quoting of arguments.
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[i + 1];
            const std::string_view known = "sntr\\";
            if (known.find(next) != std::string_view::npos) {
                value += next == 's'   ? ' '
                         : next == 'n' ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                                       : '\\';
                ++i;
                continue;
            }
        }
        value += exec[i];
    }
    std::size_t i = value.find_first_not_of(' ');
    if (i == std::string::npos) {
        return {};
    }
    std::string word;
    if (value[i] == '"') {
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size() &&
                std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
                ++i;
            }
            word += value[i];
        }
        return word;
    }
    const std::size_t end = value.find(' ', i);
    return value.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

} // namespace zolt
