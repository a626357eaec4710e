#pragma once

#include <QStringView>

// The captions and filter texts the windows give the standard dialogs they
// open, and the names screen readers read. The windows' own texts are in their
// layouts (Unit1.ui, Unit2.ui); the messages are in the rooms that raise them
// (launchlist/store/Texts.hpp, launchlist/start/StartMessages.hpp,
// launchlist/edit/EditMessages.hpp).
namespace zolt::captions {

inline constexpr QStringView kOpenDialogTitle = u"実行ファイルの追加";
inline constexpr QStringView kOpenDialogFilter = u"実行ファイル(*.exe)";
inline constexpr QStringView kInformation = u"情報";

// The names screen readers give controls that show no caption of their own.
inline constexpr QStringView kOpenProperties = u"プロパティを開く";         // Panel1
inline constexpr QStringView kExecutableList = u"実行ファイルの一覧";       // ListBox1
inline constexpr QStringView kFullPath = u"選択した実行ファイルのフルパス"; // Edit1

} // namespace zolt::captions
