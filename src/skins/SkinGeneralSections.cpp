/*
 * Reads the general sections of a skin file: header, selection keys, timers, sounds and fonts.
 * Each reader looks up its keys, puts defaults or fallbacks in place of missing ones and logs what
 * it settled on. The header and sounds come back as models, the selection and timers go into
 * globals, and the fonts do both. The readers do not call one another, except that
 * readSelectionSection first runs hasSelectionKeys, but inside a reader the order of steps often
 * matters because later values build on earlier ones.
 */
#include "skins/SkinGeneralSections.h"

#include "core/Log.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinResources.h"

namespace {

const QString skinTag = QStringLiteral("[SKIN]: ");

// The comparison is exact, which is why the selection method is lower-cased before it gets here.
bool isOneOf(const QString &text, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (text == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

// The symbols of alphabet up to and including the first occurrence of last; empty when
// last does not occur in it.
QString symbolsUpTo(const QString &alphabet, const QString &last)
{
    if (last.isEmpty()) {
        return QString();
    }
    const qsizetype at = alphabet.indexOf(last);
    // With alphabet 123456789 and last 8, the match is at 7 and the first 8 symbols, 12345678, are
    // returned. A last of several characters has to occur as one run, so 10 finds nothing there
    // and gives an empty string.
    return at < 0 ? QString() : alphabet.left(at + last.size());
}

// A colour that could not be resolved is passed over without a log line.
void logColor(const QString &label, const std::optional<NamedColor> &color)
{
    if (color) {
        logAtLevel(skinTag + QStringLiteral("FONT: 🔤 🌈 ") + label + colorLogText(*color), 4);
    }
}

} // namespace

QString skinFontFamily(const QString &value)
{
    // The test is case-sensitive: Neon.ttf becomes Neon, while Neon.TTF is returned whole.
    if (value.endsWith(QStringLiteral(".ttf"))) {
        return value.section(u'.', 0, 0);
    }
    return value;
}

SkinHeader readSkinHeader(const IniDocument &skin)
{
    const IniSection section = skin.iniSection(QStringLiteral("skin"));
    SkinHeader header;
    header.background = section.iniLookup(QStringLiteral("background"));
    header.author = section.iniLookup(QStringLiteral("Author"));
    header.description = section.iniLookup(QStringLiteral("Description"));
    const std::optional<QString> notes = section.iniLookup(QStringLiteral("Notes"));
    // The version and the notes are only logged; the returned header does not carry them.
    const double version = iniReal(section.iniLookup(QStringLiteral("SkinVersion")));
    iniReal(section.iniLookup(QStringLiteral("FormatVersion"))); // has no effect
    logAtLevel(skinTag + QStringLiteral("ℹ️ (") + currentSkinName
            + QStringLiteral(") information:\n\tDescription: ")
            + quoted(optionalText(header.description)) + QStringLiteral("\n\tVersion:     ")
            + realText(version) + QStringLiteral("\n\tAuthor:      ") + optionalText(header.author)
            + QStringLiteral("\n\tNotes:       ") + quoted(optionalText(notes))
            + QStringLiteral("\n\tBackground:  ") + quoted(optionalText(header.background)) + u'\n',
        2);
    logAtLevel(skinTag + QStringLiteral("ℹ️ Skin header information retrieval complete."), 5);
    return header;
}

bool hasSelectionKeys(const IniDocument &skin)
{
    const IniSection section = skin.iniSection(QStringLiteral("Selection"));
    for (const char *key : { "SelectionMethod", "HighLetter", "HighNumber" }) {
        // Only the presence of a key is tested, not its value, and the first missing one ends the
        // check, so the error is logged once at most.
        if (!section.iniLookup(QString::fromLatin1(key))) {
            logAtLevel(skinTag
                    + QStringLiteral(
                        "❌ ERROR: [Selection] needs SelectionMethod, HighLetter and HighNumber."),
                1);
            return false;
        }
    }
    return true;
}

bool readSelectionSection(const IniDocument &skin)
{
    // Has to come before the first assignment: it keeps the globals untouched on failure, and it
    // is what allows the three optionals below to be dereferenced without a test.
    if (!hasSelectionKeys(skin)) {
        return false;
    }
    const IniSection section = skin.iniSection(QStringLiteral("Selection"));
    const std::optional<QString> method = section.iniLookup(QStringLiteral("SelectionMethod"));
    const std::optional<QString> letter = section.iniLookup(QStringLiteral("HighLetter"));
    const std::optional<QString> number = section.iniLookup(QStringLiteral("HighNumber"));
    selectionMethod = method->toLower();
    highLetter = letter->toUpper();
    highNumber = number->toUpper();
    const bool useZero = iniBool(section.iniLookup(QStringLiteral("UseZero")));
    const std::optional<QString> useTrackZero = section.iniLookup(QStringLiteral("UseTrackZero"));
    const std::optional<QString> discAddress = section.iniLookup(QStringLiteral("DiscAddress"));

    // Letter methods start with the same letters for both positions. For alphanumeric the next
    // block then replaces the second position with digits, so the two blocks cannot change places.
    if (isOneOf(selectionMethod, { "alphanumeric", "singleletter", "alpha" })) {
        const QString letters = symbolsUpTo(selectorAlphabet, highLetter);
        selectorFirstKeys = letters;
        selectorSecondKeys = letters;
    }
    if (isOneOf(selectionMethod, { "alphanumeric", "singlenumber", "numeric" })) {
        if (useZero) {
            logAtLevel(skinTag + QStringLiteral("Selection Method - Use 0"), 5);
        }
        // Without UseZero the digits start at 1, so a HighNumber of 8 gives 12345678; with it the
        // result is 012345678.
        const QString digits = QStringLiteral("0123456789").mid(useZero ? 0 : 1);
        selectorSecondKeys = symbolsUpTo(digits, highNumber);
    }
    if (isOneOf(selectionMethod, { "singlenumber", "numeric" })) {
        // Copies the digits just built above, so number methods offer the same keys in both
        // positions.
        selectorFirstKeys = selectorSecondKeys;
    }
    // The two sets are simply joined, so symbols can repeat: numeric with a HighNumber of 3 gives
    // 123123. The length is therefore not the number of different keys.
    validSelectorKeys = selectorFirstKeys + selectorSecondKeys;
    // The single methods select with one key press, the others with a first and a second key.
    selectorCodeLength = isOneOf(selectionMethod, { "singleletter", "singlenumber" }) ? 1 : 2;

    logAtLevel(skinTag + QStringLiteral("Selection Method:\t") + quoted(selectionMethod), 5);
    logAtLevel(skinTag + QStringLiteral("HighLetter:      \t") + quoted(highLetter), 5);
    logAtLevel(skinTag + QStringLiteral("HighNumber:      \t") + quoted(highNumber), 5);
    logAtLevel(
        skinTag + QStringLiteral("DiscAddress:     \t") + quoted(optionalText(discAddress)), 5);
    logAtLevel(
        skinTag + QStringLiteral("UseTrack0:       \t") + quoted(flagText(iniBool(useTrackZero))),
        5);
    logAtLevel(skinTag + QStringLiteral("Valid Selection keys:   \t") + quoted(validSelectorKeys)
            + QStringLiteral("\t(1st:\t") + quoted(selectorFirstKeys) + QStringLiteral("\t2nd:\t")
            + quoted(selectorSecondKeys) + u')',
        5);
    return true;
}

void readTimersSection(const IniDocument &skin)
{
    logAtLevel(skinTag + QStringLiteral("TIMERS: ⌛ Checking Skin for any defined Timers."), 5);
    const IniSection section = skin.iniSection(QStringLiteral("Timers"));
    const std::optional<QString> delay = section.iniLookup(QStringLiteral("SongDelay"));
    // Whole-number division drops the remainder, so 250 becomes 2, which is also the value for a
    // missing key.
    songDelay = delay ? iniIntSetting(delay) / 100 : 2;
    // PreSongDelay, PostSongDelay, IncrementalCreditDelay and PlayStimulatorDelay have
    // no effect.
    const int interSong = iniIntSetting(section.iniLookup(QStringLiteral("InterSongDelay")));
    // A missing key reads as -1 and is treated like 0: no inter-song delay is set and songDelay
    // keeps the value from above. Any other number overrides songDelay, as written and without the
    // division by 100, so this has to follow the SongDelay step.
    if (interSong != -1 && interSong != 0) {
        interSongDelay = interSong;
        songDelay = interSong;
    } else {
        interSongDelay.reset();
    }
    const int popular = iniIntSetting(section.iniLookup(QStringLiteral("MostPopularDisplayTime")));
    // Here 0 is a valid setting; a missing key or a negative number leaves the current value
    // alone.
    if (popular >= 0) {
        mostPopularDisplayTime = popular;
    }
}

QList<SkinSound> readSoundsSection(const IniDocument &skin)
{
    QList<SkinSound> sounds;
    const IniSection section = skin.iniSection(QStringLiteral("Sounds"));
    for (const auto &[key, value] : section.entries()) {
        SkinSound sound { key, value, std::nullopt };
        // A key with an empty value still gets its record, only without a path and without a
        // search for a file.
        if (!value.isEmpty()) {
            sound.path = findSkinResource(value);
        }
        sounds.append(sound);
    }
    if (sounds.isEmpty()) {
        logAtLevel(skinTag + QStringLiteral("SOUND: ⚠️ No sounds defined in skin."), 5);
    }
    logAtLevel(skinTag + QStringLiteral("SOUND: 🎵 Retrieved data for ")
            + QString::number(sounds.size()) + QStringLiteral(" action sounds."),
        2);
    return sounds;
}

// Works directly on the shared fontSettings and returns it at the end. The title is read before
// the artist because the artist size can fall back to the title's.
FontSettings readFontsSection(const IniDocument &skin)
{
    const IniSection fonts = skin.iniSection(QStringLiteral("Fonts"));
    const IniSection strips = skin.iniSection(QStringLiteral("TitleStrips"));
    const auto key = [&fonts](const char *name) { return fonts.iniLookup(QLatin1String(name)); };

    fontSettings.titleFont = skinFontFamily(key("TitleFont").value_or(QStringLiteral("Arial")));
    double titleSize = iniReal(key("TitleFontSize"));
    // A missing size reads as -1 and so counts as below 8: it and a written 7 both become 99
    // before boundedFontSize sees them, while 10 is passed on as it is.
    fontSettings.titleFontSize = boundedFontSize(skinTag + QStringLiteral("FONT: 🔤 "),
        QStringLiteral("[Fonts] TitleFontSize"), titleSize < 8 ? 99.0 : titleSize);
    // Only the exact text True turns the quotes on; true or 1 does not match, and neither does a
    // missing key.
    if (key("TitleFontAddQuotes") == QStringLiteral("True")) {
        fontSettings.titleQuoteSymbol = key("TitleFontQuoteSymbol");
    }

    std::optional<QString> titleColor = key("TitleFontColor");
    if (!titleColor) {
        logAtLevel(skinTag
                + QStringLiteral(
                    "FONT: 🔤 🌈 Title Font Color not specified. Searching TitleStrips section..."),
            4);
        // The search goes from [Fonts] TitleFontColor to [TitleStrips] FontColor and then to
        // Black. It moves on only when a key is missing; a colour that is present but cannot be
        // resolved does not start the fallback.
        titleColor = strips.iniLookup(QStringLiteral("FontColor"));
    }
    if (!titleColor) {
        logAtLevel(skinTag
                + QStringLiteral(
                    "FONT: 🔤 🌈 Title Font Color not specified. Using default (Black)."),
            1);
        titleColor = QStringLiteral("Black");
    }
    currentTitleFontColor = lookupColor(titleColor);
    fontSettings.titleFontColor = currentTitleFontColor;

    fontSettings.artistFont = skinFontFamily(key("ArtistFont").value_or(QStringLiteral("Arial")));
    const double artistSize = iniReal(key("ArtistFontSize"));
    // Below 8, or missing, the artist takes the title size, which has already been through
    // boundedFontSize: with a title size of 24 and no ArtistFontSize, 24 goes in here.
    fontSettings.artistFontSize = boundedFontSize(skinTag + QStringLiteral("FONT: 🔤 "),
        QStringLiteral("[Fonts] ArtistFontSize"),
        artistSize < 8 ? fontSettings.titleFontSize : artistSize);

    std::optional<QString> artistColor = key("ArtistFontColor");
    if (!artistColor) {
        logAtLevel(skinTag
                + QStringLiteral(
                    "FONT: 🔤 🌈 Artist Font Color not specified. Searching TitleStrips section..."),
            4);
        // Falls back to the same [TitleStrips] key as the title, not to TitleFontColor, so a skin
        // that sets only the title's colour leaves the artist with the strip colour or Black.
        artistColor = strips.iniLookup(QStringLiteral("FontColor"));
    }
    if (!artistColor) {
        logAtLevel(skinTag
                + QStringLiteral(
                    "FONT: 🔤 🌈 Artist Font Color not specified. Using default (Black)."),
            2);
        artistColor = QStringLiteral("Black");
    }
    // The artist colour belongs to this skin as much as the title colour does.
    fontSettings.artistFontColor = lookupColor(artistColor);
    currentArtistFontColor = fontSettings.artistFontColor;

    // FixedFont, the case keys, the artist quote keys and the album keys have no effect.
    const QString albumFont = key("AlbumFont").value_or(QStringLiteral("Arial"));
    logAtLevel(
        skinTag + QStringLiteral("FONT: 🔤 Title Font:\t") + quoted(fontSettings.titleFont), 4);
    logAtLevel(
        skinTag + QStringLiteral("FONT: 🔤 Artist Font:\t") + quoted(fontSettings.artistFont), 4);
    logAtLevel(skinTag + QStringLiteral("FONT: 🔤 Album Font:\t") + quoted(albumFont), 4);
    // The resolved colours are logged rather than the text of the file, so the lines show what is
    // really in use.
    logColor(QStringLiteral("Title Font Color:\t"), fontSettings.titleFontColor);
    logColor(QStringLiteral("Artist Font Color:\t"), fontSettings.artistFontColor);
    logAtLevel(skinTag + QStringLiteral("FONT: 🔤 📏 Title Font Size: \t")
            + realText(fontSettings.titleFontSize),
        4);
    logAtLevel(skinTag + QStringLiteral("FONT: 🔤 📏 Artist Font Size:\t")
            + realText(fontSettings.artistFontSize),
        4);
    return fontSettings;
}
