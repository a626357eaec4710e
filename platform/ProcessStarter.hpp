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
// reaped as soon as it ends, so it never lingers as a zombie. Whether it could
// be started is not reported. Does nothing for an empty file or argv.
void Start(const std::string& file, const std::vector<std::string>& argv);

} // namespace ProcessStarter

} // namespace zolt
