#pragma once

#include "launchlist/trust/PathTrust.hpp"
#include "platform/DesktopEntryFile.hpp"
#include "platform/DirectoryEnumerator.hpp"
#include "platform/PathWalk.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolt {

// What the desktop entries say about starting a program: the Terminal key
// of the first entry that starts it.
class DesktopEntries {
public:
    DesktopEntries() = default;
    DesktopEntries(const DesktopEntries&) = default;
    DesktopEntries& operator=(const DesktopEntries&) = default;
    virtual ~DesktopEntries() = default;

    // program: the walk that reached the file, named as given (an Exec may
    // name the program by that name or by the name its links resolve to).
    // Nothing when no entry starts it.
    [[nodiscard]] virtual std::optional<TerminalKey> Find(const std::string& given,
                                                          const Arrival& program) const = 0;
};

// The search through the applications folders' desktop entries (*.desktop,
// subfolders included).
//
// Folders are searched in the order given, the most important first; an entry
// hides any entry of the same desktop-file ID (its path below the folder,
// with "/" read as "-") in later folders, and an entry with Hidden=true only
// hides. The search stops at the first entry whose Exec names the program:
// its first word an absolute path, or a bare name found on PATH
// (PathSearch::FindProgram), that is the same file as the program.
//
// An entry decides only where nobody but the user and root can have put it or
// changed it, by a way on which nobody else may add names (PathTrust, Lasting):
// a folder or entry that fails is passed over as if it were not there, and
// hides nothing. Each real folder is searched once, however many links lead
// to it, and each file read once, however many names it has.
//
// Given a folder to keep it in, the search keeps an index of what the folders
// held (DesktopIndex), so that a start need not read every entry again: the
// user's own file there, by a way on which nobody else may add names, for
// these folders; any other is no index. Where a folder or file has changed
// since, it is read as if there were no index, so the index never decides
// otherwise than the files; the index is then due to be built again
// (IndexStale, UpdateIndex), which is for after the start.
class DesktopEntrySearch final : public DesktopEntries {
public:
    DesktopEntrySearch(std::vector<std::string> applicationFolders,
                       std::optional<std::string> pathVariable, const Walker& walker,
                       const DirectoryEnumerator& folders, UserFacts user,
                       std::optional<std::string> indexFolder = std::nullopt)
        : applicationFolders_(std::move(applicationFolders)),
          pathVariable_(std::move(pathVariable)), walker_(walker), folders_(folders), trust_(user),
          indexFolder_(std::move(indexFolder)) {}

    [[nodiscard]] std::optional<TerminalKey> Find(const std::string& given,
                                                  const Arrival& program) const override;

    [[nodiscard]] const std::vector<std::string>& Folders() const { return applicationFolders_; }

    // The index's path, given a folder to keep it in.
    [[nodiscard]] std::optional<std::string> IndexPath() const;
    // Whether the last Find used no index, or met a folder or file the index
    // does not hold as it is now (always false without an index folder).
    [[nodiscard]] bool IndexStale() const { return stale_; }
    // Reads the folders and puts the index of what they hold in place of the
    // old one in one step: a new file in the index's folder, renamed over
    // it only while it is still the file this look found (WholeFile::Rewrite),
    // so two starts that build at once leave one whole index. Missing folders
    // on the way are made, readable by the user alone. False, and nothing
    // written, without an index folder, where others may add names on the way
    // or have put the file there, or where the write fails. settledBefore:
    // as for DesktopIndex::Build.
    bool UpdateIndex(std::optional<std::int64_t> settledBefore = {}) const;

private:
    std::vector<std::string> applicationFolders_;
    std::optional<std::string> pathVariable_;
    const Walker& walker_;
    const DirectoryEnumerator& folders_;
    PathTrust trust_;
    std::optional<std::string> indexFolder_;
    mutable bool stale_ = false;
};

} // namespace zolt
