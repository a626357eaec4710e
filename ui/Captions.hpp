#pragma once

#include <QStringView>

// The captions and filter texts the windows give the standard dialogs they
// open. The windows' own texts are in their layouts (Unit1.ui, Unit2.ui); the
// messages are in launchlist/Texts.hpp.
namespace zolt::captions {

inline constexpr QStringView kOpenDialogTitle = u"実行ファイルの追加";
inline constexpr QStringView kOpenDialogFilter = u"実行ファイル(*.exe)";
inline constexpr QStringView kInformation = u"情報";

} // namespace zolt::captions
