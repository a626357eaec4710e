// A plugin another user drops beside the program, of the kind PLANTED_KIND
// names. Its code announces that it ran, once loaded, by creating a file
// named after its kind in $ZOLT_TEST_PLANTED_MARKS; the image one is a real
// image plugin, so Qt also makes an instance of it.
#include <QImageIOPlugin>
#include <QObject>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

__attribute__((constructor)) void Announce() {
    const char* marks = std::getenv("ZOLT_TEST_PLANTED_MARKS"); // NOLINT(concurrency-mt-unsafe)
    if (marks == nullptr) {
        return;
    }
    const std::string mark = std::string(marks) + "/" + PLANTED_KIND;
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

#if defined(PLANTED_IMAGE)
class PlantedPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "image.json")
public:
    [[nodiscard]] Capabilities capabilities(QIODevice* /*device*/,
                                            const QByteArray& /*format*/) const override {
        return {};
    }
    [[nodiscard]] QImageIOHandler* create(QIODevice* /*device*/,
                                          const QByteArray& /*format*/) const override {
        return nullptr;
    }
};
#elif defined(PLANTED_PLATFORM)
class PlantedPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "platform.json")
};
#elif defined(PLANTED_THEME)
class PlantedPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE
                          "theme.json")
};
#endif

#include "PlantedPlugin.moc"
