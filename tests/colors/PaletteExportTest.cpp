/*
 * Checks the export of the colour palette to an HTML page, along with the colour sorting, Lab
 * conversion and colour distance functions. A test first fills the global namedColors, either with
 * the four entries of useSmallRegistry or through ensureColorRegistry, and then exports a page or
 * calls a sort function directly. exportPage waits for the returned future and reads the file
 * back, and swatchNames reduces that page to its names in page order. Tests that look at the log
 * call openLog before they export.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include "TestSupport.h"
#include "colors/NamedColors.h"
#include "colors/PaletteExport.h"
#include "core/Log.h"

namespace {

QStringList swatchNames(const QString &page)
{
    // The name runs from the tooltip div to the end of its line. The inner span has the class
    // tooltiptext and is no div, so a swatch yields its name once.
    static const QRegularExpression tooltip(QStringLiteral("<div class=\"tooltip\">([^\n]*)\n"));
    QStringList names;
    for (const auto &match : tooltip.globalMatch(page)) {
        names << match.captured(1);
    }
    return names;
}

QStringList namesOf(const std::vector<NamedColor> &colors)
{
    QStringList names;
    for (const NamedColor &color : colors) {
        names << color.name;
    }
    return names;
}

// Pages go into the test's own application folder through path(), so a file name has to be unique
// only within one test.
class PaletteExportTest : public AppFolderTest
{
protected:
    QString exportPage(const QString &order, const QString &file = QStringLiteral("swatches.html"))
    {
        // The result is not returned, so a caller that needs to know whether the page was written
        // calls exportPaletteSwatches itself.
        QFuture<bool> written = exportPaletteSwatches(path(file), order);
        written.waitForFinished();
        // Lets work queued for this thread during the export run before the page is compared.
        QCoreApplication::processEvents();
        return readFileText(path(file));
    }

    // Four colours whose orders all differ: registry Zed, apple, Mid, Top.
    static void useSmallRegistry()
    {
        // Mid and Top share hue 0 and differ only in brightness, 0x80 against 0xFF. That keeps
        // them together in the hsv order, while the rainbow order sends them to opposite ends.
        namedColors = { NamedColor(QStringLiteral("Zed"), 0x00FF00),
            NamedColor(QStringLiteral("apple"), 0x0000FF),
            NamedColor(QStringLiteral("Mid"), 0x800000),
            NamedColor(QStringLiteral("Top"), 0xFF0000) };
    }
};

TEST_F(PaletteExportTest, SortOrderTextSelectsTheOrderAndIsShownUnchanged)
{
    // Name order compares case, so apple follows Zed. The rgb order goes by number: 0x0000FF,
    // 0x00FF00, 0x800000, 0xFF0000. In hsv the two reds have hue 0, Zed 120 degrees and apple 240.
    // The last three texts name no known order and leave the registry order as it is.
    const std::pair<const char *, QStringList> cases[] = {
        { "name", { "Mid", "Top", "Zed", "apple" } },
        { "'NAME'", { "Mid", "Top", "Zed", "apple" } },
        { "rgb", { "apple", "Zed", "Mid", "Top" } },
        { "\"Rgb\"", { "apple", "Zed", "Mid", "Top" } },
        { "hsv", { "Mid", "Top", "Zed", "apple" } },
        // The dark red lies nearest to a magenta-red of the circle's end.
        { "'Rainbow'", { "Top", "Zed", "apple", "Mid" } },
        { "RAINBOW", { "Top", "Zed", "apple", "Mid" } },
        { "hue", { "Zed", "apple", "Mid", "Top" } },
        { "", { "Zed", "apple", "Mid", "Top" } },
        { "'", { "Zed", "apple", "Mid", "Top" } },
    };
    useSmallRegistry();
    int n = 0;
    for (const auto &[order, expected] : cases) {
        const QString text = QString::fromUtf8(order);
        // An existing page is not written again, so a shared file name would return the first
        // case's page for all later ones.
        const QString page = exportPage(text, QStringLiteral("page%1.html").arg(n++));
        EXPECT_EQ(swatchNames(page), expected) << order;
        // The heading carries the text as passed in, quotes and capitals included, although the
        // choice of order ignores both.
        EXPECT_TRUE(page.contains(QStringLiteral("\t<h1>Pre-defined color values (sorted by: ")
            + text + QStringLiteral(")</h1><p>\n \t<div")))
            << order;
    }
    // Sorting for a page works on a copy. If the registry itself were reordered, the cases that
    // expect registry order would depend on what ran before them.
    EXPECT_EQ(namesOf(namedColors), QStringList({ "Zed", "apple", "Mid", "Top" }));
}

TEST_F(PaletteExportTest, UnquoteRemovesOnePairOfMatchingQuotes)
{
    // Quotes go only when the first and last characters are two separate, equal quote marks. A
    // lone quote has no partner and stays, a mixed pair stays, and of two nested pairs only the
    // outer one is removed.
    const std::pair<const char *, const char *> cases[] = {
        { "'rainbow'", "rainbow" },
        { "\"hsv\"", "hsv" },
        { "''", "" },
        { "'", "'" },
        { "\"'name'\"", "'name'" },
        { "'rgb\"", "'rgb\"" },
        { "name", "name" },
        { "", "" },
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(unquoteSortOrder(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    }
}

TEST_F(PaletteExportTest, PageIsWrittenOnceAndKeptOnLaterStarts)
{
    ensureColorRegistry();
    openLog(5);
    const QString first = exportPage(QStringLiteral("rgb"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(QStringLiteral("<html>\n<head>\n <style>\n\t* {\n")));
    EXPECT_TRUE(first.endsWith(
        QStringLiteral("\t\tTotal named colours:<p>%1\n\t</div>\n<br><p><h3>PANTONE&reg "
                       "and other Pantone trademarks are the property of Pantone "
                       "LLC.</h3>\n </body>\n</html>\n")
            .arg(namedColors.size())));

    const QStringList names = swatchNames(first);
    ASSERT_EQ(names.size(), qsizetype(namedColors.size()));
    // The order is ascending and transparent has the value 0x000000, so the names before it are
    // black too. Among equal values the names follow character codes, capitals first.
    EXPECT_EQ(names.mid(0, 7),
        QStringList({ "Black", "Clear", "None", "Off", "Transparent", "black", "transparent" }));
    EXPECT_TRUE(first.contains(QStringLiteral(
        "\t<div class=\"column colourbox\" style=\"background-color:#000000\">\n"
        "\t\t<div class=\"tooltip\">transparent\n"
        "\t\t\t<span "
        "class=\"tooltiptext\">transparent<p>0x000000</span>\n\t\t</div>\n\t</div>\n")));
    // A rainbow entry has its hex digits in small letters in the name but in capitals in the style
    // and the value.
    EXPECT_TRUE(first.contains(
        QStringLiteral("background-color:#FF0000\">\n\t\t<div class=\"tooltip\">RGB: "
                       "#ff0000\n\t\t\t<span class=\"tooltiptext\">RGB: "
                       "#ff0000<p>0xFF0000</span>")));
    // The rainbow entries form a block at the end of the page, with no ordinary name among these
    // last 1529.
    const QStringList tail = names.mid(names.size() - 1529);
    EXPECT_TRUE(std::all_of(tail.cbegin(), tail.cend(),
        [](const QString &name) { return name.startsWith(QStringLiteral("RGB: ")); }));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("🌈 COLOURS:\tPre-defined color values (sorting by: rgb)")));

    // Marks where the second export's log begins. The first export logged the listing line, which
    // would otherwise make the absence checks below fail.
    const qsizetype logBefore = logText().size();
    // Asks for a different order on purpose: a rewritten page would then differ from the first
    // one, so equal text shows that the file was kept.
    QFuture<bool> again
        = exportPaletteSwatches(path(QStringLiteral("swatches.html")), QStringLiteral("name"));
    EXPECT_FALSE(again.result());
    EXPECT_EQ(readFileText(path(QStringLiteral("swatches.html"))), first);
    const QString log = logText().mid(logBefore);
    EXPECT_TRUE(log.contains(
        QStringLiteral("(Export Color Palette to HTML file (\"%1\"), Sorted by \"name\")")
            .arg(path(QStringLiteral("swatches.html")))));
    // The text stops before the last digit, so a run of 0:00:00 up to 0:00:09 matches.
    EXPECT_TRUE(
        log.contains(QStringLiteral("⏱️ Stopwatch:\tExport Color Palette - Done:\t0:00:0")));
    // Neither the colour listing nor a sort may be logged, so an existing page has to be noticed
    // before that work begins.
    EXPECT_FALSE(log.contains(QStringLiteral("Pre-defined color values")));
    EXPECT_FALSE(log.contains(QStringLiteral("Color sort")));
}

TEST_F(PaletteExportTest, NameAndHsvOrdersOverTheWholeRegistry)
{
    ensureColorRegistry();
    const QStringList byName = namesOf(sortColorsByName(namedColors));
    EXPECT_EQ(byName.first(), "10 % Cool Grey");
    // QString compares by character code: digits come before capitals, capitals before small
    // letters, and a name before its own longer forms.
    EXPECT_TRUE(std::is_sorted(byName.cbegin(), byName.cend()));
    EXPECT_LT(byName.indexOf(QStringLiteral("Red")), byName.indexOf(QStringLiteral("Red (W3C)")));
    EXPECT_LT(byName.indexOf(QStringLiteral("Zomp")), byName.indexOf(QStringLiteral("amber")));

    // Hue, then value, then saturation.
    const auto hsvKey = [](const NamedColor &c) {
        // The array holds hue, saturation and value in that order, so the key swaps the last two.
        const auto hsv = namedColorHsv(c);
        return std::tuple(hsv[0], hsv[2], hsv[1]);
    };
    const auto byHsv = sortColorsByHsv(namedColors);
    // Black has hue 0 and value 0, the lowest key there is.
    EXPECT_EQ(byHsv.front().value, 0);
    EXPECT_TRUE(std::is_sorted(byHsv.cbegin(), byHsv.cend(),
        [&](const NamedColor &a, const NamedColor &b) { return hsvKey(a) < hsvKey(b); }));
    // One hue: the darker first, then at equal value the paler.
    const std::vector<NamedColor> reds = { NamedColor(QStringLiteral("Red"), 0xFF0000),
        NamedColor(QStringLiteral("Pale red"), 0xFF8080),
        NamedColor(QStringLiteral("Dark red"), 0x800000) };
    // Dark red has value 128/255, about 0.5, and leads. The other two have value 1, and Pale red's
    // saturation of about 0.5 puts it before Red with 1. The input is in exactly the reverse
    // order, so an unsorted copy fails.
    EXPECT_EQ(namesOf(sortColorsByHsv(reds)), QStringList({ "Dark red", "Pale red", "Red" }));
}

TEST_F(PaletteExportTest, RainbowOrderFollowsTheHueCircle)
{
    ensureColorRegistry();
    const auto sorted = sortColorsByRainbow(namedColors);
    ASSERT_EQ(sorted.size(), namedColors.size());
    const QStringList names = namesOf(sorted);
    // Every rainbow entry is nearest to itself, so they keep their hue order; pure reds
    // lead, and the closing red of the circle gets no group of its own.
    QStringList rainbowInOrder;
    for (const QString &name : names) {
        if (name.startsWith(QStringLiteral("RGB: "))) {
            rainbowInOrder << name;
        }
    }
    QStringList expected = namesOf(rainbowColors());
    expected.removeLast();
    EXPECT_EQ(rainbowInOrder, expected);
    // This is the first hue after pure red, so its position marks the end of the leading red
    // group.
    const qsizetype firstOrangeRed = names.indexOf(QStringLiteral("RGB: #ff0100"));
    EXPECT_LT(names.indexOf(QStringLiteral("Red")), firstOrangeRed);
    EXPECT_LT(names.indexOf(QStringLiteral("RGB: #ff0000")), firstOrangeRed);
    EXPECT_EQ(namedColorHsv(sorted.front())[2], 1.0);
}

TEST_F(PaletteExportTest, LabOfWhiteBlackAndRed)
{
    // Copied, because the result lives inside the NamedColor, which is a temporary here and gone
    // after this line.
    const std::array<double, 3> white = rgbToLab(NamedColor(QString(), 0xFFFFFF));
    // The small offset from 100 is part of the expected result: a plain 100 would miss by 3.9e-6,
    // far more than the tolerance.
    EXPECT_NEAR(white[0], 100.0000039, 5e-8);
    EXPECT_NEAR(white[1], -0.0000167, 5e-8);
    EXPECT_NEAR(white[2], 0.0000067, 5e-8);
    const std::array<double, 3> black = rgbToLab(NamedColor(QString(), 0));
    EXPECT_NEAR(black[0], 0, 1e-12);
    EXPECT_NEAR(black[1], 0, 1e-12);
    EXPECT_NEAR(black[2], 0, 1e-12);
    // A named object, since the reference taken below has to stay valid until its address is
    // compared.
    const NamedColor red(QString(), 0xFF0000);
    const auto &lab = rgbToLab(red);
    EXPECT_NEAR(lab[0], 53.2408, 5e-5);
    EXPECT_NEAR(lab[1], 80.0925, 5e-5);
    EXPECT_NEAR(lab[2], 67.2032, 5e-5);
    EXPECT_EQ(&rgbToLab(red), &lab); // kept in the entry

    EXPECT_EQ(ciede2000(lab, lab), 0.0);
    // Black and white have almost no colour, so the distance comes down to the lightness
    // difference. Their mean lightness is 50, where CIEDE2000 weights that difference by 1.
    EXPECT_NEAR(ciede2000(white, black), 100.0000039, 5e-7);
    EXPECT_NEAR(ciede2000(lab, rgbToLab(NamedColor(QString(), 0x00FF00))), 86.6082375, 5e-7);
}

TEST_F(PaletteExportTest, FailedWriteIsLoggedAndDoesNotStop)
{
    useSmallRegistry();
    openLog(1);
    QFuture<bool> written = exportPaletteSwatches(
        path(QStringLiteral("no/such/folder/page.html")), QStringLiteral("name"));
    // result() blocks until the export has ended, so no separate wait is needed.
    EXPECT_FALSE(written.result());
    QElapsedTimer wait;
    wait.start();
    // The message may arrive through the event loop after the future has finished, so events are
    // processed until it shows or two seconds have passed.
    while (!logText().contains(QStringLiteral("could not be written")) && wait.elapsed() < 2000) {
        QCoreApplication::processEvents();
    }
    // The match ends at the opening bracket, which leaves the reason for the failure open.
    EXPECT_TRUE(logText().contains(
        QStringLiteral("🌈 COLOURS:\t❌ The colour palette could not be written to \"%1\" (")
            .arg(path(QStringLiteral("no/such/folder/page.html")))));
}

} // namespace
