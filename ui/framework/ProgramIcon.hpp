#pragma once

#include <QIcon>

class QWidget;

namespace zolt {

// The program's icon, from the pictures built into the windows' module.
[[nodiscard]] QIcon ProgramIcon();

// Makes ProgramIcon() the application's icon once window is first on the
// screen, after its first paint: reading the pictures is no part of showing
// it. Qt hands the icon on to window then, and every window made later has
// it from the start. Call before the first showing.
void ProgramIconOnceShown(QWidget& window);

} // namespace zolt
