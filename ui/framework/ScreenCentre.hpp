#pragma once

class QWidget;

namespace zolt {

// Moves a window so its client area is centred on its whole screen (not the
// work area, as the old framework placed windows). Nothing without a screen.
void CentreOnScreen(QWidget& window);

} // namespace zolt
