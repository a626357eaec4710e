#pragma once

#include <string>

namespace zolt {

// Questions and changes about folders by path, for choosing and preparing the
// place of a file the program keeps.
namespace Folder {

// Whether the user may create a file in folder (write and search access,
// on a file system mounted writable). A missing folder cannot take one.
[[nodiscard]] bool AcceptsNewFiles(const std::string& folder);

// Makes folder (an absolute path) exist as a folder, creating it and any
// missing parent with mode 0700 (the umask may only narrow it); existing
// folders keep their modes. True when folder is a folder afterwards, also
// when another process created it meanwhile.
[[nodiscard]] bool CreatePrivate(const std::string& folder);

} // namespace Folder

} // namespace zolt
