/*
 * Checks the INI reader from text to typed value: parse builds a document or an error, iniSection
 * gives a view of a section, iniLookup gives the cleaned text of a key, and iniInt, iniReal and
 * iniBool turn such text into values. Section and key names ignore letter case on lookup. The
 * IniFileTest cases go through loadIniFile, which adds decoding, a size cap and a status.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "core/IniDocument.h"

namespace {

// After a failed parse the test goes on with an empty document, so the lookups that follow fail as
// plain expectations instead of reading an empty optional.
IniDocument parseOk(const QString &text)
{
    QString error;
    auto doc = IniDocument::parse(text, &error);
    EXPECT_TRUE(doc.has_value()) << error.toStdString();
    return doc.value_or(IniDocument());
}

std::optional<QString> lookup(const QString &text, const QString &section, const QString &key)
{
    return parseOk(text).iniSection(section).iniLookup(key);
}

} // namespace

TEST(IniDocument, SectionAndKeyNamesIgnoreCase)
{
    const IniDocument doc = parseOk("[ SETTINGS ]\nDebugLevel = 3\n");
    for (const char *section : { "Settings", "settings", " SETTINGS " }) {
        for (const char *key : { "DebugLevel", "debuglevel", "DEBUGLEVEL" }) {
            EXPECT_EQ(doc.iniSection(section).iniLookup(key), QString("3")) << section << key;
        }
    }
}

TEST(IniDocument, ValuesAreCleaned)
{
    // A semicolon cuts the value even inside quotes, and the quote left open by the cut goes too:
    // "cut; here" ends as cut. A # is ordinary text. Quotes keep the blanks inside them, and only
    // the first = divides key from value.
    struct Case
    {
        const char *line;
        const char *expected;
    } cases[] = {
        { "DebugLevel = 3 ; verbose", "3" },
        { "Name = \"quoted text\"", "quoted text" },
        { "Name = \"cut; here\"", "cut" },
        { "Name = #5", "#5" },
        { "Name = \"  inner blanks\"", "  inner blanks" },
        { "Name = a=b=c", "a=b=c" },
        { "Name =", "" },
    };
    for (const Case &c : cases) {
        const QString key = QString(c.line).section('=', 0, 0).trimmed();
        EXPECT_EQ(
            lookup(QString("[s]\n") + c.line, "s", key).value_or("<none>"), QString(c.expected))
            << c.line;
    }
}

TEST(IniDocument, LaterSectionOfTheSameFoldedNameCountsWhole)
{
    const IniDocument doc = parseOk("[Display]\nSkin=a\nOnlyFirst=1\n[display]\nSkin=b\n");
    EXPECT_EQ(doc.iniSection("DISPLAY").iniLookup("skin"), QString("b"));
    EXPECT_FALSE(doc.iniSection("display").iniLookup("OnlyFirst").has_value());
}

TEST(IniDocument, RepeatedKeyLastWinsAndFileOrderIsKept)
{
    const IniDocument doc = parseOk("[Controls]\nKEY_B=one\nKEY_A=two\nkey_b=three\n");
    const auto &entries = doc.iniSection("controls").entries();
    ASSERT_EQ(entries.size(), 2u);
    // The repeated key keeps the place of its first line and takes the value of its last. Names
    // are stored in lower case.
    EXPECT_EQ(entries[0].first, QString("key_b"));
    EXPECT_EQ(entries[0].second, QString("three"));
    EXPECT_EQ(entries[1].first, QString("key_a"));
}

TEST(IniDocument, KeysBeforeAnySectionAreIgnored)
{
    const IniDocument doc = parseOk("Stray=1\n[s]\nKey=2\n");
    EXPECT_EQ(doc.sectionNames().size(), 1u);
    EXPECT_FALSE(doc.iniSection("s").iniLookup("stray").has_value());
}

TEST(IniDocument, ContinuationLines)
{
    // An indented key line under a header joins the header, which then is a key line of
    // the section before it; the keys after it stay in that earlier section.
    const IniDocument doc = parseOk("[first]\nA=1\n[second]\n  B=2\nC=3\n");
    EXPECT_TRUE(doc.iniSection("second").isEmptyView());
    // The two lines join without the indent to "[second]B=2", so the text before the = is the key.
    EXPECT_EQ(doc.iniSection("first").iniLookup("[second]B"), QString("2"));
    EXPECT_EQ(doc.iniSection("first").iniLookup("C"), QString("3"));

    // A comment between a line and its continuation does not break it.
    EXPECT_EQ(lookup("[s]\nPath=C:/a\n; note\n  /b\n", "s", "path"), QString("C:/a/b"));
}

TEST(IniDocument, RejectedFiles)
{
    // In turn: a line without =, text after a header, a header repeated exactly, the name Default
    // in two spellings, a blank section name and an empty key.
    const char *texts[] = {
        "[s]\njust text\n",
        "[Display] ; comment\nSkin=a\n",
        "[s]\n[s]\n",
        "[Default]\nA=1\n",
        "[DEFAULT]\n",
        "[  ]\n",
        "[s]\n=value\n",
    };
    for (const char *text : texts) {
        QString error;
        EXPECT_FALSE(IniDocument::parse(text, &error).has_value()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // Only the exact same spelling twice is rejected; other spellings fold together.
    EXPECT_TRUE(IniDocument::parse("[s]\n[S]\n", nullptr).has_value());
}

TEST(IniDocument, MissingSectionIsAnEmptyReadOnlyView)
{
    IniSection section = parseOk("[s]\nA=1\n").iniSection("nothere");
    EXPECT_TRUE(section.isEmptyView());
    // Storing into the view of a missing section does nothing; it does not create the section.
    section.iniStore("A", "2");
    EXPECT_FALSE(section.iniLookup("A").has_value());
    EXPECT_FALSE(section.iniContainsKey("A"));
}

TEST(IniDocument, StoreThroughAViewChangesTheDocument)
{
    const IniDocument doc = parseOk("[s]\nA=1\n");
    // The document is const and the store still lands in it: a view shares the document's data, so
    // const does not protect the entries.
    doc.iniSection("S").iniStore("NewKey", "x");
    EXPECT_TRUE(doc.iniSection("s").iniContainsKey("newkey"));
}

class IniFileTest : public AppFolderTest
{
};

TEST_F(IniFileTest, LoadsFilesWrittenOnWindows)
{
    // A byte order mark, Windows line ends and UTF-8. A mark left in place would keep the first
    // line from being a header, and a kept carriage return would become part of the value 4.
    writeFileBytes(
        path("win.ini"), "\xEF\xBB\xBF[Settings]\r\nDebugLevel=4\r\nName=caf\xC3\xA9\r\n");
    IniLoadResult result = loadIniFile(path("win.ini"));
    ASSERT_EQ(result.status, IniLoadResult::Status::Loaded) << result.error.toStdString();
    EXPECT_EQ(result.document->iniSection("settings").iniLookup("debuglevel"), QString("4"));
    EXPECT_EQ(result.document->iniSection("settings").iniLookup("name"), QString("café"));
}

TEST_F(IniFileTest, MissingAndRejectedFiles)
{
    EXPECT_EQ(loadIniFile(path("none.ini")).status, IniLoadResult::Status::Missing);

    // A lone E9 byte is Latin-1 and not valid UTF-8, so the whole file is refused rather than
    // loaded with a damaged name.
    writeFileBytes(path("latin1.ini"), "[s]\nName=caf\xE9\n");
    IniLoadResult latin = loadIniFile(path("latin1.ini"));
    EXPECT_EQ(latin.status, IniLoadResult::Status::Rejected);
    EXPECT_FALSE(latin.document.has_value());

    writeFileBytes(path("bad.ini"), "[s]\nA=1\nstray line\n");
    IniLoadResult bad = loadIniFile(path("bad.ini"));
    EXPECT_EQ(bad.status, IniLoadResult::Status::Rejected);
    EXPECT_TRUE(bad.error.contains("line 3")) << bad.error.toStdString();

    // Larger than the cap: refused unread; at the cap: read.
    QByteArray big = "[s]\nA=1\n;";
    // The start is 9 bytes long, so limit - 9 padding bytes reach the cap exactly. They follow the
    // semicolon and so belong to a comment; the one byte added below goes over the cap.
    big += QByteArray(iniFileSizeLimit - big.size(), 'x');
    writeFileBytes(path("cap.ini"), big);
    EXPECT_EQ(loadIniFile(path("cap.ini")).status, IniLoadResult::Status::Loaded);
    writeFileBytes(path("big.ini"), big + "x");
    IniLoadResult tooBig = loadIniFile(path("big.ini"));
    EXPECT_EQ(tooBig.status, IniLoadResult::Status::Rejected);
    EXPECT_TRUE(tooBig.error.contains("larger than")) << tooBig.error.toStdString();

    QDir().mkpath(path("folder.ini"));
    EXPECT_EQ(loadIniFile(path("folder.ini")).status, IniLoadResult::Status::Rejected);
}

// Many keys: each is found, the last of a repeated key wins, and a key repeated in another
// letter case is the same key.
TEST(IniDocument, ManyKeysAndSections)
{
    QString text = QStringLiteral("[Big]\n");
    constexpr int keys = 160000;
    for (int i = 0; i < keys; ++i) {
        text += QStringLiteral("Key%1 = %1\n").arg(i);
    }
    // Folds to key7, so it changes a value and adds no entry: the count stays at 160000.
    text += QStringLiteral("KEY7 = seven\n");
    for (int i = 0; i < 2000; ++i) {
        text += QStringLiteral("[Section %1]\nA = %1\n").arg(i);
    }
    const IniDocument doc = parseOk(text);
    const IniSection big = doc.iniSection("big");
    EXPECT_EQ(big.entries().size(), size_t(keys));
    EXPECT_EQ(big.iniLookup("key0"), QString("0"));
    EXPECT_EQ(big.iniLookup("Key159999"), QString("159999"));
    EXPECT_EQ(big.iniLookup("key7"), QString("seven"));
    EXPECT_EQ(doc.iniSection("SECTION 1999").iniLookup("a"), QString("1999"));
}

TEST(IniValues, IniInt)
{
    // Text that is not a whole number in range gives -1, so a written -1 looks the same to the
    // caller. Both limits of long long are accepted, and one above the highest,
    // 9223372036854775808, gives -1 instead of wrapping.
    struct Case
    {
        std::optional<QString> text;
        long long expected;
    } cases[] = {
        { std::nullopt, -1 },
        { "Off", -1 },
        { "DISABLED", -1 },
        { "7.5", -1 },
        { "0x10", 16 },
        { "+7", 7 },
        { " -42 ", -42 },
        { "9223372036854775807", 9223372036854775807LL },
        { "9223372036854775808", -1 },
        { "-9223372036854775808", std::numeric_limits<long long>::min() },
        { "0xFFFFFFFFFFFFFFFFF", -1 },
        { "12abc", -1 },
        { "", -1 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(iniInt(c.text), c.expected) << c.text.value_or("<none>").toStdString();
    }
}

TEST(IniValues, IniReal)
{
    // A comma is refused as the decimal sign. 1e999 is beyond the range of double and gives -1
    // instead of infinity, as do the words nan and inf.
    struct Case
    {
        std::optional<QString> text;
        double expected;
    } cases[] = {
        { "7.5", 7.5 },
        { "off", -1.0 },
        { std::nullopt, -1.0 },
        { "-2", -2.0 },
        { "1e3", 1000.0 },
        { ".5", 0.5 },
        { "1e999", -1.0 },
        { "nan", -1.0 },
        { "inf", -1.0 },
        { "1,5", -1.0 },
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(iniReal(c.text), c.expected) << c.text.value_or("<none>").toStdString();
    }
}

TEST(IniValues, IniBool)
{
    for (const char *yes : { " Enabled ", "TRUE", "1", "true" }) {
        EXPECT_TRUE(iniBool(QString(yes))) << yes;
    }
    // Words such as yes and on do not count as true, and neither does a missing value.
    for (const char *no : { "yes", "on", "false", "0", "disabled", "" }) {
        EXPECT_FALSE(iniBool(QString(no))) << no;
    }
    EXPECT_FALSE(iniBool(std::nullopt));
}
