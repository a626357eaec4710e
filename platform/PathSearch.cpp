/*
 * Goes through a colon-separated list from left to right, building one candidate path at a time
 * and leaving the verdict to a callback, so the search itself never touches the file system.
 */
#include "platform/PathSearch.hpp"

#include "platform/ExecutableFile.hpp"

namespace zolt {

std::optional<std::string>
PathSearch::Find(std::string_view name, std::string_view pathVariable,
                 const std::function<bool(const std::string& candidate)>& accept) {
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = pathVariable;
    while (true) {
        // With no colon left, npos makes substr take all the rest, which is then the last folder.
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (folder.starts_with('/')) {
            std::string candidate(folder);
            if (candidate.back() != '/') {
                candidate += '/';
            }
            candidate += name;
            if (accept(candidate)) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(colon + 1);
    }
}

std::optional<std::string> PathSearch::FindProgram(std::string_view name,
                                                   const char* pathVariable) {
    // Only a null variable gets the default; an empty one is searched as it is and finds nothing.
    return Find(name, pathVariable != nullptr ? pathVariable : "/bin:/usr/bin",
                ExecutableFile::UserMayExecute);
}

} // namespace zolt
