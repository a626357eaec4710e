#pragma once

#include "platform/PathWalk.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// The one search of PATH: where a bare program name is found.
namespace PathSearch {

// The first candidate for name along pathVariable that accept takes. The
// candidates are "<folder>/<name>" for each ":"-separated absolute folder, in
// order. An empty or relative folder (".", "bin") is skipped: it would name
// a file in whatever folder the program was started from, which anyone may
// have chosen and filled. Nothing when name is empty or holds a "/" (such a
// name is a path, never searched for), or when accept takes no candidate.
[[nodiscard]] std::optional<std::string>
Find(std::string_view name, std::string_view pathVariable,
     const std::function<bool(const std::string& candidate)>& accept);

// A program found on PATH: the candidate's path, and where its walk ended.
struct Found {
    std::string path;
    Arrival file;
};

// The file the C library's exec*p functions would run for a bare name, its
// absolute folders alone: the first candidate on pathVariable (nullptr: their
// default "/bin:/usr/bin") whose walk, judged by judge, reaches a regular
// file the user may execute that accept takes (none: any). The walk also
// does what wants asks.
[[nodiscard]] std::optional<Found>
FindProgram(std::string_view name, const char* pathVariable, const Walker& walker, StepJudge& judge,
            Wants wants = {}, const std::function<bool(const Arrival&)>& accept = {});

} // namespace PathSearch

} // namespace zolt
