/*
 * Finds the name of a pressed key by reducing every source of key information to one number, a HID
 * usage with its page, and searching the name table for it. Three maps feed that number: kernel
 * key codes, Qt keys, and Qt keys that carry the keypad flag. physicalKeyOf tries the native code
 * first and falls back to the Qt key, and keyNameForEvent then scans the table. The table and the
 * maps are built on first use and never change afterwards, so the references handed out stay good
 * for the rest of the run.
 */
#include "screen/KeyNames.h"

#include <map>

#include <QKeyEvent>

#include "core/Log.h"

namespace {

// The page sits in the upper 16 bits and the usage id in the lower 16, so equal ids on different
// pages stay different numbers.
constexpr quint32 keyboardPage = 0x70000;
constexpr quint32 desktopPage = 0x10000;
// XKB key codes are the kernel's evdev codes moved up by 8.
constexpr quint32 xkbOffset = 8;

constexpr quint32 usage(quint32 id) { return keyboardPage + id; }

KeyNameEntry physicalRow(const char *name, const QString &label, quint32 id)
{
    return { QString::fromLatin1(name), label, KeyId { true, id } };
}

KeyNameEntry logicalRow(const char *name, const QString &label, char16_t character)
{
    return { QString::fromLatin1(name), label, KeyId { false, character } };
}

// Lookups scan these rows from the front and stop at the first match, so a row added with a usage
// or a name that is already present would never be found. Each physical row has to carry the full
// number, page included, because that is what an event is compared with.
std::vector<KeyNameEntry> buildKeyNameTable()
{
    std::vector<KeyNameEntry> rows = {
        physicalRow("KEY_ESC", QStringLiteral("escape"), usage(0x29)),
        // These three name characters, not keys, so no event ever matches them.
        logicalRow("KEY_OPENBRACE", QStringLiteral("["), u'['),
        logicalRow("KEY_CLOSEBRACE", QStringLiteral("]"), u']'),
        logicalRow("KEY_BACKSLASH2", QStringLiteral("|"), u'\\'),
        physicalRow("KEY_TILDE", QStringLiteral("~"), usage(0x35)),
        physicalRow("KEY_MINUS", QStringLiteral("-"), usage(0x2D)),
        physicalRow("KEY_EQUALS", QStringLiteral("="), usage(0x2E)),
        physicalRow("KEY_BACKSPACE", QStringLiteral("Backspace"), usage(0x2A)),
        physicalRow("KEY_TAB", QStringLiteral("Tab"), usage(0x2B)),
        physicalRow("KEY_ENTER", QStringLiteral("Enter"), usage(0x28)),
        physicalRow("KEY_QUOTE", QStringLiteral("Quote"), usage(0x34)),
        physicalRow("KEY_BACKSLASH", QStringLiteral("\\"), usage(0x31)),
        physicalRow("KEY_PERIOD", QStringLiteral("."), usage(0x37)),
        physicalRow("KEY_SLASH", QStringLiteral("/"), usage(0x38)),
        physicalRow("KEY_SPACE", QStringLiteral("Space"), usage(0x2C)),
        physicalRow("KEY_INSERT", QStringLiteral("Insert"), usage(0x49)),
        physicalRow("KEY_DEL", QStringLiteral("Delete"), usage(0x4C)),
        physicalRow("KEY_HOME", QStringLiteral("Home"), usage(0x4A)),
        physicalRow("KEY_END", QStringLiteral("End"), usage(0x4D)),
        physicalRow("KEY_PGUP", QStringLiteral("PgUp"), usage(0x4B)),
        physicalRow("KEY_PGDN", QStringLiteral("PgDn"), usage(0x4E)),
        physicalRow("KEY_LEFT", QStringLiteral("Left"), usage(0x50)),
        physicalRow("KEY_RIGHT", QStringLiteral("Right"), usage(0x4F)),
        physicalRow("KEY_UP", QStringLiteral("Up"), usage(0x52)),
        physicalRow("KEY_DOWN", QStringLiteral("Down"), usage(0x51)),
        physicalRow("KEY_SLASH_PAD", QStringLiteral("NumpadDiv"), usage(0x54)),
        physicalRow("KEY_ASTERISK", QStringLiteral("NumpadMult"), usage(0x55)),
        physicalRow("KEY_MINUS_PAD", QStringLiteral("NumpadSub"), usage(0x56)),
        physicalRow("KEY_PLUS_PAD", QStringLiteral("NumpadAdd"), usage(0x57)),
        physicalRow("KEY_DEL_PAD", QStringLiteral("NumpadDot"), usage(0x63)),
        physicalRow("KEY_ENTER_PAD", QStringLiteral("NumpadEnter"), usage(0x58)),
        physicalRow("KEY_PRTSCR", QStringLiteral("PrintScreen"), usage(0x46)),
        physicalRow("KEY_PAUSE", QStringLiteral("Pause"), usage(0x48)),
        physicalRow("KEY_LSHIFT", QStringLiteral("LShift"), usage(0xE1)),
        physicalRow("KEY_RSHIFT", QStringLiteral("RShift"), usage(0xE5)),
        physicalRow("KEY_LCTRL", QStringLiteral("LCtrl"), usage(0xE0)),
        physicalRow("KEY_RCTRL", QStringLiteral("RCtrl"), usage(0xE4)),
        physicalRow("KEY_LALT", QStringLiteral("LAlt"), usage(0xE2)),
        physicalRow("KEY_RALT", QStringLiteral("RAlt"), usage(0xE6)),
        physicalRow("KEY_LWIN", QStringLiteral("LWin"), usage(0xE3)),
        physicalRow("KEY_RWIN", QStringLiteral("RWin"), usage(0xE7)),
        physicalRow("KEY_SCRLOCK", QStringLiteral("ScrollLock"), usage(0x47)),
        physicalRow("KEY_NUMLOCK", QStringLiteral("NumLock"), usage(0x53)),
        physicalRow("KEY_CAPSLOCK", QStringLiteral("CapsLock"), usage(0x39)),
        physicalRow("KEY_SEMICOLON", QStringLiteral(";"), usage(0x33)),
        physicalRow("KEY_COMMA", QStringLiteral(","), usage(0x36)),
    };
    // The letters have consecutive usages in alphabetical order: i = 0 gives KEY_A, label "a",
    // usage 0x70004, and i = 25 gives KEY_Z with 0x7001D.
    for (int i = 0; i < 26; ++i) {
        const QChar letter(u'A' + i);
        rows.push_back({ QStringLiteral("KEY_") + letter, QString(letter.toLower()),
            KeyId { true, usage(0x04 + i) } });
    }
    // HID numbers the digit keys 1 to 9 and then 0, so 0 cannot join the loop below: 1 is 0x1E, 9
    // is 0x26 and 0 is 0x27.
    rows.push_back(physicalRow("KEY_0", QStringLiteral("0"), usage(0x27)));
    for (int i = 1; i <= 9; ++i) {
        rows.push_back({ QStringLiteral("KEY_%1").arg(i), QString::number(i),
            KeyId { true, usage(0x1E + i - 1) } });
    }
    // The keypad digits follow the same order, with 1 at 0x59, 9 at 0x61 and 0 at 0x62.
    rows.push_back(physicalRow("KEY_0_PAD", QStringLiteral("Numpad0"), usage(0x62)));
    for (int i = 1; i <= 9; ++i) {
        rows.push_back({ QStringLiteral("KEY_%1_PAD").arg(i), QStringLiteral("Numpad%1").arg(i),
            KeyId { true, usage(0x59 + i - 1) } });
    }
    // The one row without the prefix, in mixed case: no upper-cased binding can name it.
    rows.push_back(physicalRow("NumpadClear", QStringLiteral("NumpadClear"), usage(0xD8)));
    // The function keys lie in two separate runs. F1 to F12 fill 0x3A to 0x45, and F13 starts
    // again at 0x68, because Print Screen and the keys after it take the ids in between.
    for (int i = 1; i <= 12; ++i) {
        rows.push_back({ QStringLiteral("KEY_F%1").arg(i), QStringLiteral("F%1").arg(i),
            KeyId { true, usage(0x3A + i - 1) } });
    }
    for (int i = 13; i <= 23; ++i) {
        rows.push_back({ QStringLiteral("KEY_F%1").arg(i), QStringLiteral("F%1").arg(i),
            KeyId { true, usage(0x68 + i - 13) } });
    }
    // Written with its own page, since usage() would put it on the keyboard page.
    rows.push_back(physicalRow("KEY_WAKE", QStringLiteral("WakeUp"), desktopPage + 0x83));
    return rows;
}

// The kernel's key codes and the HID usages they come from (the kernel's own HID
// keyboard table read backwards; where two usages share a code the US one is kept).
const std::map<quint32, quint32> &evdevUsages()
{
    // The map is filled inside the initialiser of a static, so it happens once, on the first call,
    // and later calls only read it.
    static const std::map<quint32, quint32> usages = [] {
        std::map<quint32, quint32> map = {
            { 1, 0x29 },
            { 12, 0x2D },
            { 13, 0x2E },
            { 14, 0x2A },
            { 15, 0x2B },
            { 26, 0x2F },
            { 27, 0x30 },
            { 28, 0x28 },
            { 29, 0xE0 },
            { 39, 0x33 },
            { 40, 0x34 },
            { 41, 0x35 },
            { 42, 0xE1 },
            { 43, 0x31 },
            { 51, 0x36 },
            { 52, 0x37 },
            { 53, 0x38 },
            { 54, 0xE5 },
            { 55, 0x55 },
            { 56, 0xE2 },
            { 57, 0x2C },
            { 58, 0x39 },
            { 69, 0x53 },
            { 70, 0x47 },
            { 71, 0x5F },
            { 72, 0x60 },
            { 73, 0x61 },
            { 74, 0x56 },
            { 75, 0x5C },
            { 76, 0x5D },
            { 77, 0x5E },
            { 78, 0x57 },
            { 79, 0x59 },
            { 80, 0x5A },
            { 81, 0x5B },
            { 82, 0x62 },
            { 83, 0x63 },
            { 86, 0x64 },
            { 87, 0x44 },
            { 88, 0x45 },
            { 96, 0x58 },
            { 97, 0xE4 },
            { 98, 0x54 },
            { 99, 0x46 },
            { 100, 0xE6 },
            { 102, 0x4A },
            { 103, 0x52 },
            { 104, 0x4B },
            { 105, 0x50 },
            { 106, 0x4F },
            { 107, 0x4D },
            { 108, 0x51 },
            { 109, 0x4E },
            { 110, 0x49 },
            { 111, 0x4C },
            { 117, 0x67 },
            { 119, 0x48 },
            { 125, 0xE3 },
            { 126, 0xE7 },
            { 127, 0x65 },
        };
        // The digit row: 1 to 9, then 0.
        for (quint32 i = 0; i < 10; ++i) {
            // Both numberings put 0 after 9, so one loop covers all ten digits: code 2 (the 1 key)
            // gives 0x1E and code 11 (the 0 key) gives 0x27.
            map[2 + i] = 0x1E + i;
        }
        // The letter rows, top to bottom.
        const char *rowsOfLetters[] = { "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM" };
        // The kernel numbers letters by their place on a US keyboard, HID by the alphabet. Each
        // start is the code of the first letter in its row, and the letter itself gives the usage:
        // W is the second in the top row, so code 17 maps to 0x04 + 22 = 0x1A.
        const quint32 rowStarts[] = { 16, 30, 44 };
        for (int row = 0; row < 3; ++row) {
            for (int i = 0; rowsOfLetters[row][i]; ++i) {
                map[rowStarts[row] + quint32(i)] = 0x04 + quint32(rowsOfLetters[row][i] - 'A');
            }
        }
        // Only ten here: the codes of F11 and F12 do not follow on from F10, so they stand in the
        // list above as 87 and 88.
        for (quint32 i = 0; i < 10; ++i) {
            map[59 + i] = 0x3A + i; // F1 to F10
        }
        for (quint32 i = 0; i < 12; ++i) {
            map[183 + i] = 0x68 + i; // F13 to F24
        }
        // Up to this point the map holds bare usage ids. The page is added to all of them in one
        // pass, so a keyboard entry must be in the map before this loop.
        for (auto &[code, id] : map) {
            id += keyboardPage;
        }
        // Has to come after the loop, which would otherwise add the keyboard page on top of the
        // desktop page and turn 0x10083 into 0x80083, a number no table row has.
        map[143] = desktopPage + 0x83; // wake up
        return map;
    }();
    return usages;
}

// Keys that stand where they stand with or without the keypad flag.
const std::map<int, quint32> &qtKeyUsages()
{
    // Qt reports one key for both Shift keys, and likewise for Control, so this map settles on the
    // left one. A right Shift is told apart only when the native code names it. Shifted characters
    // are listed because Qt reports the character typed: Shift+1 on a US layout arrives as
    // Key_Exclam and must still lead to the 1 key, 0x1E.
    static const std::map<int, quint32> usages = [] {
        std::map<int, quint32> map = {
            { Qt::Key_Escape, 0x29 },
            { Qt::Key_Backspace, 0x2A },
            { Qt::Key_Tab, 0x2B },
            { Qt::Key_Backtab, 0x2B },
            { Qt::Key_Return, 0x28 },
            { Qt::Key_Enter, 0x58 },
            { Qt::Key_Space, 0x2C },
            { Qt::Key_Insert, 0x49 },
            { Qt::Key_Delete, 0x4C },
            { Qt::Key_Home, 0x4A },
            { Qt::Key_End, 0x4D },
            { Qt::Key_PageUp, 0x4B },
            { Qt::Key_PageDown, 0x4E },
            { Qt::Key_Left, 0x50 },
            { Qt::Key_Right, 0x4F },
            { Qt::Key_Up, 0x52 },
            { Qt::Key_Down, 0x51 },
            { Qt::Key_Print, 0x46 },
            { Qt::Key_SysReq, 0x46 },
            { Qt::Key_Pause, 0x48 },
            { Qt::Key_ScrollLock, 0x47 },
            { Qt::Key_NumLock, 0x53 },
            { Qt::Key_CapsLock, 0x39 },
            { Qt::Key_Shift, 0xE1 },
            { Qt::Key_Control, 0xE0 },
            { Qt::Key_Alt, 0xE2 },
            { Qt::Key_AltGr, 0xE6 },
            { Qt::Key_Meta, 0xE3 },
            { Qt::Key_Super_L, 0xE3 },
            { Qt::Key_Super_R, 0xE7 },
            { Qt::Key_Menu, 0x65 },
            // The printing keys, and the shifted characters of the same keys (US layout).
            { Qt::Key_Minus, 0x2D },
            { Qt::Key_Underscore, 0x2D },
            { Qt::Key_Equal, 0x2E },
            { Qt::Key_Plus, 0x2E },
            { Qt::Key_BracketLeft, 0x2F },
            { Qt::Key_BraceLeft, 0x2F },
            { Qt::Key_BracketRight, 0x30 },
            { Qt::Key_BraceRight, 0x30 },
            { Qt::Key_Backslash, 0x31 },
            { Qt::Key_Bar, 0x31 },
            { Qt::Key_Semicolon, 0x33 },
            { Qt::Key_Colon, 0x33 },
            { Qt::Key_Apostrophe, 0x34 },
            { Qt::Key_QuoteDbl, 0x34 },
            { Qt::Key_QuoteLeft, 0x35 },
            { Qt::Key_AsciiTilde, 0x35 },
            { Qt::Key_Comma, 0x36 },
            { Qt::Key_Less, 0x36 },
            { Qt::Key_Period, 0x37 },
            { Qt::Key_Greater, 0x37 },
            { Qt::Key_Slash, 0x38 },
            { Qt::Key_Question, 0x38 },
            { Qt::Key_Exclam, 0x1E },
            { Qt::Key_At, 0x1F },
            { Qt::Key_NumberSign, 0x20 },
            { Qt::Key_Dollar, 0x21 },
            { Qt::Key_Percent, 0x22 },
            { Qt::Key_AsciiCircum, 0x23 },
            { Qt::Key_Ampersand, 0x24 },
            { Qt::Key_Asterisk, 0x25 },
            { Qt::Key_ParenLeft, 0x26 },
            { Qt::Key_ParenRight, 0x27 },
        };
        // Adds the page to the bare ids, with the wake key left until afterwards because it
        // belongs to another page.
        for (auto &[key, id] : map) {
            id += keyboardPage;
        }
        map[Qt::Key_WakeUp] = desktopPage + 0x83;
        return map;
    }();
    return usages;
}

// The keypad's keys by what they give with the keypad flag, Num Lock on or off.
const std::map<int, quint32> &qtKeypadUsages()
{
    // One keypad key can arrive as two Qt keys: the 4 key is Key_4 with Num Lock on and Key_Left
    // with it off, and both lead to 0x5C. The middle key is the exception: Key_5 gives 0x5D, but
    // Key_Clear gives 0xD8, the usage of the NumpadClear row.
    static const std::map<int, quint32> usages = [] {
        std::map<int, quint32> map = {
            { Qt::Key_Slash, 0x54 },
            { Qt::Key_Asterisk, 0x55 },
            { Qt::Key_Minus, 0x56 },
            { Qt::Key_Plus, 0x57 },
            { Qt::Key_Enter, 0x58 },
            { Qt::Key_Return, 0x58 },
            { Qt::Key_Period, 0x63 },
            { Qt::Key_Comma, 0x63 },
            { Qt::Key_Delete, 0x63 },
            { Qt::Key_Insert, 0x62 },
            { Qt::Key_End, 0x59 },
            { Qt::Key_Down, 0x5A },
            { Qt::Key_PageDown, 0x5B },
            { Qt::Key_Left, 0x5C },
            { Qt::Key_Clear, 0xD8 },
            { Qt::Key_Right, 0x5E },
            { Qt::Key_Home, 0x5F },
            { Qt::Key_Up, 0x60 },
            { Qt::Key_PageUp, 0x61 },
            { Qt::Key_Equal, 0x67 },
            { Qt::Key_0, 0x62 },
        };
        // Fills in 1 to 9, from 0x59 to 0x61. The 0 is in the list above because its usage comes
        // after that of 9.
        for (int i = 1; i <= 9; ++i) {
            map[Qt::Key_0 + i] = quint32(0x59 + i - 1);
        }
        for (auto &[key, id] : map) {
            id += keyboardPage;
        }
        return map;
    }();
    return usages;
}

QString hexText(quint32 value) { return QStringLiteral("0x") + QString::number(value, 16); }

} // namespace

const std::vector<KeyNameEntry> &keyNameTable()
{
    static const std::vector<KeyNameEntry> table = buildKeyNameTable();
    return table;
}

// Copies out what the lookups need, so the result does not depend on the event, which Qt may
// destroy as soon as its handler returns. A coroutine that suspends can therefore keep the
// KeyPress.
KeyPress keyPressOf(const QKeyEvent &event)
{
    return KeyPress { event.key(), event.modifiers(), event.nativeScanCode(), event.text(),
        event.isAutoRepeat() };
}

std::optional<quint32> usageForScanCode(quint32 nativeScanCode)
{
    // Codes up to 8 have no kernel key behind them, and 0 means that there is no native code. The
    // test also keeps the unsigned subtraction below from wrapping round. The first code that
    // passes is 9, which is kernel code 1, Escape.
    if (nativeScanCode <= xkbOffset) {
        return std::nullopt;
    }
    const auto &usages = evdevUsages();
    const auto it = usages.find(nativeScanCode - xkbOffset);
    return it != usages.end() ? std::optional<quint32>(it->second) : std::nullopt;
}

std::optional<quint32> usageForQtKey(int qtKey, bool keypad)
{
    // The keypad map goes first because the same Qt key also exists on the main block: Key_Minus
    // is 0x56 with the flag and 0x2D without it. A flagged key that the keypad map lacks, such as
    // Num Lock, carries on to the general rules below.
    if (keypad) {
        if (const auto it = qtKeypadUsages().find(qtKey); it != qtKeypadUsages().end()) {
            return it->second;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return usage(0x04 + quint32(qtKey - Qt::Key_A));
    }
    // Qt orders the digits from 0 to 9 while HID puts 0 last, so 0 needs its own case and only 1
    // to 9 can be mapped by offset.
    if (qtKey == Qt::Key_0) {
        return usage(0x27);
    }
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9) {
        return usage(0x1E + quint32(qtKey - Qt::Key_1));
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        return usage(0x3A + quint32(qtKey - Qt::Key_F1));
    }
    if (qtKey >= Qt::Key_F13 && qtKey <= Qt::Key_F24) {
        return usage(0x68 + quint32(qtKey - Qt::Key_F13));
    }
    if (const auto it = qtKeyUsages().find(qtKey); it != qtKeyUsages().end()) {
        return it->second;
    }
    return std::nullopt;
}

std::optional<quint32> physicalKeyOf(const KeyPress &press)
{
    // The native code wins because it tells where the key sits, whatever the layout. On a French
    // keyboard the key right of Tab types A, yet its kernel code 16 gives usage 0x14 and so KEY_Q.
    // The Qt key alone would have led to KEY_A.
    if (const std::optional<quint32> native = usageForScanCode(press.nativeScanCode)) {
        return native;
    }
    return usageForQtKey(press.key, press.modifiers.testFlag(Qt::KeypadModifier));
}

std::optional<QString> keyNameForEvent(const KeyPress &press)
{
    if (const std::optional<quint32> physical = physicalKeyOf(press)) {
        for (const KeyNameEntry &row : keyNameTable()) {
            // Logical rows are passed over, since their code is a character and cannot be compared
            // with a usage. A press can have a usage and still match no row: F24 maps to 0x70073,
            // but the table ends at F23. It then reaches the same log line as a press without any
            // usage.
            if (row.key.physical && row.key.code == *physical) {
                return row.keyName;
            }
        }
    }
    logAtLevel(QStringLiteral("[KEYHANDLER]: ⌨️👁️ Key name lookup for key "
                              "event:\t\"null\"\t*NOT FOUND* (null)"),
        2);
    return std::nullopt;
}

// The comparison is exact and case-sensitive, and the first row with the name decides.
QString keyLabel(const QString &keyName)
{
    for (const KeyNameEntry &row : keyNameTable()) {
        if (row.keyName == keyName) {
            return row.label;
        }
    }
    return QString();
}

// Builds one line of text, for example: key press, physical key 0x70004 (key code 38), logical key
// 0x41 'a'. Here 38 is the native code, still with the offset of 8, and 0x41 is the Qt key. It
// works for presses that have no name too, which is when the log needs it.
QString describeKeyPress(const KeyPress &press)
{
    const std::optional<quint32> physical = physicalKeyOf(press);
    QString text = press.autoRepeat ? QStringLiteral("key repeat") : QStringLiteral("key press");
    text += QStringLiteral(", physical key ")
        + (physical ? hexText(*physical) : QStringLiteral("none"));
    if (press.nativeScanCode != 0) {
        text += QStringLiteral(" (key code ") + QString::number(press.nativeScanCode) + u')';
    }
    text += QStringLiteral(", logical key ") + hexText(quint32(press.key));
    // Keys such as Enter or Escape deliver control characters as their text, which would break up
    // the log line, so text is added only when its first character is printable.
    if (!press.text.isEmpty() && press.text.at(0).isPrint()) {
        text += QStringLiteral(" '") + press.text + u'\'';
    }
    return text;
}
