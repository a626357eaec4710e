#include "DesktopEntryFinder.hpp"

#include "SpawnLauncher.hpp"
#include "UniqueFd.hpp"

#include <array>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zolt {

namespace {

// Deeper folders and longer groups than any real installation has; they only
// bound what a hostile tree can cost.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxGroupBytes = 1 << 20;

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

struct Entry {
    std::string exec;
    bool terminal = false;
    bool hidden = false;
    bool application = true;
};

// Reads the [Desktop Entry] group, which the format puts first, and stops at
// the next group so translations and actions further down are never read.
std::optional<Entry> ReadEntry(int dirFd, const char* name) {
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    Entry entry;
    bool inGroup = false;
    std::string pending;
    std::array<char, 16384> chunk{};
    std::size_t total = 0;
    while (total < kMaxGroupBytes) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0) {
            return std::nullopt;
        }
        const bool atEnd = n == 0;
        total += static_cast<std::size_t>(n);
        pending.append(chunk.data(), static_cast<std::size_t>(n));
        std::size_t begin = 0;
        while (true) {
            std::size_t end = pending.find('\n', begin);
            if (end == std::string::npos) {
                if (!atEnd || begin == pending.size()) {
                    break;
                }
                end = pending.size();
            }
            const std::string_view line =
                Trim(std::string_view(pending).substr(begin, end - begin));
            begin = std::min(end + 1, pending.size());
            if (line.empty() || line.front() == '#') {
                continue;
            }
            if (line.front() == '[') {
                if (inGroup) {
                    return entry;
                }
                inGroup = line == "[Desktop Entry]";
                continue;
            }
            const std::size_t eq = line.find('=');
            if (!inGroup || eq == std::string_view::npos) {
                continue;
            }
            const std::string_view key = Trim(line.substr(0, eq));
            const std::string_view value = Trim(line.substr(eq + 1));
            if (key == "Exec") {
                entry.exec = value;
            } else if (key == "Terminal") {
                entry.terminal = value == "true" || value == "1";
            } else if (key == "Hidden") {
                entry.hidden = value == "true" || value == "1";
            } else if (key == "Type") {
                entry.application = value == "Application";
            }
        }
        pending.erase(0, begin);
        if (atEnd) {
            break;
        }
    }
    if (!inGroup) {
        return std::nullopt;
    }
    return entry;
}

// One search: the program's identity, the names an Exec must end in to be
// worth a stat, and the desktop-file IDs already met.
class Search {
public:
    Search(const struct stat& program, std::set<std::string, std::less<>> names, const char* path)
        : program_(program), names_(std::move(names)), path_(path) {}

    std::optional<ProgramKind> Folder(const std::string& folder, const std::string& idPrefix,
                                      int depth) {
        const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) {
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
                    if (auto found = Folder(folder + "/" + item->d_name,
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
            const auto entry = ReadEntry(::dirfd(dir.get()), item->d_name);
            if (entry && !entry->hidden && entry->application && Names(entry->exec)) {
                return entry->terminal ? ProgramKind::Terminal : ProgramKind::Window;
            }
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
            file = SpawnLauncher::FindOnPath(word, path_);
        }
        struct stat st {};
        return file && ::stat(file->c_str(), &st) == 0 && st.st_dev == program_.st_dev &&
               st.st_ino == program_.st_ino;
    }

    struct stat program_;
    std::set<std::string, std::less<>> names_;
    const char* path_;
    std::set<std::string> seen_;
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

std::optional<ProgramKind> DesktopEntryFinder::Find(const std::string& program,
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
        if (auto found = search.Folder(folder, "", 0)) {
            return found;
        }
    }
    return std::nullopt;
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
