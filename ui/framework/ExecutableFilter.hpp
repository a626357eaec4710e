#pragma once

#include "platform/PathWalk.hpp"

#include <QSortFilterProxyModel>

namespace zolt {

// Over a QFileSystemModel: keeps the folders and the files that count as
// executables on Linux (a walk that reaches a regular file the user may
// execute), names starting with "." excepted. Over any other model it keeps
// every row. The walker must outlive the filter.
class ExecutableFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ExecutableFilter(const Walker& walker, QObject* parent = nullptr);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow,
                                        const QModelIndex& sourceParent) const override;

private:
    const Walker& walker_;
};

} // namespace zolt
