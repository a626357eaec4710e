#pragma once

#include <string>

namespace zolt {

// Questions about folders by path, for choosing the place of a file the
// program keeps.
namespace Folder {

// Whether the user may create a file in folder (write and search access,
// on a file system mounted writable). A missing folder cannot take one.
[[nodiscard]] bool AcceptsNewFiles(const std::string& folder);

} // namespace Folder

} // namespace zolt
