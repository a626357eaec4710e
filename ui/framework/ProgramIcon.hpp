#pragma once

#include <QIcon>

namespace zolt {

// The program's icon, from the pictures built into the windows' module.
[[nodiscard]] QIcon ProgramIcon();

} // namespace zolt
