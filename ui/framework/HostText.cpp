/*
 * Converts at the window edge: host text comes in by way of UTF-8, and paths go out in Qt's
 * file-name encoding.
 */
#include "ui/framework/HostText.hpp"

#include "platform/HostCodeset.hpp"

#include <QFile>

namespace zolt {

QString FromHost(std::string_view bytes, const TextRules& text) {
    const std::string utf8 = Utf8FromHost(bytes, text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace zolt
