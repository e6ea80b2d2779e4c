/*
 * Turns the colour registry into an HTML page of swatches and writes it unless the target exists.
 * The export copies the registry, sorts the copy and builds the page on the calling thread; a
 * worker receives just the finished bytes, and a failed write is reported back through the event
 * loop. The sort functions take and return lists by value and use the HSV and Lab results cached
 * in the entries. The registry has to be filled beforehand, as a page made from an empty one would
 * be kept by later exports.
 */
#include "colors/PaletteExport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrent>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace {

// One timer for the whole file, running from the start of an export to its end; overlapping
// exports would disturb each other's times.
QElapsedTimer paletteExportStopwatch;

// h:mm:ss.ffffff
QString elapsedText()
{
    // A timer that is not running has no usable reading, so the text then shows zero.
    const qint64 micros
        = paletteExportStopwatch.isValid() ? paletteExportStopwatch.nsecsElapsed() / 1000 : 0;
    const qint64 seconds = micros / 1000000;
    // 3725000042 microseconds give "1:02:05.000042"; the hours are neither padded nor limited.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'))
        .arg(micros % 1000000, 6, 10, QChar(u'0'));
}

// A timing line that appears twice at level 5: once ungated above level 4, once gated.
void logStopwatch(const QString &what)
{
    const QString text
        = QStringLiteral("Stopwatch:\t") + what + QStringLiteral(":\t") + elapsedText();
    logAtLevel(text, 5);
    logAtLevel(QStringLiteral("⏱️ ") + text, 5);
}

// Six digits without "#", and without the alpha byte of rainbow entries.
QString hexDigits(const NamedColor &color) { return colorValueHex(color.value).mid(1); }

const std::array<double, 3> &hsvOf(const NamedColor &color) { return namedColorHsv(color); }

} // namespace

QString unquoteSortOrder(const QString &text)
{
    // A lone quote character would match as both start and end, so two characters are required.
    // One pair goes: "'hsv'" inside double quotes keeps its single ones, and unlike quotes at the
    // two ends stay.
    if (text.size() >= 2) {
        for (const QChar quote : { u'"', u'\'' }) {
            if (text.startsWith(quote) && text.endsWith(quote)) {
                return text.mid(1, text.size() - 2);
            }
        }
    }
    return text;
}

std::vector<NamedColor> sortColorsByHsv(std::vector<NamedColor> colors)
{
    std::stable_sort(colors.begin(), colors.end(), [](const NamedColor &a, const NamedColor &b) {
        const auto &x = hsvOf(a);
        const auto &y = hsvOf(b);
        // Hue first, then value, then saturation. Greys have hue 0 and so stand among the pure
        // reds, dark ones first; full ties keep their incoming order.
        return std::tie(x[0], x[2], x[1]) < std::tie(y[0], y[2], y[1]);
    });
    return colors;
}

std::vector<NamedColor> sortColorsByName(std::vector<NamedColor> colors)
{
    std::stable_sort(colors.begin(), colors.end(), [](const NamedColor &a, const NamedColor &b) {
        if (a.name != b.name) {
            // Compares code units, not language rules, so "Zinc" comes before "amber".
            return a.name < b.name;
        }
        const auto &x = hsvOf(a);
        const auto &y = hsvOf(b);
        return std::tie(a.value, x[0], x[1], x[2]) < std::tie(b.value, y[0], y[1], y[2]);
    });
    return colors;
}

std::vector<NamedColor> sortColorsByRgb(std::vector<NamedColor> colors)
{
    std::stable_sort(colors.begin(), colors.end(), [](const NamedColor &a, const NamedColor &b) {
        if (a.value != b.value) {
            // Rainbow values start at 0xFF000000, so those entries follow all plain 0xRRGGBB ones
            // instead of mixing with them.
            return a.value < b.value;
        }
        if (a.name != b.name) {
            return a.name < b.name;
        }
        const auto &x = hsvOf(a);
        const auto &y = hsvOf(b);
        return std::tie(x[0], x[1], x[2]) < std::tie(y[0], y[1], y[2]);
    });
    return colors;
}

// Measures each colour against each reference, so 2,000 colours take about three million CIEDE2000
// calls, all on the calling thread.
std::vector<NamedColor> sortColorsByRainbow(std::vector<NamedColor> colors)
{
    const std::vector<NamedColor> &reference = rainbowReferenceColors();
    // Local copies of the reference labs: the shared rainbow entries stay untouched.
    std::vector<std::array<double, 3>> referenceLabs;
    referenceLabs.reserve(reference.size());
    for (const NamedColor &entry : reference) {
        referenceLabs.push_back(rgbToLab(NamedColor(entry.name, entry.value)));
    }

    // One group per reference, in hue order. The last reference is red like the first, and as a
    // tie keeps the earlier index, its group stays empty.
    std::vector<std::vector<NamedColor>> groups(reference.size());
    for (NamedColor &entry : colors) {
        const auto &lab = rgbToLab(entry);
        size_t nearest = 0;
        double smallest = ciede2000(lab, referenceLabs[0]);
        for (size_t i = 1; i < referenceLabs.size(); ++i) {
            const double difference = ciede2000(lab, referenceLabs[i]);
            // The strict comparison lets the first of several equally near references win.
            if (difference < smallest) {
                smallest = difference;
                nearest = i;
            }
        }
        // Moved only after the search, because lab refers to the array stored inside this entry.
        groups[nearest].push_back(std::move(entry));
    }

    std::vector<NamedColor> sorted;
    // The elements have been moved from but the vector keeps its length, so this is still the full
    // count.
    sorted.reserve(colors.size());
    for (auto &group : groups) {
        // Brightness is the HSV value, highest first; colours of equal brightness keep their
        // incoming order.
        std::stable_sort(group.begin(), group.end(),
            [](const NamedColor &a, const NamedColor &b) { return hsvOf(a)[2] > hsvOf(b)[2]; });
        std::move(group.begin(), group.end(), std::back_inserter(sorted));
    }
    return sorted;
}

// The result lives in the entry, and the reference is good as long as the entry is. The first call
// writes to it despite const, so threads must not share an entry that has no Lab yet.
const std::array<double, 3> &rgbToLab(const NamedColor &color)
{
    if (!color.lab) {
        const double r = color.r / 255.0;
        const double g = color.g / 255.0;
        const double b = color.b / 255.0;
        // Each sum is divided by the white point, so white gives about 1 for x, y and z and ends
        // as L 100, a 0, b 0.
        const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
        const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / 1.0;
        const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
        // Small inputs take a straight line in place of the cube root; black gives 16/116, which
        // makes L exactly 0.
        const auto f
            = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
        color.lab
            = std::array<double, 3> { 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z)) };
    }
    return *color.lab;
}

// Gives 0 for equal colours and grows with the visible difference. The inputs are L, a, b triples
// as rgbToLab makes them.
double ciede2000(const std::array<double, 3> &lab1, const std::array<double, 3> &lab2)
{
    using std::numbers::pi;
    const auto [l1, a1, b1] = lab1;
    const auto [l2, a2, b2] = lab2;
    // 25 to the seventh power; being added in the denominators, it also keeps them above zero for
    // greys.
    constexpr double pow25To7 = 6103515625.0;
    const auto pow7 = [](double v) {
        const double v2 = v * v;
        return v2 * v2 * v2 * v;
    };

    const double c1 = std::sqrt(a1 * a1 + b1 * b1);
    const double c2 = std::sqrt(a2 * a2 + b2 * b2);
    const double cMean = (c1 + c2) / 2;
    // Stretches a by up to one half when chroma is low and hardly at all when it is high.
    const double g = 0.5 * (1 - std::sqrt(pow7(cMean) / (pow7(cMean) + pow25To7)));
    const double a1p = (1 + g) * a1;
    const double a2p = (1 + g) * a2;

    const double c1p = std::sqrt(a1p * a1p + b1 * b1);
    const double c2p = std::sqrt(a2p * a2p + b2 * b2);
    // Hue angles stay in -pi..pi.
    const double h1p = std::atan2(b1, a1p);
    const double h2p = std::atan2(b2, a2p);

    const double deltaL = l2 - l1;
    const double deltaC = c2p - c1p;
    double deltaHue = 0;
    // A colour without chroma has no hue, so the hue difference stays 0.
    if (c1p * c2p != 0) {
        deltaHue = h2p - h1p;
        // Takes the short way round the circle: angles 3 and -3 differ by -6, which becomes about
        // 0.28.
        if (std::fabs(deltaHue) > pi) {
            deltaHue += h1p < h2p ? -2 * pi : 2 * pi;
        }
    }
    const double deltaH = 2 * std::sqrt(c1p * c2p) * std::sin(deltaHue / 2);

    const double lMeanP = (l1 + l2) / 2;
    const double cMeanP = (c1p + c2p) / 2;
    double hMeanP = (h1p + h2p) / 2;
    // The plain mean of 3 and -3 is 0, on the opposite side of the circle; adding pi puts it
    // between the two angles.
    if (std::fabs(h1p - h2p) > pi) {
        hMeanP += pi;
    }

    const double t = 1 - 0.17 * std::cos(hMeanP - pi / 6) + 0.24 * std::cos(2 * hMeanP)
        + 0.32 * std::cos(3 * hMeanP + pi / 30) - 0.20 * std::cos(4 * hMeanP - 63 * pi / 180);
    const double thetaArg = (hMeanP * 180 / pi - 275) / 25;
    const double deltaTheta = (pi / 6) * std::exp(-thetaArg * thetaArg);
    const double rc = 2 * std::sqrt(pow7(cMeanP) / (pow7(cMeanP) + pow25To7));
    const double rt = -std::sin(2 * deltaTheta) * rc;
    const double lOffset = (lMeanP - 50) * (lMeanP - 50);
    // Lightness differences count fully around L 50 and less towards the ends: at a mean of 0 or
    // 100 the divisor is about 1.75.
    const double sl = 1 + 0.015 * lOffset / std::sqrt(20 + lOffset);
    // Chroma differences weigh less between vivid colours; at a mean chroma of 100 the divisor is
    // 5.5.
    const double sc = 1 + 0.045 * cMeanP;
    const double sh = 1 + 0.015 * cMeanP * t;

    const double termL = deltaL / sl;
    const double termC = deltaC / sc;
    const double termH = deltaH / sh;
    return std::sqrt(termL * termL + termC * termC + termH * termH + rt * termC * termH);
}

QString paletteSwatchesPage(const std::vector<NamedColor> &colors, const QString &order)
{
    QString page;
    // An estimate that spares repeated growth; a longer page still fits, as the string grows by
    // itself.
    page.reserve(qsizetype(colors.size()) * 260 + 4096);
    // The page is joined piece by piece, not filled in with arg, so the percent signs of the style
    // rules need no care.
    page += QStringLiteral(
        "<html>\n<head>\n <style>\n"
        "\t* {\n\t\tbox-sizing: border-box;\n\t}\n"
        "\t.column {\n\tfloat: left;\n\t}\n\n"
        "body {\nbackground-color: Canvas;\ncolor: CanvasText;\ncolor-scheme: dark light;\n}\n"
        "\t/* Tooltip container */\n\t.tooltip {\n\t  position: relative;\n\t  display: "
        "inline-block;\n\t  border-bottom: 1px dotted black; /* if you want dots under the "
        "hoverable text */\n\t}\n\n"
        "\t/* Tooltip text */\n\t.tooltip .tooltiptext {\n\t\tvisibility: hidden;\n\t\twidth: "
        "220px;\n\t\tbackground-color: black;\n\t\tcolor: #fff;\n\t\ttext-align: "
        "center;\n\t\tpadding: 5px 0;\n\t\tborder-radius: 6px;\n\n\t\t/* Position the tooltip "
        "text */\n\t\tposition: absolute;\n\t\tz-index: 1;\n\t}\n\n"
        "\t/* Show the tooltip text when you mouse over the tooltip container */\n\t.tooltip:hover "
        ".tooltiptext {\n\t\tvisibility: visible;\n\t}\n\n\n"
        "\th1 {\n\t\tfont-size: 40px;\n\t\tfont-weight: bold;\n\t}\n"
        "\th3 {\n\t\tfont-family: Arial, Helvetica, sans-serif;\n\t\tfont-size: "
        "12px;\n\t\tfont-weight: normal;\n\t\tvertical-align: text-bottom;\n\t}\n"
        "\tp {\n\t\tfont-size: 10px;\n\t\tfont-style: normal;\n\t}\n"
        "\t.colourbox {\n\t\tfont-family: Arial, Helvetica, sans-serif;\n\t\tfont-size: "
        "16px;\n\t\tfont-weight: bold;\n\t\tword-break: break-all;\n\t\tcolor: "
        "black;\n\t\ttext-decoration: underline double 1px;\n\t\tvertical-align: "
        "text-top;\n\t\tmargin: 4px;\n\t\tpadding: 3px;\n\t\ttext-align: center;\n\t\ttext-shadow: "
        "0px 0px 4px White, 0 0 6px Yellow;\n\t\tborder: 2px solid black;\n\t\twidth: "
        "9%;\n\t\tmin-width: 7%;\n\t\tmax-width: 12%;\n\t\tborder-radius: 20px;\n\t\theight: "
        "80px;\n\t}\n"
        "</style>\n</head>\n<body>\n");
    page += QStringLiteral("\t<h1>Pre-defined color values (sorted by: ") + order
        + QStringLiteral(")</h1><p>\n");
    page += u' ';
    for (const NamedColor &color : colors) {
        const QString hex = hexDigits(color);
        page += QStringLiteral("\t<div class=\"column colourbox\" style=\"background-color:#") + hex
            + QStringLiteral("\">\n\t\t<div class=\"tooltip\">") + color.name
            + QStringLiteral("\n\t\t\t<span class=\"tooltiptext\">") + color.name
            + QStringLiteral("<p>0x") + hex + QStringLiteral("</span>\n\t\t</div>\n\t</div>\n");
    }
    // A last white tile shows how many colours were passed in.
    page += QStringLiteral("\t<div class=\"column colourbox\"style=\"background-color:#fff;\">\n"
                           "\t\tTotal named colours:<p>")
        + QString::number(colors.size())
        + QStringLiteral("\n\t</div>\n<br><p><h3>PANTONE&reg and other Pantone trademarks are the "
                         "property of Pantone LLC.</h3>\n </body>\n</html>\n");
    return page;
}

// The returned future finishes with the write, not with the log report. An existing page is never
// refreshed; it has to be deleted to get a new one.
QFuture<bool> exportPaletteSwatches(QString path, QString order)
{
    logAtLevel(5, [&] {
        return u'\n' + logSeparator() + QStringLiteral("\n(Export Color Palette to HTML file (\"")
            + path + QStringLiteral("\"), Sorted by \"") + order + QStringLiteral("\")\n")
            + logSeparator();
    });
    paletteExportStopwatch.start();

    const QString target = normalizePath(path);
    QFuture<bool> written = QtFuture::makeReadyFuture(false);
    if (!fileExists(target)) {
        // Sorting a copy matters: the order of the registry decides which entry a lookup gives.
        std::vector<NamedColor> colors = namedColors;
        logAtLevel(
            QStringLiteral("🌈 COLOURS:\tPre-defined color values (sorting by: %1)").arg(order), 2);
        logAtLevel(QStringLiteral("⏱️ Stopwatch:\tColor sort (%1) - Start:\t%2")
                       .arg(order, elapsedText()),
            5);

        // The cleaned text just selects the sort; the title and the log show order as it was
        // passed.
        const QString key = unquoteSortOrder(order).toLower();
        if (key == QLatin1String("hsv")) {
            colors = sortColorsByHsv(std::move(colors));
        } else if (key == QLatin1String("name")) {
            colors = sortColorsByName(std::move(colors));
        } else if (key == QLatin1String("rgb")) {
            colors = sortColorsByRgb(std::move(colors));
        } else if (key == QLatin1String("rainbow")) {
            colors = sortColorsByRainbow(std::move(colors));
        }
        logStopwatch(QStringLiteral("Color sort - done"));

        // Built before the worker starts, so the background thread touches no colour or registry
        // data.
        const QByteArray bytes = paletteSwatchesPage(colors, order).toUtf8();
        // Shared by the worker, which fills in the error text, and the report, which reads it
        // after the worker has finished; it has to outlive this function.
        auto error = std::make_shared<QString>();
        // Written whole or not at all: a cut-off page would never be rewritten, as an
        // existing page is kept.
        written = QtConcurrent::run([target, bytes, error] {
            *error = writeFileSafely(target, bytes).value_or(QString());
            return error->isEmpty();
        });
        // The start-up goes on; a failed write is only told in the log.
        // The report goes back to the event loop, the one thread that writes the log.
        QObject *const loop = QCoreApplication::instance();
        // Passing the application object makes the report run in that object's thread, which needs
        // a running event loop.
        written.then(loop ? loop : QThread::currentThread(), [target, error](bool ok) {
            if (!ok) {
                logAtLevel(
                    QStringLiteral(
                        "🌈 COLOURS:\t❌ The colour palette could not be written to \"%1\" (%2).")
                        .arg(target, *error),
                    1);
            }
        });
    }
    // Logged for a skipped export too. After a started one it marks the hand-over to the worker,
    // not the end of the write.
    logStopwatch(QStringLiteral("Export Color Palette - Done"));
    paletteExportStopwatch.invalidate();
    return written;
}
