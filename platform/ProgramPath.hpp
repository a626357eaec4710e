#pragma once

#include "platform/PathWalk.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// The path of the running program's own file.
namespace ProgramPath {

// The absolute path a program was started by, worked out from argv[0] as
// the starting shell would have found it: a name holding "/" is taken
// relative to currentFolder (unless absolute: the user named that file); a
// bare name is looked up in the absolute folders of pathVariable in order
// (PathSearch::Find). An empty or relative PATH entry, through which a
// shell finds programs in whatever folder it was started from, is skipped
// here too: a program found through one is taken from an absolute entry or
// not at all (it then cannot tell where it is, and writes nothing). The
// result must be a file that executable accepts. Nothing when argv0 is
// empty, no candidate is accepted, there is no PATH for a bare name, or a
// relative name would need an unknown (empty or relative) currentFolder.
[[nodiscard]] std::optional<std::string>
FromArgv0(std::string_view argv0, std::string_view currentFolder,
          std::optional<std::string_view> pathVariable,
          const std::function<bool(const std::string&)>& executable);

// Where the running program's file really is: its path with every link
// resolved, and the folder that holds it (no trailing "/", "/" for the
// root). Both empty when it cannot be told.
struct Location {
    std::string path;
    std::string folder;
};

// This process's program: where the walk of /proc/self/exe (the kernel's
// own name for the file) ends, or, where that walk reaches no file, of
// FromArgv0 with the current folder, PATH and execute access asked of a walk.
[[nodiscard]] Location OfThisProcess(const char* argv0, const Walker& walker);

} // namespace ProgramPath

} // namespace zolt
