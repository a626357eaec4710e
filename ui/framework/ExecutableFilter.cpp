#include "ui/framework/ExecutableFilter.hpp"

#include <QFile>
#include <QFileSystemModel>

namespace zolt {

ExecutableFilter::ExecutableFilter(const Walker& walker, QObject* parent)
    : QSortFilterProxyModel(parent), walker_(walker) {}

bool ExecutableFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) {
        return true;
    }
    const QModelIndex index = files->index(sourceRow, 0, sourceParent);
    if (files->isDir(index)) {
        return true;
    }
    if (files->fileName(index).startsWith(u'.')) {
        return false;
    }
    // The same test discovery makes, on the bytes the settings file will hold.
    FollowAll follow;
    const Arrival walk = walker_.Walk(QFile::encodeName(files->filePath(index)).toStdString(),
                                      follow, {.execute = true});
    return walk.end() == Arrival::End::Reached && walk.mayExecute();
}

} // namespace zolt
