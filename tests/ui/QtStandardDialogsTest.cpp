#include "ui/framework/QtStandardDialogs.hpp"

#include "support/MemoryTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

// A folder with one of each kind of entry the filter must tell apart.
class OpenDialogTest : public testing::Test {
protected:
    OpenDialogTest() {
        // Of the nine entries made here, six reach the file model and three pass the filter: prog,
        // link-to-prog and sub. Adding an entry may change the six that Listed waits for as well
        // as the expected names.
        MakeFile("prog", 0755);
        MakeFile("data.txt", 0644);
        MakeFile("NOTRUN.EXE", 0644); // named like one, but not executable
        MakeFile(".hidden", 0755);
        std::filesystem::create_directory(dir_ / "sub");
        std::filesystem::create_symlink(dir_ / "prog", dir_ / "link-to-prog");
        std::filesystem::create_symlink(dir_ / "data.txt", dir_ / "link-to-data");
        std::filesystem::create_symlink(dir_ / "gone", dir_ / "dangling");
        ::mkfifo((dir_ / "pipe").c_str(), 0777);
    }
    void MakeFile(const std::string& name, mode_t mode) {
        // The mode is set after writing, by chmod, so the umask cannot take bits away from it.
        test::WriteBytes(dir_ / name, "#!/bin/sh\n");
        ::chmod((dir_ / name).c_str(), mode);
    }
    QString Path(const char* name) const { return QString::fromStdString(dir_ / name); }

    // The names the dialog lists in the folder, once its model has read it.
    static QStringList Listed(QFileDialog& dialog, const QString& folder) {
        auto* files = dialog.findChild<QFileSystemModel*>();
        const QModelIndex source = files->index(folder);
        // QFileSystemModel reads folders in the background, so this polls while events run, for at
        // most 100 × 50 ms, about five seconds.
        for (int i = 0; i < 100 && files->rowCount(source) < 6; ++i) {
            QTest::qWait(50);
        }
        // Qt itself leaves out the hidden file, the pipe and the dangling link.
        EXPECT_EQ(files->rowCount(source), 6) << "the folder was not read in full";
        QAbstractProxyModel* proxy = dialog.proxyModel();
        // An index belongs to one model, so the folder's must be mapped before the proxy can count
        // its rows; the source still holds the entries the proxy rejects.
        const QModelIndex shown = proxy->mapFromSource(source);
        QStringList names;
        for (int row = 0; row < proxy->rowCount(shown); ++row) {
            names << proxy->index(row, 0, shown).data().toString();
        }
        // Sorting makes the result independent of the order in which the dialog shows its rows.
        names.sort();
        return names;
    }

    test::TempDir dir_;
};

TEST_F(OpenDialogTest, ListsFoldersAndExecutablesUnderItsOneFilter) {
    const auto dialog = QtStandardDialogs::MakeOpenDialog(
        test::Files(), nullptr, QStringLiteral("実行ファイルの追加"),
        QStringLiteral("実行ファイル(*.exe)"), Path("prog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("実行ファイルの追加"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"実行ファイル(*.exe)"});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->findChild<QCheckBox*>(), nullptr) << "a read-only check box";
    EXPECT_EQ(dialog->selectedFiles(), QStringList{Path("prog")});

    const QStringList expected{"link-to-prog", "prog", "sub"};
    EXPECT_EQ(Listed(*dialog, QString::fromStdString(dir_.path().string())), expected);

    // Choosing the filter again in its box keeps the listing.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    emit types->activated(0);
    emit types->textActivated(types->itemText(0));
    EXPECT_EQ(Listed(*dialog, QString::fromStdString(dir_.path().string())), expected);
}

// What counts as executable is what a walk through the walker given finds,
// not a look of the filter's own at the file system: here a tree that says
// the other way round, and knows none of the links.
TEST_F(OpenDialogTest, AsksTheWalkerItIsGivenWhatMayBeExecuted) {
    test::MemoryTree tree(test::MemoryTree::Style::Posix);
    tree.Add(dir_ / "prog", Ownership{0, 0644});
    tree.Add(dir_ / "data.txt", Ownership{0, 0755});
    const auto dialog = QtStandardDialogs::MakeOpenDialog(
        tree, nullptr, QStringLiteral("t"), QStringLiteral("f(*.exe)"), Path("data.txt"));
    EXPECT_EQ(Listed(*dialog, QString::fromStdString(dir_.path().string())),
              (QStringList{"data.txt", "sub"}));
}

TEST_F(OpenDialogTest, ReturnsTheChosenFileOrNothingWhenCancelled) {
    QtStandardDialogs dialogs(test::Files());
    for (bool accept : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(Path("prog"));
            QDialog* asDialog = dialog;
            accept ? asDialog->accept() : asDialog->reject();
        });
        const auto chosen =
            dialogs.OpenExecutable(nullptr, QStringLiteral("t"), QStringLiteral("f(*.exe)"), {});
        EXPECT_EQ(chosen, accept ? std::optional<QString>(Path("prog")) : std::nullopt);
    }
}

// The next add starts on the file chosen last, its name selected: what the
// user types replaces it rather than running on after it.
TEST_F(OpenDialogTest, StartsOnTheFileChosenLastWithItsNameSelected) {
    QtStandardDialogs dialogs(test::Files());
    QString typedOver;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Once the folder is read, which may rewrite the name box.
        Listed(*dialog, QString::fromStdString(dir_.path().string()));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->hasFocus());
        EXPECT_EQ(name->text(), QStringLiteral("prog"));
        EXPECT_EQ(name->selectedText(), QStringLiteral("prog"));
        QTest::keyClicks(name, QStringLiteral("link-to-prog"));
        typedOver = name->text();
        dialog->reject();
    });
    (void)dialogs.OpenExecutable(nullptr, QStringLiteral("t"), QStringLiteral("f(*.exe)"),
                                 Path("prog"));
    EXPECT_EQ(typedOver, QStringLiteral("link-to-prog"));
}

TEST(InformationBoxTest, IsAnInformationBoxWithOneOKCentredOnTheScreen) {
    QtStandardDialogs dialogs(test::Files());
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("情報"));
        EXPECT_EQ(box->text(), QStringLiteral("そのファイルはすでに登録されています。"));
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
        const QPoint offCentre = box->frameGeometry().center() - box->screen()->geometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << "not centred on the screen";
        box->accept();
    });
    dialogs.Information(nullptr, QStringLiteral("情報"),
                        QStringLiteral("そのファイルはすでに登録されています。"));
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace zolt
