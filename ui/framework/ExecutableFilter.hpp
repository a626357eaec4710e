#pragma once

#include <QSortFilterProxyModel>

namespace zolt {

// Over a QFileSystemModel: keeps the folders and the files that count as
// executables on Linux (ExecutableFile::UserMayExecute), names starting with
// "." excepted. Over any other
// model it keeps every row.
class ExecutableFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ExecutableFilter(QObject* parent = nullptr);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow,
                                        const QModelIndex& sourceParent) const override;
};

} // namespace zolt
