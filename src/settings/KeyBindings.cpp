/*
 * Turns the [Controls] section of a key-bindings file into entries of the shared keyBindings list.
 * loadControlsFile drives the work: it has ensureControlsFile put a default in place if the file
 * is absent, parses the result and hands the section to bindSection. When parsing yields no
 * document, the same bindSection is fed from the asset instead, and the refusal callback is told
 * why.
 */
#include "settings/KeyBindings.h"

#include <QFileInfo>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "core/StartValues.h"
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
    // Existence is tested again rather than trusting the copy, so a failed copy ends in false.
    if (fileExists(path)) {
        logAtLevel(controlsTag + controlsFileName + QStringLiteral(" found."), 4);
        return true;
    }
    logAtLevel(controlsTag + controlsFileName + QStringLiteral(" invalid."), 1);
    return false;
}

namespace {

// Binds every key of the section in file order.
void bindSection(const IniSection &section)
{
    if (section.entries().empty()) {
        logAtLevel(controlsTag + QStringLiteral("❌ ERROR::\tNo key/action bindings found..."), 1);
        return;
    }
    for (const auto &[key, value] : section.entries()) {
        // Only the exact text "0" means unbound; such a key gets no entry at all.
        if (value == QStringLiteral("0")) {
            continue;
        }
        // Both sides are upper-cased, so key_up = btn_up is stored as KEY_UP and BTN_UP.
        KeyBinding binding { key.toUpper(), value.toUpper() };
        logAtLevel(controlsTag + QStringLiteral("Key:\t")
                + quotedText(binding.keyName).leftJustified(20) + QStringLiteral("\tAction:\t")
                + quotedText(binding.action),
            5);
        // The move comes after the log line because it may leave both strings of the binding
        // empty.
        keyBindings.push_back(std::move(binding));
    }
    logAtLevel(
        controlsTag + QStringLiteral("Found %1 valid key/action bindings.").arg(keyBindings.size()),
        3);
}

// The key bindings shipped with the jukebox, for when the file cannot be used: the
// keyboard must never be dead.
void bindShippedControls()
{
    const QString key = QStringLiteral("assets/settings/") + controlsFileDefaultName;
    const std::optional<QByteArray> bytes = loadAssetBytes(key);
    QString error;
    // The parse runs only when the asset was read; otherwise error stays empty and the log says
    // "no such asset" instead.
    const std::optional<IniDocument> shipped
        = bytes ? IniDocument::parse(QString::fromUtf8(*bytes), &error) : std::nullopt;
    if (!shipped) {
        logAtLevel(controlsTag + QStringLiteral("❌ ERROR::\tThe shipped key bindings ")
                + quotedText(key) + QStringLiteral(" cannot be read either: ")
                + (bytes ? error : QStringLiteral("no such asset")),
            1);
        return;
    }
    bindSection(shipped->iniSection(QStringLiteral("Controls")));
}

} // namespace

std::function<void(const QString &reason)> controlsFileRefused;

QCoro::Task<> loadControlsFile(QString path)
{
    logAtLevel(controlsTag + QStringLiteral("⏱️ Processing ") + quotedText(path), 3);
    // An empty path ends the load before any file access and leaves keyBindings as they are.
    if (path.isEmpty()) {
        co_return;
    }
    // The result is not needed here: if the file is still absent, loadIniFile yields no document
    // and the branch below takes over.
    ensureControlsFile(path);
    const IniLoadResult loaded = loadIniFile(path);
    if (!loaded.document) {
        const QString reason = loaded.error.isEmpty()
            ? quotedText(path) + QStringLiteral(" is missing")
            : loaded.error;
        logAtLevel(controlsTag + QStringLiteral("❌ file:\t") + quotedText(path)
                + QStringLiteral(" invalid. (") + reason
                + QStringLiteral(") The shipped key bindings are used."),
            1);
        // The bindings are in place before the callback runs, so whatever it shows, the keys
        // already have their actions.
        bindShippedControls();
        if (controlsFileRefused) {
            controlsFileRefused(reason);
        }
        co_return;
    }
    logAtLevel(controlsTag + QStringLiteral("Processing control action bindings..."), 3);
    bindSection(loaded.document->iniSection(QStringLiteral("Controls")));
    logAtLevel(controlsTag + QStringLiteral("✅ Finished processing ") + quotedText(path), 2);
}

namespace {

// Must stay below keyBindings: objects in one source file are initialised in order of definition,
// and this one takes the list's start value.
const StartValues startValues { keyBindings };

} // namespace

void resetKeyBindingsForTesting() { startValues.restore(); }
