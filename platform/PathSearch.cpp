/*
 * Tries a bare name in the absolute folders of a colon-separated list, in order, and stops at the
 * first candidate the caller's test takes. Find itself touches no file; FindProgram passes it a
 * test that walks to the candidate, and keeps that walk's Arrival.
 */
#include "platform/PathSearch.hpp"

namespace zolt {

std::optional<std::string>
PathSearch::Find(std::string_view name, std::string_view pathVariable,
                 const std::function<bool(const std::string& candidate)>& accept) {
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = pathVariable;
    while (true) {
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
        // A trailing colon leaves rest empty: "/bin:" gives one more round, whose empty folder is
        // skipped, and then the search ends.
        rest.remove_prefix(colon + 1);
    }
}

std::optional<PathSearch::Found>
PathSearch::FindProgram(std::string_view name, const char* pathVariable, const Walker& walker,
                        StepJudge& judge, Wants wants,
                        const std::function<bool(const Arrival&)>& accept) {
    // Set whatever the caller asked for, because the test below relies on mayExecute().
    wants.execute = true;
    std::optional<Found> found;
    (void)Find(name, pathVariable != nullptr ? pathVariable : "/bin:/usr/bin",
               [&](const std::string& candidate) {
                   Arrival walk = walker.Walk(candidate, judge, wants);
                   if (walk.end() != Arrival::End::Reached ||
                       walk.facts().kind != FileKind::Regular || !walk.mayExecute() ||
                       (accept && !accept(walk))) {
                       return false;
                   }
                   found.emplace(Found{candidate, std::move(walk)});
                   return true;
               });
    // Find's own result is dropped, since found is set exactly when the test accepts.
    return found;
}

} // namespace zolt
