/*
 * Resolves an absolute path by hand, looking names up with lstat and collecting the steps in
 * chains. A queue holds the names still to go, and the current chain holds the folders entered so
 * far. A link is recorded at the end of a copy of that chain, then its target's names go ahead of
 * the rest. For /a/l/f with l pointing to ../b, the chains are "/", a, l and then "/", b, f.
 */
#include "platform/PathFacts.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Directory;
    }
    if (S_ISLNK(mode)) {
        return FileKind::Link;
    }
    return FileKind::Other;
}

Ownership OwnershipOf(const struct stat& st) {
    // The mask drops the file type bits: a folder's 041777 becomes 01777. The values follow the
    // member order of Ownership.
    return {st.st_uid, st.st_mode & 07777U, st.st_gid};
}

namespace {

// The kernel's own limit on links followed in one resolution.
constexpr int kMaxLinks = 40;

// The components of path in order, "" and "." left out.
void PrependParts(std::string_view path, std::deque<std::string>& pending) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    // Going in at the front puts a link's target before the names that followed the link.
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// Leaves out the root's own name, which would double the first slash: the steps "/", usr, lib give
// /usr/lib.
std::string Join(const std::vector<StepFacts>& chain) {
    std::string path;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        path += '/';
        path += chain[i].name;
    }
    return path.empty() ? "/" : path;
}

} // namespace

PathFacts PathFacts::Read(std::string_view absolutePath) {
    PathFacts facts;
    if (!absolutePath.starts_with('/')) {
        return facts;
    }
    struct stat st {};
    if (::lstat("/", &st) != 0) {
        return facts;
    }
    // Only folders and, at the end, the entry reached stand on the chain, so
    // it spells the resolved path: each lstat goes through folders already
    // reported.
    std::vector<StepFacts> chain{{"/", KindOf(st.st_mode), OwnershipOf(st)}};
    std::deque<std::string> pending;
    PrependParts(absolutePath, pending);
    int links = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        // Checked before the ".." case, so /file/.. stops here, as it does in the kernel, and
        // doesn't lead back to the root.
        if (chain.back().kind != FileKind::Directory) {
            facts.chains.push_back(std::move(chain));
            return facts;
        }
        if (part == "..") {
            if (chain.size() > 1) {
                chain.pop_back();
            }
            continue;
        }
        const std::string path = chain.size() == 1 ? "/" + part : Join(chain) + "/" + part;
        if (::lstat(path.c_str(), &st) != 0) {
            facts.chains.push_back(std::move(chain));
            return facts;
        }
        StepFacts step{std::move(part), KindOf(st.st_mode), OwnershipOf(st)};
        if (step.kind != FileKind::Link) {
            chain.push_back(std::move(step));
            continue;
        }
        // A copy, because chain must stay without the link: a relative target starts from the
        // folder that holds it.
        std::vector<StepFacts> hop = chain;
        hop.push_back(std::move(step));
        facts.chains.push_back(std::move(hop));
        std::array<char, PATH_MAX> target{};
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        // readlink cuts a long target without an error, so a full buffer counts as failure. The
        // 41st link ends the way too, its hop already recorded.
        if (++links > kMaxLinks || n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return facts;
        }
        const std::string_view to(target.data(), static_cast<std::size_t>(n));
        if (to.starts_with('/')) {
            chain.resize(1);
        }
        PrependParts(to, pending);
    }
    facts.chains.push_back(std::move(chain));
    facts.reached = true;
    return facts;
}

} // namespace zolt
