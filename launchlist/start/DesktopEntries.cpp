#include "launchlist/start/DesktopEntries.hpp"

#include "platform/PathSearch.hpp"
#include "platform/WholeFile.hpp"

#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace zolt {

namespace {

// Deeper folders and longer groups than any real installation has; they only
// bound what a hostile tree can cost.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstReadBytes = std::size_t{64} << 10;

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

using Key = std::pair<dev_t, ino_t>;

Key KeyOf(const Arrival& walk) {
    return {walk.id().device, walk.id().inode};
}

// One search: the program's identity, the names an Exec must end in to be
// worth a walk, the desktop-file IDs already met, the folders already
// listed and the files already read.
class Search {
public:
    Search(const Arrival& program, std::set<std::string, std::less<>> names,
           const std::optional<std::string>& pathVariable, const Walker& walker,
           const DirectoryEnumerator& folders, PathTrust::Judge& judge)
        : program_(program.id()), names_(std::move(names)), path_(pathVariable), walker_(walker),
          folders_(folders), judge_(judge) {}

    // The entries of a folder the walk entered, which the rule lets decide.
    std::optional<TerminalKey> Folder(const Arrival& folder, const std::string& idPrefix,
                                      int depth) {
        // Walked once however many ways lead to it: links to "." or to a
        // folder above would otherwise walk the same folders again at every
        // level (five links to "." cost 5^8 listings).
        if (!judge_.Entered(folder) || !judge_.Lasting(folder) ||
            !visited_.insert(KeyOf(folder)).second) {
            return std::nullopt;
        }
        const auto listing = folders_.Open(folder);
        while (FolderEntry* item = listing->Next()) {
            const std::string& name = item->Name();
            if (name == "." || name == "..") {
                continue;
            }
            const FileKind kind = item->Kind();
            const bool desktop = name.size() > 8 && name.ends_with(".desktop");
            if (kind == FileKind::Other || (kind == FileKind::Regular && !desktop) ||
                (kind == FileKind::Directory && depth >= kMaxDepth)) {
                continue;
            }
            // A folder is entered, a link followed, each judged as it goes;
            // only an entry file is read.
            // The folder is closed to others (Lasting): what it lists as a
            // file is opened at once.
            const Arrival step = walker_.Step(
                folder, name, judge_,
                {.read = desktop, .list = true, .listedFile = kind == FileKind::Regular});
            if (judge_.Entered(step)) {
                if (depth < kMaxDepth) {
                    if (auto found = Folder(step, idPrefix + name + "-", depth + 1)) {
                        return found;
                    }
                }
                continue;
            }
            if (!desktop || !judge_.Holds(step) || !judge_.Lasting(step)) {
                continue;
            }
            if (!seen_.insert(idPrefix + name).second) {
                continue; // hidden by an entry of the same ID met earlier
            }
            const std::optional<DesktopEntryFile::Entry>& entry = About(step);
            if (!entry || !entry->application || entry->hidden) {
                continue;
            }
            return entry->terminal;
        }
        return std::nullopt;
    }

private:
    // What the file says of the program, read once however many names it
    // has: nothing when its Exec names another program, or it has none.
    // One read takes a file of ordinary size: a short read of a regular file
    // is its end.
    const std::optional<DesktopEntryFile::Entry>& About(const Arrival& file) {
        auto [it, added] = parsed_.try_emplace(KeyOf(file));
        if (!added || !file.entry().ok()) {
            return it->second;
        }
        const WholeFile::ReadAt read = WholeFile::ReaderOf(file.entry().get());
        std::size_t done = 0;
        while (true) {
            const ssize_t n = read(done, buffer_.data() + done, buffer_.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
            if (done < buffer_.size() || buffer_.size() >= kMaxEntryBytes) {
                break;
            }
            buffer_.resize(std::min(buffer_.size() * 2, kMaxEntryBytes));
        }
        const std::string_view bytes(buffer_.data(), done);
        // Most entries are about another program, which their Exec tells.
        const std::optional<std::string_view> exec = DesktopEntryFile::FirstExec(bytes);
        if (exec && Names(DesktopEntryFile::ExecProgram(std::string(*exec)))) {
            it->second = DesktopEntryFile::Parse(bytes);
        }
        return it->second;
    }

    [[nodiscard]] bool Names(const std::string& word) const {
        // Most entries fail on the name alone, without touching the disk.
        if (word.empty() || !names_.contains(BaseName(word))) {
            return false;
        }
        FollowAll follow;
        if (word.front() == '/') {
            const Arrival named = walker_.Look(word, follow);
            return named.end() == Arrival::End::Reached && named.id() == program_;
        }
        if (word.find('/') != std::string::npos) {
            return false;
        }
        const auto found =
            PathSearch::FindProgram(word, path_ ? path_->c_str() : nullptr, walker_, follow);
        return found && found->file.id() == program_;
    }

    FileId program_;
    std::set<std::string, std::less<>> names_;
    const std::optional<std::string>& path_;
    const Walker& walker_;
    const DirectoryEnumerator& folders_;
    PathTrust::Judge& judge_;
    std::set<std::string> seen_;
    std::set<Key> visited_;
    std::map<Key, std::optional<DesktopEntryFile::Entry>> parsed_;
    std::vector<char> buffer_ = std::vector<char>(kFirstReadBytes);
};

} // namespace

std::optional<TerminalKey> DesktopEntrySearch::Find(const std::string& given,
                                                    const Arrival& program) const {
    if (program.end() != Arrival::End::Reached) {
        return std::nullopt;
    }
    // An Exec may name the program or, through links such as the alternatives
    // system's, the file it resolves to.
    std::set<std::string, std::less<>> names{std::string(BaseName(given)),
                                             std::string(BaseName(program.path()))};
    PathTrust::Judge judge(trust_);
    Search search(program, std::move(names), pathVariable_, walker_, folders_, judge);
    for (const std::string& folder : applicationFolders_) {
        if (auto found = search.Folder(walker_.List(folder, judge), "", 0)) {
            return found;
        }
    }
    return std::nullopt;
}

} // namespace zolt
