// The lines settings record: its JSON form (kinds, defaults, order), its two sets of
// defaults, its hash, and the globals it is read from and applied to; then the settings
// file that the panel's Load JSON and Save JSON use.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SmallTmpfs.h"
#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/Log.h"
#include "savers/LinesSettingsFile.h"
#include "settings/SaverSettings.h"

namespace {

// Text that does not parse fails the test here, but reading goes on with an empty object, so
// callers get the file defaults instead of reading an empty optional.
LinesSettingsRead readMember(const QByteArray &text)
{
    const JsonParseResult parsed = parseOrderedJson(text);
    EXPECT_TRUE(parsed.value) << parsed.error.toStdString();
    return linesSettingsFromJson(parsed.value.value_or(JsonValue::object()));
}

// The colour bounds all differ (1, 2, 3 and 200, 201, 202), so a mix-up of two channels in
// writing, reading or applying shows up as a wrong value.
LinesSettings sample()
{
    LinesSettings s;
    s.lineCount = 7;
    s.tailLength = 300;
    s.enableRotation = true;
    s.rotationSpeed = -0.004;
    s.useKaleidoscope = true;
    s.kaleidoscopeSegments = 9;
    s.useQuadrantMirror = false;
    s.useRainbowColors = true;
    s.minSpeed = 0.25;
    s.maxSpeed = 12.0;
    s.minRed = 1;
    s.maxRed = 200;
    s.minGreen = 2;
    s.maxGreen = 201;
    s.minBlue = 3;
    s.maxBlue = 202;
    s.colorStep = 44;
    return s;
}

} // namespace

TEST(LinesSettings, JsonRoundTripKeepsFieldOrderAndKinds)
{
    const LinesSettings s = sample();
    const QByteArray text = writeOrderedJson(linesSettingsToJson(s));
    // Comparing the exact bytes pins the member order as well as the spelling of numbers: a whole
    // double is written as 12.0, while an integer such as 7 gets no decimal point.
    EXPECT_EQ(text,
        R"({"lineCount":7,"tailLength":300,"enableRotation":true,"rotationSpeed":-0.004,)"
        R"("useKaleidoscope":true,"kaleidoscopeSegments":9,"useQuadrantMirror":false,)"
        R"("useRainbowColors":true,"minSpeed":0.25,"maxSpeed":12.0,"minRed":1,"maxRed":200,)"
        R"("minGreen":2,"maxGreen":201,"minBlue":3,"maxBlue":202,"colorStep":44})");
    const LinesSettingsRead back = readMember(text);
    ASSERT_TRUE(back.settings) << back.error.toStdString();
    EXPECT_EQ(*back.settings, s);
}

TEST(LinesSettings, MissingMembersTakeTheFileDefaultsNotTheButtonDefaults)
{
    const LinesSettingsRead empty = readMember("{}");
    ASSERT_TRUE(empty.settings);
    EXPECT_EQ(empty.settings->lineCount, 10);
    EXPECT_EQ(empty.settings->tailLength, 100);
    EXPECT_DOUBLE_EQ(empty.settings->minSpeed, 0.1);
    EXPECT_DOUBLE_EQ(empty.settings->maxSpeed, 1.0);
    EXPECT_EQ(empty.settings->kaleidoscopeSegments, 6);
    EXPECT_EQ(empty.settings->maxBlue, 255);

    // A null counts as a missing member, so maxSpeed falls back to 1.0, and a member with an
    // unknown name is passed over without an error.
    const LinesSettingsRead partial = readMember(R"({"lineCount":3,"maxSpeed":null,"other":"x"})");
    ASSERT_TRUE(partial.settings);
    EXPECT_EQ(partial.settings->lineCount, 3);
    EXPECT_DOUBLE_EQ(partial.settings->maxSpeed, 1.0);

    // The two sets are far apart (lineCount 1 against 10, maxSpeed 15.0 against 1.0), so using one
    // in place of the other cannot go unnoticed.
    const LinesSettings button = defaultLinesSettings();
    EXPECT_EQ(button.lineCount, 1);
    EXPECT_EQ(button.tailLength, 80);
    EXPECT_DOUBLE_EQ(button.minSpeed, 0.5);
    EXPECT_DOUBLE_EQ(button.maxSpeed, 15.0);
    EXPECT_EQ(button.colorStep, 10);
}

TEST(LinesSettings, ReadingChecksKindsAndTruncatesColourBounds)
{
    struct Case
    {
        const char *text;
        bool ok;
        const char *errorPart;
    };
    // For the integer members the written form decides: 10.0 and 1e1 are refused although both are
    // whole numbers, and 24 digits overflow 64 bits. The last row shows that reading checks no
    // ranges: negative counts pass, and an integer 0 is accepted for a double.
    const Case cases[] = {
        { R"({"lineCount":10.0})", false, "lineCount" },
        { R"({"tailLength":"80"})", false, "tailLength" },
        { R"({"kaleidoscopeSegments":1e1})", false, "kaleidoscopeSegments" },
        { R"({"lineCount":123456789012345678901234})", false, "within 64 bits" },
        { R"({"enableRotation":1})", false, "enableRotation" },
        { R"({"useRainbowColors":"true"})", false, "useRainbowColors" },
        { R"({"minSpeed":"fast"})", false, "minSpeed" },
        { R"({"minRed":[1]})", false, "minRed" },
        { R"({"lineCount":-5,"minSpeed":0,"maxRed":-1})", true, "" },
    };
    for (const Case &c : cases) {
        const LinesSettingsRead read = readMember(c.text);
        EXPECT_EQ(read.settings.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(read.error.startsWith(QStringLiteral("Type error: "))) << c.text;
            EXPECT_TRUE(read.error.contains(QLatin1StringView(c.errorPart)))
                << c.text << " " << read.error.toStdString();
        }
    }

    // The colour members, colorStep among them, accept fractions where lineCount does not. The
    // fraction is cut towards zero: 254.9 gives 254, where rounding would give 255, and -3.9 gives
    // -3, where rounding down would give -4.
    const LinesSettingsRead numbers
        = readMember(R"({"minRed":10.7,"maxRed":254.9,"minGreen":-3.9,"colorStep":1e300,)"
                     R"("rotationSpeed":5,"maxBlue":7})");
    ASSERT_TRUE(numbers.settings);
    EXPECT_EQ(numbers.settings->minRed, 10);
    EXPECT_EQ(numbers.settings->maxRed, 254);
    EXPECT_EQ(numbers.settings->minGreen, -3);
    // 1e300 does not fit in 64 bits and has to stop at the largest value; a bare cast of such a
    // double to an integer is undefined in C++.
    EXPECT_EQ(numbers.settings->colorStep, std::numeric_limits<qint64>::max());
    EXPECT_DOUBLE_EQ(numbers.settings->rotationSpeed, 5.0);
    EXPECT_EQ(numbers.settings->maxBlue, 7);
}

TEST(LinesSettings, EveryFieldTakesPartInEqualityAndTheHash)
{
    const LinesSettings base = sample();
    // One edit per field, in the order of the JSON members, so the index in a failure message
    // names the field: 3 is rotationSpeed. A field added to the record needs an edit here too, or
    // leaving it out of the comparison or the hash would pass unnoticed.
    const std::function<void(LinesSettings &)> edits[] = {
        [](auto &s) { s.lineCount += 1; },
        [](auto &s) { s.tailLength += 1; },
        [](auto &s) { s.enableRotation ^= 1; },
        [](auto &s) { s.rotationSpeed += 0.001; },
        [](auto &s) { s.useKaleidoscope ^= 1; },
        [](auto &s) { s.kaleidoscopeSegments += 1; },
        [](auto &s) { s.useQuadrantMirror ^= 1; },
        [](auto &s) { s.useRainbowColors ^= 1; },
        [](auto &s) { s.minSpeed += 0.5; },
        [](auto &s) { s.maxSpeed += 0.5; },
        [](auto &s) { s.minRed += 1; },
        [](auto &s) { s.maxRed += 1; },
        [](auto &s) { s.minGreen += 1; },
        [](auto &s) { s.maxGreen += 1; },
        [](auto &s) { s.minBlue += 1; },
        [](auto &s) { s.maxBlue += 1; },
        [](auto &s) { s.colorStep += 1; },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        LinesSettings changed = base;
        edits[i](changed);
        EXPECT_NE(changed, base) << "field " << i;
        // Unequal records may share a hash in principle, so this holds for these fixed values
        // rather than as a general promise. A field left out of the hash would make both sides
        // equal.
        EXPECT_NE(qHash(changed), qHash(base)) << "field " << i;
    }
    // 0.0 and -0.0 compare equal but differ in their sign bit. Equal records must have equal
    // hashes, so a hash over the raw bytes of the double would break this.
    LinesSettings zero = base;
    zero.rotationSpeed = 0.0;
    LinesSettings negativeZero = base;
    negativeZero.rotationSpeed = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    // A NaN is unequal to itself, so a record holding one does not even equal its own copy.
    LinesSettings nan = base;
    nan.maxSpeed = std::nan("");
    EXPECT_NE(nan, nan);
}

TEST(LinesSettings, ApplyWritesEveryGlobalAndTheNextStartReadsThem)
{
    // The globals outlive a single test, so they are reset before the test and again at its end;
    // otherwise the sample values would leak into tests that run later.
    resetSaverSettingsForTesting();
    LinesSettings s = sample();
    s.lineCount = 5'000'000'000LL; // beyond the globals' range: clamped, not wrapped
    applyLinesSettings(s);
    EXPECT_EQ(linesLineQuantity, std::numeric_limits<int>::max());
    // The names mislead: linesLineCount receives tailLength (300), while lineCount goes to
    // linesLineQuantity.
    EXPECT_EQ(linesLineCount, 300);
    EXPECT_EQ(linesColorStep, 44);
    EXPECT_EQ(linesKaleidoscopeSegments, 9);
    EXPECT_DOUBLE_EQ(linesRotationSpeed, -0.004);
    // The clamped count could not compare equal to 5,000,000,000 when read back, so the round trip
    // through the globals uses a value that fits.
    s.lineCount = 7;
    applyLinesSettings(s);
    EXPECT_EQ(linesSettingsFromGlobals(), s);
    resetSaverSettingsForTesting();
}

class LinesSettingsFileTest : public AppFolderTest
{
protected:
    void TearDown() override { AppFolderTest::TearDown(); }
    // The path is worked out at each call, so it follows appFolder when a test points that at
    // another disk.
    QString file() const { return screenSaverSettingsPath(); }
};

TEST_F(LinesSettingsFileTest, SaveCreatesTheFolderAndOneMemberNamedAfterTheSaver)
{
    EXPECT_EQ(
        screenSaverSettingsPath(), path(QStringLiteral("data/json/screensaver_settings.json")));
    screenSaver = QStringLiteral("lines");
    // Nothing has made data/json at this point, so the save has to create the folders itself.
    ASSERT_TRUE(saveLinesSettingsJson(screenSaver, defaultLinesSettings()));
    // The file is one object without spaces or a final line break, and the saver's name is the
    // key.
    EXPECT_EQ(readFileBytes(file()),
        QByteArray(R"({"lines":)") + writeOrderedJson(linesSettingsToJson(defaultLinesSettings()))
            + "}");
    const LinesSettingsLoad loaded = loadLinesSettingsJson(QStringLiteral("lines"));
    ASSERT_TRUE(loaded.settings) << loaded.error.toStdString();
    EXPECT_EQ(*loaded.settings, defaultLinesSettings());
}

TEST_F(LinesSettingsFileTest, SaveReplacesOnlyTheConfiguredMemberInItsPlace)
{
    // 15.50 and 2.0 would lose their spelling if they were read into doubles and written again.
    // The neighbouring member must come through a save byte for byte.
    writeFileBytes(file(), R"({"random":{"lineCount":2},"lines":{"maxSpeed":15.50,"x":[1,2.0]}})");
    ASSERT_TRUE(saveLinesSettingsJson(QStringLiteral("random"), sample()));
    EXPECT_EQ(readFileBytes(file()),
        QByteArray(R"({"random":)") + writeOrderedJson(linesSettingsToJson(sample()))
            + R"(,"lines":{"maxSpeed":15.50,"x":[1,2.0]}})");
    // A name the file does not have yet is added after the existing members, while "random" above
    // kept its first place.
    ASSERT_TRUE(saveLinesSettingsJson(QStringLiteral("maze"), sample()));
    EXPECT_TRUE(readFileBytes(file()).endsWith(
        R"(,"maze":)" + writeOrderedJson(linesSettingsToJson(sample())) + "}"));
}

TEST_F(LinesSettingsFileTest, LoadFailuresGiveTheMessageShownAfterLoadError)
{
    EXPECT_EQ(loadLinesSettingsJson(QStringLiteral("lines")).error,
        QStringLiteral("Exception: Settings file not found."));
    // Each member fails in its own way: null is treated like an absent name, 3 is not an object,
    // and "bad" is an object with a field of the wrong kind.
    writeFileBytes(
        file(), R"({"random":{"lineCount":2},"lines":null,"maze":3,"bad":{"lineCount":10.0}})");
    EXPECT_EQ(loadLinesSettingsJson(QStringLiteral("lines")).error,
        QStringLiteral("Exception: No settings found for \"lines\"."));
    EXPECT_EQ(loadLinesSettingsJson(QStringLiteral("stars")).error,
        QStringLiteral("Exception: No settings found for \"stars\"."));
    EXPECT_TRUE(loadLinesSettingsJson(QStringLiteral("maze"))
                    .error.startsWith(QStringLiteral("Type error")));
    const LinesSettingsLoad bad = loadLinesSettingsJson(QStringLiteral("bad"));
    EXPECT_FALSE(bad.settings);
    EXPECT_TRUE(bad.error.contains(QStringLiteral("lineCount")));
    // Only the requested member is judged, so this one loads although its neighbours are faulty.
    // The tail length it lacks comes from the file defaults.
    const LinesSettingsLoad random = loadLinesSettingsJson(QStringLiteral("random"));
    ASSERT_TRUE(random.settings);
    EXPECT_EQ(random.settings->lineCount, 2);
    EXPECT_EQ(random.settings->tailLength, 100);
    // A member of the wrong kind is no broken file: it stays where it is.
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(LinesSettingsFileTest, ABrokenFileIsLoggedKeptAsideAndSavingStartsAfresh)
{
    openLog(1);
    const QByteArray truncated = R"({"lines":{"lineCount":3,"tail)";
    writeFileBytes(file(), truncated);
    const LinesSettingsLoad load = loadLinesSettingsJson(QStringLiteral("lines"));
    EXPECT_FALSE(load.settings);
    EXPECT_TRUE(load.error.startsWith(QStringLiteral("JSON error at byte")))
        << load.error.toStdString();
    // The broken file is moved, not copied: its bytes are found under the new name and the old
    // path is free for the next save. The error text names the new place.
    const QString aside = file() + QStringLiteral(".broken");
    EXPECT_EQ(readFileBytes(aside), truncated);
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(load.error.contains(aside));

    // A second broken file does not overwrite the first copy.
    writeFileBytes(file(), "[1,2]");
    // "[1,2]" is valid JSON but not an object, so it counts as broken too. Here it is the save
    // that meets it, and it must put the file aside before writing a new one.
    ASSERT_TRUE(saveLinesSettingsJson(QStringLiteral("lines"), sample()));
    EXPECT_EQ(readFileBytes(aside + QStringLiteral("-2")), "[1,2]");
    EXPECT_EQ(readFileBytes(aside), truncated);
    const LinesSettingsLoad after = loadLinesSettingsJson(QStringLiteral("lines"));
    ASSERT_TRUE(after.settings);
    EXPECT_EQ(*after.settings, sample());
    // Flushing comes first so that the lines logged so far are in the text that is checked.
    flushLogFile();
    EXPECT_TRUE(logText().contains(
        QStringLiteral("SCREENSAVE:\tSettings file \"") + file() + QStringLiteral("\" is broken")));
}

TEST_F(LinesSettingsFileTest, AHugeFileIsRefusedUnread)
{
    // The file has to exist before it can be resized. Growing it leaves "{}" followed by zero
    // bytes, so an attempt to parse it would give a JSON error instead of the "too large" message
    // expected below.
    writeFileBytes(file(), "{}");
    QFile huge(file());
    ASSERT_TRUE(huge.resize(100LL * 1024 * 1024)); // sparse: quick to make
    const LinesSettingsLoad load = loadLinesSettingsJson(QStringLiteral("lines"));
    EXPECT_FALSE(load.settings);
    EXPECT_TRUE(load.error.contains(QStringLiteral("too large"))) << load.error.toStdString();
    // The refused file is set aside at its full length of 104,857,600 bytes, not cut short.
    EXPECT_EQ(QFileInfo(file() + QStringLiteral(".broken")).size(), 100LL * 1024 * 1024);
}

// Save on a full disk: the file keeps the settings saved before, and the log says why the
// new ones were not saved.
TEST_F(LinesSettingsFileTest, SaveOnAFullDiskKeepsTheFileAsItWas)
{
    SmallTmpfs disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    openLog(1);
    // From here on file() lies on the small disk. The first save must come before the disk is
    // filled, as it provides the settings that have to survive.
    appFolder = disk.folder();
    ASSERT_TRUE(saveLinesSettingsJson(QStringLiteral("lines"), defaultLinesSettings()));
    const QByteArray saved = readFileBytes(file());
    // Without this check, two failed reads giving empty bytes would compare equal below and prove
    // nothing.
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(saveLinesSettingsJson(QStringLiteral("lines"), sample()));
    EXPECT_EQ(readFileBytes(file()), saved);
    // Hidden files are listed as well, so a temporary file left behind by the failed save would
    // show up even if its name began with a dot.
    EXPECT_EQ(QDir(disk.path(QStringLiteral("data/json"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("screensaver_settings.json") });
    flushLogFile();
    // The count must be exactly one: the successful first save logs no failure, and the failed one
    // logs it once.
    EXPECT_EQ(logText().count(QStringLiteral("SCREENSAVE:\tSettings not saved to \"") + file()
                  + QStringLiteral("\": ")),
        1)
        << logText().toStdString();
}
