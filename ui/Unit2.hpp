#pragma once

#include "launchlist/edit/ListEditor.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "platform/EntryCollator.hpp"
#include "platform/TextRules.hpp"
#include "ui/framework/Placement.hpp"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>

class Ui_TForm2;

namespace zolt {

class OpenDialog;
class StandardDialogs;

// What the properties dialog needs; the caller owns the collator and the
// dialogs, which must outlive the window.
struct Form2Services {
    SettingsFile settings;
    TextRules rules;
    const EntryCollator& collator;
    StandardDialogs& dialogs;
};

// The properties dialog: shows the launch list, adds and deletes entries,
// switches between file names and full paths, and writes the list on OK.
// Every handler runs one ListEditor operation, then refreshes every control
// from the editor.
//
// However it closes (OK, Cancel, the close box), it disposes of itself
// (Qt::WA_DeleteOnClose): hold it through a QPointer or a WindowOwner.
// Enter presses the button that has the focus; Enter elsewhere and Esc press
// no button, and Esc does not close it. It cannot be minimised: a window
// manager that offers it for every dialog (openbox, kwin) sees it restored
// at once.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Builds the components, then runs the creation step (guarded): loads the
    // list from the settings file and shows it, with the path box empty.
    explicit TForm2(Form2Services services, QWidget* parent = nullptr);
    ~TForm2() override;
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    // The first showing centres the window on the screen.
    void setVisible(bool visible) override;

    // The dialog's model, FileList included. Loaded by the creation step.
    [[nodiscard]] const ListEditor& Model() const { return *editor_; }

    // The components of the layout (ListBox1, Button1 ...), owned by the window.
    [[nodiscard]] const Ui_TForm2& Components() const { return *ui_; }

    // The open dialog Button1 runs, with its caption and filter; owned by the
    // window. Not in the layout, as it is no widget.
    OpenDialog* const OpenDialog1;

public Q_SLOTS:
    void ListBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void A1Click();
    void Delete1Click();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    // Runs operation on the editor (guarded), then Refresh.
    template <typename Operation> void Run(Operation&& operation);
    // Brings every control in line with the editor; closes the window once
    // the editor says so.
    void Refresh();
    void RefreshRows();

    std::unique_ptr<Ui_TForm2> ui_;
    Form2Services services_;
    std::optional<ListEditor> editor_;
    std::uint64_t shownRevision_ = 0;
    FirstShowing firstShowing_;
};

} // namespace zolt
