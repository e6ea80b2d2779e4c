// Feeds arbitrary bytes, as the key-bindings file, to its load. Whatever the file holds, the
// keyboard must not end up dead by accident: a file the INI reader refuses gives exactly
// the shipped bindings, a file it reads gives the bindings of its [Controls] section. A
// binding that comes from neither aborts; so does a crash, a hang or an unbounded
// allocation.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "settings/KeyBindings.h"

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::vector<KeyBinding> loadFile(const QString &path)
{
    keyBindings.clear();
    QCoro::waitFor(loadControlsFile(path));
    return std::exchange(keyBindings, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "controls_fuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static const QString file = folder().path() + QStringLiteral("/controls.ini");
    static const std::vector<KeyBinding> shipped = [] {
        setAppFolderForTesting(folder().path());
        QFile copy(file);
        copy.open(QIODevice::WriteOnly);
        copy.write(
            loadAssetBytes(QStringLiteral("assets/settings/controls.ini")).value_or(QByteArray()));
        copy.close();
        return loadFile(file);
    }();
    if (!folder().isValid() || shipped.empty()) {
        std::abort(); // the shipped file itself must give bindings
    }
    QFile input(file);
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    input.write(reinterpret_cast<const char *>(data), qint64(size));
    input.close();

    const IniLoadResult read = loadIniFile(file);
    const std::vector<KeyBinding> bound = loadFile(file);
    if (!read.document) {
        if (bound != shipped) {
            std::abort();
        }
        return 0;
    }
    size_t expected = 0;
    for (const auto &entry : read.document->iniSection(QStringLiteral("Controls")).entries()) {
        expected += entry.second == QStringLiteral("0") ? 0 : 1;
    }
    if (bound.size() != expected) {
        std::abort();
    }
    return 0;
}
