#include "settings/KeyBindings.h"

#include <QFileInfo>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "settings/Settings.h"

std::vector<KeyBinding> keyBindings;

namespace {

const QString controlsTag = QStringLiteral("CONTROLS: 🎮 ");

QString quotedText(const QString &text) { return u'"' + text + u'"'; }

} // namespace

bool ensureControlsFile(const QString &path)
{
    if (!fileExists(path)) {
        logAtLevel(controlsTag + QStringLiteral("Controls.ini file (") + quotedText(path)
                + QStringLiteral(") not found. Copying default from assets..."),
            1);
        // The copy goes where the file is read from, also when the path was expanded
        // from an environment reference.
        const QFileInfo target(path);
        copyAsset(target.fileName(), target.absolutePath(),
            QStringLiteral("assets/settings/") + controlsFileDefaultName);
    }
    if (fileExists(path)) {
        logAtLevel(controlsTag + controlsFileName + QStringLiteral(" found."), 4);
        return true;
    }
    logAtLevel(controlsTag + controlsFileName + QStringLiteral(" invalid."), 1);
    return false;
}

QCoro::Task<> loadControlsFile(QString path)
{
    logAtLevel(controlsTag + QStringLiteral("⏱️ Processing ") + quotedText(path), 3);
    if (path.isEmpty()) {
        co_return;
    }
    ensureControlsFile(path);
    const IniLoadResult loaded = loadIniFile(path);
    if (!loaded.document) {
        logAtLevel(controlsTag + QStringLiteral("❌ file:\t") + quotedText(path)
                + QStringLiteral(" invalid."),
            1);
        co_return;
    }
    logAtLevel(controlsTag + QStringLiteral("Processing control action bindings..."), 3);
    const IniSection section = loaded.document->iniSection(QStringLiteral("Controls"));
    if (section.entries().empty()) {
        logAtLevel(controlsTag + QStringLiteral("❌ ERROR::\tNo key/action bindings found..."), 1);
    } else {
        for (const auto &[key, value] : section.entries()) {
            if (value == QStringLiteral("0")) {
                continue;
            }
            KeyBinding binding { key.toUpper(), value.toUpper() };
            logAtLevel(controlsTag + QStringLiteral("Key:\t")
                    + quotedText(binding.keyName).leftJustified(20) + QStringLiteral("\tAction:\t")
                    + quotedText(binding.action),
                5);
            keyBindings.push_back(std::move(binding));
        }
        logAtLevel(controlsTag
                + QStringLiteral("Found %1 valid key/action bindings.").arg(keyBindings.size()),
            3);
    }
    logAtLevel(controlsTag + QStringLiteral("✅ Finished processing ") + quotedText(path), 2);
}

void resetKeyBindingsForTesting() { keyBindings.clear(); }
