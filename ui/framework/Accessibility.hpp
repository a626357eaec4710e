#pragma once

// What a screen reader learns of the windows beyond what Qt tells by itself:
// - a window that never takes the keyboard (Qt::WindowDoesNotAcceptFocus) is a
//   notification, named by its accessibleName: no focus will lead to it;
// - a ClickPanel is a button named by its accessibleName, whose press action
//   clicks it;
// - a StaticLabel marked decorative (a shadow copy of the logo) is left out.
namespace zolt {

// Installs the above for the application; more calls change nothing.
// Application's constructor calls it.
void InstallAccessibility();

} // namespace zolt
