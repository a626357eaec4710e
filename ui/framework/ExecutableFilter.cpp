#include "ui/framework/ExecutableFilter.hpp"

#include <QFile>
#include <QFileSystemModel>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

ExecutableFilter::ExecutableFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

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
    const QByteArray path = QFile::encodeName(files->filePath(index));
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.constData(), X_OK) == 0;
}

} // namespace zolt
