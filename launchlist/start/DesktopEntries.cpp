#include "launchlist/start/DesktopEntries.hpp"

#include "launchlist/start/DesktopIndex.hpp"
#include "platform/FileStamp.hpp"
#include "platform/PathSearch.hpp"
#include "platform/WholeFile.hpp"

#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace zolt {

namespace {

// An index larger than this is no index of a real desktop.
constexpr std::uint64_t kMaxIndexBytes = std::uint64_t{256} << 20;

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsDesktopName(std::string_view name) {
    return name.size() > 8 && name.ends_with(".desktop");
}

using Key = std::pair<dev_t, ino_t>;

Key KeyOf(const Arrival& walk) {
    return {walk.id().device, walk.id().inode};
}

// One search: the program's identity, the names an Exec must end in to be
// worth a walk, the desktop-file IDs already met, the folders already
// listed and the files already read; and the index, where there is one,
// with what this search took from it.
class Search {
public:
    Search(const Arrival& program, std::set<std::string, std::less<>> names,
           const std::optional<std::string>& pathVariable, const Walker& walker,
           const DirectoryEnumerator& folders, PathTrust::Judge& judge, const DesktopIndex* index)
        : program_(program.id()), names_(std::move(names)), path_(pathVariable), walker_(walker),
          folders_(folders), judge_(judge), index_(index) {
        if (index_ != nullptr) {
            counted_.assign(index_->Files(), false);
            prefixes_.resize(index_->Nodes());
        }
    }

    // Applications folder i, as the walk reached it.
    std::optional<TerminalKey> Top(const Arrival& folder, std::size_t i) {
        return Folder(folder, "", 0,
                      index_ != nullptr ? index_->Top(i) : DesktopIndex::kNotIndexed);
    }

    // Whether something the index should hold as it is now was not so.
    [[nodiscard]] bool Stale() const { return stale_; }

private:
    // The entries of a folder the walk entered, which the rule lets decide;
    // node: the index's, kNoNode where the index should hold one,
    // kNotIndexed where it never does.
    std::optional<TerminalKey> Folder(const Arrival& folder, const std::string& idPrefix, int depth,
                                      std::uint32_t node) {
        // Walked once however many ways lead to it: links to "." or to a
        // folder above would otherwise walk the same folders again at every
        // level (five links to "." cost 5^8 listings).
        if (!judge_.Entered(folder) || !judge_.Lasting(folder) ||
            !visited_.insert(KeyOf(folder)).second) {
            return std::nullopt;
        }
        if (node != DesktopIndex::kNoNode && node != DesktopIndex::kNotIndexed) {
            // Its names and their order are the index's while its stamp is.
            if (FileStamps::Of(folder) == index_->NodeStamp(node)) {
                prefixes_[node] = idPrefix;
                return Replayed(folder, node, depth);
            }
            stale_ = true;
        } else if (node == DesktopIndex::kNoNode) {
            stale_ = true;
        }
        return Listed(folder, idPrefix, depth);
    }

    // A folder as the file system lists it now.
    std::optional<TerminalKey> Listed(const Arrival& folder, const std::string& idPrefix,
                                      int depth) {
        const auto listing = folders_.Open(folder);
        while (FolderEntry* item = listing->Next()) {
            const std::string& name = item->Name();
            const FileKind kind = item->Kind();
            if (!DesktopIndex::Considered(name, kind, depth)) {
                continue;
            }
            if (auto found = Item(folder, name, kind, idPrefix, depth, DesktopIndex::kNotIndexed)) {
                return found;
            }
        }
        return std::nullopt;
    }

    // A folder as the index lists it: unchanged since.
    std::optional<TerminalKey> Replayed(const Arrival& folder, std::uint32_t node, int depth) {
        const std::string& idPrefix = prefixes_[node];
        DesktopIndex::Items items = index_->NodeItems(node);
        for (DesktopIndex::Item item; items.Next(item);) {
            std::optional<TerminalKey> found;
            if (item.kind == DesktopIndex::Item::Kind::File) {
                found = IndexedFile(folder, node, item, depth);
            } else {
                found =
                    Item(folder, std::string(item.name), item.listed, idPrefix, depth,
                         item.kind == DesktopIndex::Item::Kind::Folder ? item.ref
                                                                       : DesktopIndex::kNotIndexed);
            }
            if (found) {
                return found;
            }
        }
        return std::nullopt;
    }

    // One item of a listing, looked at as it is now.
    std::optional<TerminalKey> Item(const Arrival& folder, const std::string& name, FileKind kind,
                                    const std::string& idPrefix, int depth, std::uint32_t node) {
        const bool desktop = IsDesktopName(name);
        // A folder is entered, a link followed, each judged as it goes;
        // only an entry file is read.
        // The folder is closed to others (Lasting): what it lists as a
        // file is opened at once.
        const Arrival step =
            walker_.Step(folder, name, judge_,
                         {.read = desktop, .list = true, .listedFile = kind == FileKind::Regular});
        if (judge_.Entered(step)) {
            if (depth < DesktopIndex::kMaxDepth) {
                return Folder(step, idPrefix + name + "-", depth + 1, node);
            }
            return std::nullopt;
        }
        if (!desktop || !judge_.Holds(step) || !judge_.Lasting(step)) {
            return std::nullopt;
        }
        if (!Take(idPrefix + name)) {
            return std::nullopt; // hidden by an entry of the same ID met earlier
        }
        const std::optional<DesktopEntryFile::Entry>& entry = About(step);
        if (!entry || !entry->application || entry->hidden) {
            return std::nullopt;
        }
        return entry->terminal;
    }

    // An entry file the index holds: what it says is the index's while its
    // stamp is; it counts as the file's present owner and mode and the
    // folder's note say, as for a file read.
    std::optional<TerminalKey> IndexedFile(const Arrival& folder, std::uint32_t node,
                                           const DesktopIndex::Item& item, int depth) {
        const DesktopIndex::File file = index_->FileAt(item.ref);
        const std::optional<FileStamp> now = FileStamps::In(folder, item.name);
        if (file.racy || now != file.stamp) {
            stale_ = true;
            return Item(folder, std::string(item.name), item.listed, prefixes_[node], depth,
                        DesktopIndex::kNotIndexed);
        }
        if (!judge_.In(folder.note()).Holds(now->ownership) || !judge_.Lasting(folder)) {
            return std::nullopt;
        }
        if (!TakeIndexed(node, item)) {
            return std::nullopt;
        }
        // Most entries fail on the name alone, without touching the disk.
        if (!file.exec || !names_.contains(BaseName(file.program)) ||
            !Names(std::string(file.program)) || !file.application || file.hidden) {
            return std::nullopt;
        }
        return file.terminal;
    }

    // Whether id is the first of its desktop-file ID that counts.
    bool Take(const std::string& id) {
        if (!seenAll_) {
            // The IDs the index's files took so far, for the files looked
            // at anew from here on.
            for (const auto& [node, name] : taken_) {
                seen_.insert(prefixes_[node] + std::string(name));
            }
            taken_.clear();
            seenAll_ = true;
        }
        return seen_.insert(id).second;
    }

    // Take, for an indexed file: the index links each file to the one
    // before it of the same ID, so IDs are kept as strings only once an
    // item looked at anew needs them.
    bool TakeIndexed(std::uint32_t node, const DesktopIndex::Item& item) {
        for (std::uint32_t before = index_->SameIdBefore(item.ref); before != 0;
             before = index_->SameIdBefore(before - 1)) {
            if (counted_[before - 1]) {
                return false;
            }
        }
        if (seenAll_ && !seen_.insert(prefixes_[node] + std::string(item.name)).second) {
            return false;
        }
        counted_[item.ref] = true;
        if (!seenAll_) {
            taken_.emplace_back(node, item.name);
        }
        return true;
    }

    // What the file says of the program, read once however many names it
    // has: nothing when its Exec names another program, or it has none.
    // One read takes a file of ordinary size: a short read of a regular file
    // is its end.
    const std::optional<DesktopEntryFile::Entry>& About(const Arrival& file) {
        auto [it, added] = parsed_.try_emplace(KeyOf(file));
        if (!added || !file.entry().ok()) {
            return it->second;
        }
        const std::string_view bytes = ReadEntryFile(file, buffer_);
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
    std::vector<char> buffer_;

    const DesktopIndex* index_;
    // The ID prefix of each node replayed.
    std::vector<std::string> prefixes_;
    // The index's files that took their ID, and those not yet in seen_.
    std::vector<bool> counted_;
    std::vector<std::pair<std::uint32_t, std::string_view>> taken_;
    bool seenAll_ = false;
    bool stale_ = false;
};

} // namespace

std::optional<std::string> DesktopEntrySearch::IndexPath() const {
    if (!indexFolder_) {
        return std::nullopt;
    }
    return *indexFolder_ + "/" + DesktopIndex::FileName(applicationFolders_, trust_.User());
}

namespace {

// The user's own index, by a way on which nobody else may add names.
std::optional<DesktopIndex> LoadIndex(const std::string& path,
                                      const std::vector<std::string>& folders, const Walker& walker,
                                      const PathTrust& trust) {
    PathTrust::Judge judge(trust);
    const Arrival file = walker.Read(path, judge);
    if (!judge.Holds(file) || !judge.Lasting(file) ||
        file.facts().ownership.owner != trust.User() || !file.entry().ok()) {
        return std::nullopt;
    }
    const std::optional<FileStamp> stamp = FileStamps::Of(file);
    if (!stamp || stamp->size > kMaxIndexBytes) {
        return std::nullopt;
    }
    std::string bytes(stamp->size, '\0');
    const WholeFile::ReadAt read = WholeFile::ReaderOf(file.entry().get());
    std::size_t done = 0;
    for (ssize_t n = 0;
         done < bytes.size() && (n = read(done, bytes.data() + done, bytes.size() - done)) > 0;) {
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return DesktopIndex::Read(std::move(bytes), folders, trust.User());
}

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
    const std::optional<std::string> path = IndexPath();
    const std::optional<DesktopIndex> index =
        path ? LoadIndex(*path, applicationFolders_, walker_, trust_) : std::nullopt;
    PathTrust::Judge judge(trust_);
    Search search(program, std::move(names), pathVariable_, walker_, folders_, judge,
                  index ? &*index : nullptr);
    std::optional<TerminalKey> found;
    for (std::size_t i = 0; i < applicationFolders_.size() && !found; ++i) {
        found = search.Top(walker_.List(applicationFolders_[i], judge), i);
    }
    stale_ = path && (!index || search.Stale());
    return found;
}

bool DesktopEntrySearch::UpdateIndex(std::optional<std::int64_t> settledBefore) const {
    const std::optional<std::string> path = IndexPath();
    if (!path) {
        return false;
    }
    const std::string bytes =
        DesktopIndex::Build(applicationFolders_, walker_, folders_, trust_, settledBefore);
    PathTrust::Judge judge(trust_);
    const Arrival place = walker_.Walk(*path, judge, {.create = true, .makePrivateFolders = true});
    const bool open = place.end() == Arrival::End::Reached
                          ? !judge.Holds(place) || place.facts().ownership.owner != trust_.User()
                          : place.end() != Arrival::End::Missing;
    if (open || !judge.Lasting(place) || !judge.In(place.note()).Closed()) {
        return false;
    }
    const WholeFile::Outcome::Status status =
        WholeFile::Rewrite(place, [&bytes](const WholeFile::ReadAt&, const WholeFile::Append& out) {
            return out(bytes) ? WholeFile::Made::Written : WholeFile::Made::Failed;
        }).status;
    // An index not yet flushed, or one whose old file kept a hidden name, is
    // still the index a start reads.
    return status != WholeFile::Outcome::Status::Refused &&
           status != WholeFile::Outcome::Status::Changed;
}

} // namespace zolt
