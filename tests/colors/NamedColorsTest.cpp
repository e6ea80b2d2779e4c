/*
 * Checks the colour registry from its source lists up to the lookups built on it. The lists are
 * merged in a fixed order into the global namedColors, and that order decides which entry wins
 * when names or values coincide, so many expected results depend on it. The fixture makes sure the
 * registry exists before a test body runs; the tests then examine the raw lists, the merged
 * entries, the lookups by name and value, the text and HSV conversions, the generated rainbow and
 * the parser for list data.
 */
#include <QColor>

#include "TestSupport.h"
#include "colors/ColorLists.h"
#include "colors/NamedColors.h"
#include "core/Log.h"

namespace {

class NamedColorsTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        ensureColorRegistry();
    }

    // Reduces a lookup to the entry's name so that tables can compare it directly, with nullopt
    // for no match. The explicit optional selects the text form of lookupColor(), which also
    // accepts a NamedColor.
    static std::optional<QString> lookupName(const QString &text)
    {
        const auto entry = lookupColor(std::optional<QString>(text));
        return entry ? std::optional<QString>(entry->name) : std::nullopt;
    }
    // Searches by exact, case-sensitive name and so bypasses the matching rules of lookupColor().
    // This lets a test tell "red" from "Red". The pointer refers into namedColors and must not be
    // kept across a registry reset.
    static const NamedColor *entryNamed(const QString &name)
    {
        for (const NamedColor &entry : namedColors) {
            if (entry.name == name) {
                return &entry;
            }
        }
        return nullptr;
    }
};

TEST_F(NamedColorsTest, BuildLogsEveryListWithTheRegistrySizeAfterIt)
{
    // SetUp() has already built the registry before the log was opened. Without this reset the
    // next call would find it complete and log no build lines.
    resetColorRegistryForTesting();
    openLog(3);
    ensureColorRegistry();
    const QString log = logText();
    // The totals show what merging did. HTML adds all its 141 rows to the 222 system colours,
    // giving 363. W3C has 148 rows but raises the total by 27 to 390, since its other rows are
    // dropped as duplicates.
    for (const char *line : {
             "COLOR: 🎨 Adding colors from list \"System\".",
             "COLOR: 🎨 Added colors from list \"System\" (List now contains 222 named colors).",
             "COLOR: 🎨 Added colors from list \"HTML\" (List now contains 363 named colors).",
             "COLOR: 🎨 Added colors from list \"W3C\" (List now contains 390 named colors).",
             "COLOR: 🎨 Adding colors from list \"PMS\".",
             "COLOR: 🎨 Adding colors from list \"RGB\".",
         }) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(
        log.contains(QStringLiteral("COLOR: 🎨 Color list created (%1 named colors defined).")
                         .arg(namedColors.size())));
    // Compares positions in the log to pin the merge order of these two lists.
    EXPECT_TRUE(log.indexOf(QStringLiteral("\"Custom\"."))
        < log.indexOf(QStringLiteral("\"Miscellaneous\".")));
}

TEST_F(NamedColorsTest, CompleteListsHaveTheirRowCounts)
{
    // The system colours come from their own function and are not among the eleven built-in lists,
    // so index 0 below is HTML.
    EXPECT_EQ(systemColorList().size(), 222u);
    const auto lists = builtInColorLists();
    // Stops the test on a wrong count, because the checks below index lists up to position 10.
    ASSERT_EQ(lists.size(), 11u);
    EXPECT_EQ(lists[0].label, "HTML");
    EXPECT_EQ(lists[0].rows.size(), 141u);
    EXPECT_EQ(lists[1].label, "W3C");
    EXPECT_EQ(lists[1].rows.size(), 148u);
    EXPECT_EQ(lists[3].label, "Custom");
    EXPECT_EQ(lists[3].rows.size(), 231u);
    EXPECT_EQ(lists[10].label, "PMS");
    // The lists taken whole from their public sources.
    const std::pair<std::size_t, std::size_t> complete[] = {
        { 5, 120 }, // Crayola
        { 8, 2311 }, // Pantone
        { 9, 119 }, // Old Pantone
        // Later or longer versions of the lists than the 894, 149 and 906 rows once named.
        { 2, 973 }, // Wiki
        { 7, 150 }, // Prisma
        { 10, 907 }, // PMS
    };
    // The first number of a pair is the list index, the second its exact row count, so a lost or
    // doubled row is noticed even where no single row is checked.
    for (const auto &[index, rows] : complete) {
        EXPECT_EQ(lists[index].rows.size(), rows) << lists[index].label.toStdString();
    }
}

TEST_F(NamedColorsTest, PublicListsHoldTheirKnownRowsInOrder)
{
    const auto lists = builtInColorLists();
    // A negative position counts back from the end: -1 in the 973 Wiki rows becomes index 972.
    // Position 0 is the first row.
    const auto rowAt = [&](std::size_t list, qsizetype position) {
        const auto &rows = lists[list].rows;
        return rows[position < 0 ? rows.size() + position : position];
    };
    using Row = std::pair<QString, qint64>;
    // Pinning both ends of a list, and some rows between, catches shifted or truncated data that a
    // row count could miss.
    const struct
    {
        std::size_t list;
        qsizetype position; // from the end when negative
        Row row;
    } placed[] = {
        { 2, 0, { "Absolute Zero", 0x0048BA } },
        { 2, -1, { "Zomp", 0x39A78E } },
        { 5, 0, { "Almond", 0xEFDBC5 } },
        { 5, -1, { "Yellow Orange", 0xFFB653 } },
        { 7, 0, { "10 % Cool Grey", 0xE6E8E8 } },
        { 7, 18, { "Apple Green", 0x4DAD44 } },
        { 7, -1, { "Yellowed Orange", 0xFFA723 } },
        { 8, 0, { "Black", 0x232323 } },
        { 8, 1, { "Egret", 0xF3ECE0 } },
        { 8, 2, { "Snow White", 0xF2F0EB } },
        { 8, 3, { "Bright White", 0xF4F5F0 } },
        { 8, -1, { "Rain Forest", 0x15463E } },
        { 9, 0, { "Mahogany", 0xCD4A4A } },
        { 9, 1, { "Fuzzy Wuzzy Brown", 0xCC6666 } },
        { 9, 2, { "Chestnut", 0xBC5D58 } },
        { 9, -1, { "Gray", 0x95918C } },
        { 10, 0, { "PMS 100", 0xF4ED7C } },
        { 10, -1, { "PMS 814", 0x8C60C1 } },
    };
    for (const auto &p : placed) {
        EXPECT_EQ(rowAt(p.list, p.position), p.row)
            << lists[p.list].label.toStdString() << " " << p.position;
    }
    // These rows are pinned by content, not position. Name and value must match together, which
    // matters because lists disagree: Black is 0x000000 in Wiki but 0x232323 in Crayola.
    const struct
    {
        std::size_t list;
        Row row;
    } contained[] = {
        { 2, { "Black", 0x000000 } },
        { 2, { "Fire engine red", 0xCE2029 } },
        { 2, { "Light blue", 0xADD8E6 } },
        { 2, { "Lime green", 0x32CD32 } },
        { 2, { "Medium blue", 0x0000CD } },
        { 2, { "White", 0xFFFFFF } },
        { 2, { "Olive Drab (#3)", 0x6B8E23 } },
        { 2, { "Olive Drab #7", 0x3C341F } },
        { 2, { "Blue (Crayola)", 0x1F75FE } },
        { 5, { "Black", 0x232323 } },
        { 5, { "White", 0xEDEDED } },
        { 5, { "Violet (Purple)", 0x926EAE } },
        { 7, { "White", 0xFFFFFF } },
        { 9, { "White", 0xEDEDED } },
        { 9, { "Violet (Purple)", 0x926EAE } },
        { 10, { "PMS 102", 0xF9E814 } },
    };
    for (const auto &c : contained) {
        const auto &rows = lists[c.list].rows;
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.row), rows.end())
            << lists[c.list].label.toStdString() << " " << c.row.first.toStdString();
    }
    // Wiki: accented names; Crayola: alphabetical without regard to case, one name with
    // parentheses; Prisma: 18 greys first; PMS: "PMS <number>" from 100 to 5875.
    for (const char *accented :
        { "Café au lait", "Café noir", "Raspberry glacé", "Tenné (tawny)" }) {
        const auto &rows = lists[2].rows;
        EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                      [&](const Row &r) { return r.first == QString::fromUtf8(accented); }),
            rows.end())
            << accented;
    }
    const auto &crayola = lists[5].rows;
    // The comparison is a strict "less than", so equal neighbours would pass; a name that sorts
    // before its predecessor would not.
    EXPECT_TRUE(std::is_sorted(crayola.begin(), crayola.end(), [](const Row &a, const Row &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    }));
    EXPECT_EQ(std::count_if(crayola.begin(), crayola.end(),
                  [](const Row &r) { return r.first.contains(u'('); }),
        1);
    for (qsizetype i = 0; i < 18; ++i) {
        EXPECT_TRUE(rowAt(7, i).first.endsWith(u" Grey")) << i;
    }
    for (const Row &row : lists[10].rows) {
        // Skips the four characters of "PMS ", so "PMS 102" gives 102. toInt() returns 0 for text
        // that is not a number, which then fails the lower bound of 100.
        const int number = row.first.mid(4).toInt();
        EXPECT_TRUE(row.first.startsWith(u"PMS ") && number >= 100 && number <= 5875)
            << row.first.toStdString();
    }
}

// The HTML and W3C rows must carry the CSS values, which the toolkit also knows by name.
TEST_F(NamedColorsTest, HtmlAndW3cRowsCarryTheCssValues)
{
    const auto lists = builtInColorLists();
    for (const ColorList &list : { lists[0], lists[1] }) {
        for (const auto &[name, value] : list.rows) {
            // Compared with a fixed number, so this row does not depend on the toolkit knowing the
            // name.
            if (name == "RebeccaPurple") {
                EXPECT_EQ(value, 0x663399);
                continue;
            }
            const QColor css = QColor::fromString(name.toLower());
            ASSERT_TRUE(css.isValid()) << name.toStdString();
            // rgb() carries alpha in its top byte, so the mask reduces it to the 24 bits stored in
            // the rows. The HTML list is expected to hold 0x8FBC8B for DarkSeaGreen where W3C
            // holds 0x8FBC8F; the merge test relies on that difference to get two entries.
            const qint64 expected = name == "DarkSeaGreen" && list.label == "HTML"
                ? 0x8FBC8B
                : qint64(css.rgb() & 0xFFFFFF);
            EXPECT_EQ(value, expected) << list.label.toStdString() << " " << name.toStdString();
        }
    }
}

TEST_F(NamedColorsTest, SystemRowsFollowTheMaterialPalette)
{
    // Unnumbered names have a shade of their own: "red" is 0xF44336, apart from red100 and red900.
    // "transparent" and "black" both have the value 0 yet remain separate entries.
    const std::pair<const char *, qint64> cases[] = {
        { "black", 0x000000 },
        { "white", 0xFFFFFF },
        { "red", 0xF44336 },
        { "blue", 0x2196F3 },
        { "yellow", 0xFFEB3B },
        { "grey", 0x9E9E9E },
        { "red100", 0xFFCDD2 },
        { "red900", 0xB71C1C },
        { "grey600", 0x757575 },
        { "redAccent", 0xFF5252 },
        { "redAccent700", 0xD50000 },
        { "tealAccent700", 0x00BFA5 },
        { "purple50", 0xF3E5F5 },
        { "transparent", 0 },
        { "deepPurple900", 0x311B92 },
        { "red700", 0xD32F2F },
    };
    for (const auto &[name, value] : cases) {
        const NamedColor *entry = entryNamed(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->value, value) << name;
    }
}

TEST_F(NamedColorsTest, MergeKeepsCaseVariantsRenamesConflictsAndDropsSameValues)
{
    // A name that differs only in case is kept as it is, so "red" and "Red" coexist. If the exact
    // name is taken, the value is compared with the first entry of that name regardless of case.
    // For W3C's Red that is the system red 0xF44336, not HTML's equal 0xFF0000, so the row is
    // added as "Red (W3C)". W3C's Black equals the system black and is dropped.
    const std::pair<const char *, qint64> present[] = {
        { "red", 0xF44336 },
        { "Red", 0xFF0000 },
        { "Red (W3C)", 0xFF0000 },
        { "Grey", 0x808080 },
        { "grey", 0x9E9E9E },
        { "DarkSeaGreen", 0x8FBC8B },
        { "DarkSeaGreen (W3C)", 0x8FBC8F },
        { "Transparent", 0 },
        { "Clear", 0 },
        { "Off", 0 },
        { "None", 0 },
        { "Blue (Crayola)", 0x1F75FE },
    };
    for (const auto &[name, value] : present) {
        const NamedColor *entry = entryNamed(QString::fromUtf8(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->value, value) << name;
    }
    // Same value as the first entry of that name, or renamed form already taken.
    for (const char *absent : { "Black (W3C)", "Blue (Crayola) (Crayola)", "Aqua (Custom)" }) {
        EXPECT_EQ(entryNamed(QString::fromUtf8(absent)), nullptr) << absent;
    }
    // The set compares with case, so "red" and "Red" count as different names while an exact
    // repeat fails.
    QSet<QString> names;
    for (const NamedColor &entry : namedColors) {
        EXPECT_FALSE(names.contains(entry.name)) << entry.name.toStdString();
        names.insert(entry.name);
    }
}

TEST_F(NamedColorsTest, LookupResolvesNamesThenNumbers)
{
    // Names are tried first, ignoring case, and the earliest entry wins: "Red" finds the system
    // "red". The "Colors." prefix has to match in case. Text that is no name is read as
    // hexadecimal, so "#FF0000" finds "Red", as the system red has another value. Eight digits
    // include alpha, which leads "FFFF0000" to the rainbow entry. Surrounding spaces are accepted
    // for numbers but not for names.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        { "Red", "red" },
        { "RED", "red" },
        { "red", "red" },
        { "Colors.red", "red" },
        { "colors.red", std::nullopt },
        { "Red (W3C)", "Red (W3C)" },
        { "Grey", "grey" },
        { "DarkSeaGreen", "DarkSeaGreen" },
        { "#FF0000", "Red" },
        { "FF0000", "Red" },
        { "0xff0000", "Red" },
        { "0XFF0000", "Red" },
        { "#00FFFF", "Aqua" },
        { "FFFF0000", "RGB: #ff0000" },
        { "  #32cd32 ", "LimeGreen" },
        { "#FF0001", std::nullopt },
        { "16711680", std::nullopt }, // decimal digits read as hexadecimal
        { "", std::nullopt },
        { "velociraptor", std::nullopt },
        { " red", std::nullopt },
        { "transparent", "transparent" },
        { "Transparent", "transparent" },
        { "Clear", "Clear" },
        { "Off", "Off" },
        { "None", "None" },
        { "Violet", "Violet" },
        { "Lime Green", "Lime green" },
        { "Old Glory Red", "Old Glory Red" },
        { "Fire Engine Red", "Fire engine red" },
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(lookupName(QString::fromUtf8(text)), expected) << text;
    }
    // An empty optional gives no result, whereas a NamedColor is handed back even when the
    // registry does not contain it.
    EXPECT_EQ(lookupColor(std::optional<QString>()), std::nullopt);
    const NamedColor stored(QStringLiteral("not in the registry"), 0x123456);
    EXPECT_EQ(lookupColor(stored)->name, stored.name);
}

TEST_F(NamedColorsTest, ValueLookupsLogOnlyForReadableNumbers)
{
    openLog(5);
    // The results are ignored here, since the log is what counts. A hit is logged with its value
    // in decimal, 0xFF0000 being 16711680, while a miss quotes the text as given. A word that
    // cannot be read as a number leaves no line.
    lookupName(QStringLiteral("#FF0000"));
    lookupName(QStringLiteral("#FF0001"));
    lookupName(QStringLiteral("velociraptor"));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("COLOR: 🎨 lookup by value \"16711680\": Red")));
    EXPECT_TRUE(log.contains(QStringLiteral("❌ COLOR: 🎨 value lookup failed for \"#FF0001\"")));
    EXPECT_FALSE(log.contains(QStringLiteral("velociraptor")));
}

TEST_F(NamedColorsTest, ValueToNameAndNameToHex)
{
    // When several entries share a value, the earliest is returned: 0x32CD32 gives "LimeGreen"
    // from HTML before Wiki's "Lime green", and 0 gives "black", not "transparent".
    EXPECT_EQ(colorValueToName(0x00FFFF), "Aqua");
    EXPECT_EQ(colorValueToName(0x32CD32), "LimeGreen");
    EXPECT_EQ(colorValueToName(0xCE2029), "Fire engine red");
    EXPECT_EQ(colorValueToName(0), "black");
    EXPECT_EQ(colorValueToName(0xFF0001), std::nullopt);
    EXPECT_EQ(colorValueToName(std::nullopt), std::nullopt);

    // The name lookup applies here too, so case is ignored, but "Lime Green" with its space
    // matches the Wiki entry. Blank or unknown text gives nullopt.
    EXPECT_EQ(colorNameToHex(QStringLiteral("Lime Green")), "#32CD32");
    EXPECT_EQ(colorNameToHex(QStringLiteral("violet")), "#EE82EE");
    EXPECT_EQ(colorNameToHex(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(colorNameToHex(QStringLiteral("nothing like it")), std::nullopt);
}

TEST_F(NamedColorsTest, TextFormsAndToolkitColours)
{
    const NamedColor red = *lookupColor(std::optional<QString>(QStringLiteral("red")));
    // For 244, 67, 54 the spread between largest and smallest channel is 190. Saturation is
    // 190/244 = 0.7787, value is 244/255 = 0.9569, and hue is 60 * (67 - 54) / 190 = 4.105,
    // printed as 4.1.
    EXPECT_EQ(namedColorToString(red),
        "{red, #F44336, H:4.1, S:0.7786885245901639, V:0.9568627450980393, R:244, G:67, B:54}");
    EXPECT_EQ(namedColorToString(NamedColor(QStringLiteral("w"), 0xFFFFFF)),
        "{w, #FFFFFF, H:0.0, S:0.0, V:1.0, R:255, G:255, B:255}");

    const NamedColor *rainbowRed = entryNamed(QStringLiteral("RGB: #ff0000"));
    ASSERT_NE(rainbowRed, nullptr);
    // Rainbow values include the alpha byte, so they need more than 24 bits, and the literal is
    // 64-bit. The hex text leaves alpha out, so this entry and "Red" both print #FF0000 and still
    // do not compare equal.
    EXPECT_EQ(rainbowRed->value, 0xFFFF0000LL);
    EXPECT_EQ(namedColorHex(*rainbowRed), "#FF0000");
    EXPECT_FALSE(*rainbowRed == *entryNamed(QStringLiteral("Red")));
    // Leading zeros are kept, so the text always has six digits. Registry colours print in upper
    // case, while colorToHexText() gives lower case with an optional "#".
    EXPECT_EQ(colorValueHex(0x0A0B0C), "#0A0B0C");
    EXPECT_EQ(colorToHexText(QColor(254, 1, 171)), "#fe01ab");
    EXPECT_EQ(colorToHexText(QColor(254, 1, 171), false), "fe01ab");

    for (const char *name : { "transparent", "Clear", "Off", "None", "Transparent" }) {
        const QColor color = namedColorToColor(*lookupColor(std::optional<QString>(name)));
        // The value 0 converts to black with alpha 255, so these names yield an opaque colour.
        EXPECT_EQ(color, QColor(0, 0, 0, 255)) << name;
    }
}

TEST_F(NamedColorsTest, HsvPicksTheHueSectorOfTheLargestChannel)
{
    // Grey and black have equal channels, so hue and saturation must come out as 0 without a
    // division by the zero spread. For 0xFF0080 red is largest and (0 - 128) / 255 is about
    // -0.502; adding 6 and multiplying by 60 gives about 329.9 degrees in place of a negative hue.
    const std::pair<qint64, std::array<double, 3>> cases[] = {
        { 0xFF0000, { 0, 1, 1 } }, { 0xFF00FF, { 300, 1, 1 } }, { 0x00FF00, { 120, 1, 1 } },
        { 0x0000FF, { 240, 1, 1 } }, { 0x808080, { 0, 0, 128 / 255.0 } }, { 0x000000, { 0, 0, 0 } },
        { 0xFF0080, { 60 * (6 - 128 / 255.0), 1, 1 } }, // negative sector wraps round
    };
    for (const auto &[value, expected] : cases) {
        const auto &hsv = namedColorHsv(NamedColor(QString(), value));
        for (int i = 0; i < 3; ++i) {
            // The tolerance absorbs rounding in the floating-point divisions.
            EXPECT_NEAR(hsv[size_t(i)], expected[size_t(i)], 1e-9) << std::hex << value;
        }
    }
}

TEST_F(NamedColorsTest, RainbowStepsOneChannelUnitAroundTheCircle)
{
    const auto &rainbow = rainbowColors();
    // Six sectors of 255 steps make 1530 entries. Green rises to 0xFE at index 254 and reaches
    // 0xFF at 255; from 256 on red falls.
    ASSERT_EQ(rainbow.size(), 1530u);
    const char *start[] = { "RGB: #ff0000", "RGB: #ff0100" };
    EXPECT_EQ(rainbow[0].name, start[0]);
    EXPECT_EQ(rainbow[1].name, start[1]);
    EXPECT_EQ(rainbow[254].name, "RGB: #fffe00");
    EXPECT_EQ(rainbow[255].name, "RGB: #ffff00");
    EXPECT_EQ(rainbow[256].name, "RGB: #feff00");
    EXPECT_EQ(rainbow[1529].name, "RGB: #ff0000");
    QSet<QString> names;
    for (const NamedColor &entry : rainbow) {
        names.insert(entry.name);
        // The shift leaves the alpha byte, which has to be fully opaque in all rainbow entries.
        EXPECT_EQ(entry.value >> 24, 0xFF);
    }
    // The last entry, index 1529, repeats the first, so 1530 entries have 1529 different names.
    EXPECT_EQ(names.size(), 1529);
    // Compares addresses: both functions must return the same list, not equal copies.
    EXPECT_EQ(&rainbowReferenceColors(), &rainbow);
    EXPECT_EQ(rainbowHues().size(), 1530u);

    qsizetype rgbEntries = 0;
    for (const NamedColor &entry : namedColors) {
        rgbEntries += entry.name.startsWith(QStringLiteral("RGB: ")) ? 1 : 0;
    }
    // The merge drops the repeated #ff0000, which leaves one registry entry per distinct rainbow
    // name.
    EXPECT_EQ(rgbEntries, 1529);
}

TEST_F(NamedColorsTest, BadListRowsAreSkippedAndLogged)
{
    openLog(1);
    const auto rows = parseColorListData(
        "# remark\nF44336\tred\n\nzz\tbad\nFFFFFF\n00000000\tclear\r\n", QStringLiteral("Test"));
    ASSERT_EQ(rows.size(), 2u);
    // A six-digit value receives an opaque alpha byte, so F44336 becomes 0xFFF44336. Eight digits
    // are taken as written, so 00000000 stays 0. The name "clear" must come back without the
    // carriage return.
    EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("red"), 0xFFF44336u));
    EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("clear"), 0u));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Colour list \"Test\", line 4 skipped: \"zz\tbad\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("line 5 skipped: \"FFFFFF\"")));
}

} // namespace
