#pragma once

#include <string>
#include <vector>

namespace zolt {

// Starts programs with posix_spawn and forgets them; no shell ever sees them.
namespace ProcessStarter {

// Starts file (a path, never searched on PATH) with argv, argv[0] included.
// The child gets its own session, standard input from /dev/null, default
// signal dispositions and an empty signal mask, the caller's environment and
// folder, and no descriptors but 0, 1 and 2. It outlives the caller and is
// reaped as soon as it ends, so it never lingers as a zombie. Returns 0 once
// the program runs, else the errno value of the failure, the exec's own
// included (ENOENT, EACCES, ENOEXEC, ...). EINVAL for an empty file or argv.
[[nodiscard]] int Start(const std::string& file, const std::vector<std::string>& argv);

// The system's text for an errno value Start returned ("Exec format error"),
// whatever the locale.
[[nodiscard]] std::string ErrorText(int error);

} // namespace ProcessStarter

} // namespace zolt
