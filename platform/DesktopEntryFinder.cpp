#include "platform/DesktopEntryFinder.hpp"

#include "platform/PathSearch.hpp"
#include "platform/UniqueFd.hpp"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zolt {

namespace {

// Deeper folders and longer groups than any real installation has; they only
// bound what a hostile tree can cost.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxGroupBytes = 1 << 20;
constexpr std::size_t kFirstReadBytes = std::size_t{64} << 10;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The bytes of a desktop entry file, read into buffer, which is kept from
// file to file; one read takes a file of ordinary size, and a short read of a
// regular file is its end. The folder listing said it is a regular file, so it
// is not asked again.
std::optional<std::string_view> ReadEntryFile(int dirFd, const char* name,
                                              std::vector<char>& buffer) {
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    std::size_t done = 0;
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer.data() + done, buffer.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
        if (done < buffer.size() || buffer.size() >= kMaxGroupBytes) {
            break;
        }
        buffer.resize(std::min(buffer.size() * 2, kMaxGroupBytes));
    }
    return std::string_view(buffer.data(), done);
}

// The [Desktop Entry] group's lines: the format puts that group first, and
// the groups after it (actions) have Exec keys of their own that do not count.
std::optional<std::string_view> EntryGroup(std::string_view text) {
    const std::string_view header = "[Desktop Entry]";
    std::size_t start = 0;
    while ((start = text.find(header, start)) != std::string_view::npos && start != 0 &&
           text[start - 1] != '\n') {
        start += header.size();
    }
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    start += header.size();
    const std::size_t end = text.find("\n[", start);
    return text.substr(start,
                       end == std::string_view::npos ? std::string_view::npos : end + 1 - start);
}

// The value of the first line "key=value" of a group (blanks around "=" and
// the value ignored), found by searching for the key rather than splitting
// every line: most entries are dismissed on their Exec line alone.
std::optional<std::string_view> Value(std::string_view group, std::string_view key) {
    for (std::size_t at = group.find(key); at != std::string_view::npos;
         at = group.find(key, at + 1)) {
        const std::size_t lineStart =
            group.rfind('\n', at) == std::string_view::npos ? 0 : group.rfind('\n', at) + 1;
        if (!Trim(group.substr(lineStart, at - lineStart)).empty()) {
            continue;
        }
        std::size_t eq = at + key.size();
        while (eq < group.size() && (group[eq] == ' ' || group[eq] == '\t')) {
            ++eq;
        }
        if (eq >= group.size() || group[eq] != '=') {
            continue;
        }
        const std::size_t end = std::min(group.find('\n', eq), group.size());
        return Trim(group.substr(eq + 1, end - eq - 1));
    }
    return std::nullopt;
}

using Listing = std::unique_ptr<DIR, DirCloser>;

// The folder name in the folder at (links followed: the applications folders
// and their subfolders may be links), open to list; null when it cannot be.
Listing Open(int at, const char* name) {
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Listing dir(fd < 0 ? nullptr : ::fdopendir(fd));
    if (fd >= 0 && !dir) {
        ::close(fd);
    }
    return dir;
}

bool IsTrue(std::optional<std::string_view> value) {
    return value && (*value == "true" || *value == "1");
}

// One search: the program's identity, the names an Exec must end in to be
// worth a stat, and the desktop-file IDs already met.
class Search {
public:
    Search(const struct stat& program, std::set<std::string, std::less<>> names, const char* path)
        : program_(program), names_(std::move(names)), path_(path) {}

    // The listed folder, walked once however many ways lead to it: links to
    // "." or to a folder above would otherwise walk the same folders again at
    // every level (five links to "." cost 5^8 listings).
    std::optional<TerminalKey> Folder(const Listing& dir, const std::string& idPrefix, int depth) {
        struct stat st {};
        if (!dir || ::fstat(::dirfd(dir.get()), &st) != 0 ||
            !visited_.emplace(st.st_dev, st.st_ino).second) {
            return std::nullopt;
        }
        // readdir is safe on a stream that no other thread reads.
        while (const dirent* item = ::readdir(dir.get())) { // NOLINT(concurrency-mt-unsafe)
            const std::string_view name = item->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            bool isDir = item->d_type == DT_DIR;
            bool isFile = item->d_type == DT_REG;
            if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
                struct stat st {};
                const bool known = ::fstatat(::dirfd(dir.get()), item->d_name, &st, 0) == 0;
                isDir = known && S_ISDIR(st.st_mode);
                isFile = known && S_ISREG(st.st_mode);
            }
            if (isDir) {
                if (depth < kMaxDepth) {
                    if (auto found = Folder(Open(::dirfd(dir.get()), item->d_name),
                                            idPrefix + item->d_name + "-", depth + 1)) {
                        return found;
                    }
                }
                continue;
            }
            if (!isFile || name.size() <= 8 || !name.ends_with(".desktop")) {
                continue;
            }
            if (!seen_.insert(idPrefix + item->d_name).second) {
                continue; // hidden by an entry of the same ID met earlier
            }
            const auto text = ReadEntryFile(::dirfd(dir.get()), item->d_name, buffer_);
            const auto group = text ? EntryGroup(*text) : std::nullopt;
            if (!group) {
                continue;
            }
            const auto exec = Value(*group, "Exec");
            if (!exec || !Names(std::string(*exec)) || IsTrue(Value(*group, "Hidden"))) {
                continue;
            }
            const auto type = Value(*group, "Type");
            if (type && *type != "Application") {
                continue;
            }
            return IsTrue(Value(*group, "Terminal")) ? TerminalKey::True : TerminalKey::False;
        }
        return std::nullopt;
    }

private:
    [[nodiscard]] bool Names(const std::string& exec) const {
        const std::string word = DesktopEntryFinder::ExecProgram(exec);
        // Most entries fail on the name alone, without touching the disk.
        if (word.empty() || !names_.contains(BaseName(word))) {
            return false;
        }
        std::optional<std::string> file;
        if (word.front() == '/') {
            file = word;
        } else if (word.find('/') == std::string::npos) {
            file = PathSearch::FindProgram(word, path_);
        }
        struct stat st {};
        return file && ::stat(file->c_str(), &st) == 0 && st.st_dev == program_.st_dev &&
               st.st_ino == program_.st_ino;
    }

    struct stat program_;
    std::set<std::string, std::less<>> names_;
    const char* path_;
    std::set<std::string> seen_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::vector<char> buffer_ = std::vector<char>(kFirstReadBytes);
};

} // namespace

DesktopEntryFinder::DesktopEntryFinder(std::vector<std::string> applicationFolders)
    : folders_(std::move(applicationFolders)) {}

std::vector<std::string> DesktopEntryFinder::ApplicationFolders(const char* dataHome,
                                                                const char* dataDirs,
                                                                const char* home) {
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

std::optional<TerminalKey> DesktopEntryFinder::Find(const std::string& program,
                                                    const char* path) const {
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // An Exec may name the program or, through links such as the alternatives
    // system's, the file it resolves to.
    std::set<std::string, std::less<>> names{std::string(BaseName(program))};
    if (char* real = ::realpath(program.c_str(), nullptr)) {
        names.emplace(BaseName(real));
        std::free(real); // NOLINT(cppcoreguidelines-no-malloc): realpath's contract
    }
    Search search(st, std::move(names), path);
    for (const std::string& folder : folders_) {
        if (auto found = search.Folder(Open(AT_FDCWD, folder.c_str()), "", 0)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntryFinder::Entry> DesktopEntryFinder::Parse(std::string_view bytes) {
    const auto group = EntryGroup(bytes);
    if (!group) {
        return std::nullopt;
    }
    const auto type = Value(*group, "Type");
    return Entry{
        ExecProgram(std::string(Value(*group, "Exec").value_or(""))),
        !type || *type == "Application",
        IsTrue(Value(*group, "Hidden")),
        IsTrue(Value(*group, "Terminal")) ? TerminalKey::True : TerminalKey::False,
    };
}

std::string DesktopEntryFinder::ExecProgram(const std::string& exec) {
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
