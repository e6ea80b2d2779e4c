// The title strips at 1920 x 1080 on the software raster, in a window of their own with the
// skin's background behind them: a page of 32 two-title cards over a list of 10,000 titles
// (or the count given), sorted by artist with every letter of the alphabet in turn.
// Measures the frame time while the focus border animates (the animation's step and the
// repaint it causes) for each border style, the time to turn a page (the page filled from
// the list and everything it changed repainted), and the time of a letter jump (a letter
// button, the next and the previous letter, each with its page turn repainted). The page
// turns are measured one right after the other, and settled as a player turns pages: the
// event loop runs between the turns, so the grid draws the pages either side ahead
// (forwards and backwards). With --titles-reference it measures the page turns and letter
// jumps at 10,000 titles first, in the same run, and prints the ratio of each. Each of
// these is also timed by the processor time it took, which on a loaded machine leaves out
// the waits for a core. With --png it writes the window after the last page turn, and with
// --default it lays out the default skin instead.
//
//   build/bench/bench_card_deck [titles] [--titles-reference] [--png file] [--default]

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>

#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/StartupSignals.h"
#include "display/ScreenSetup.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/TitlePages.h"
#include "screen/Browsing.h"
#include "screen/CardDeck.h"
#include "screen/CardGrid.h"
#include "screen/FocusAnimation.h"
#include "screen/PaintByRects.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/ProgramFonts.h"
#include "skins/SkinGlobals.h"

#include <qcoro/qcorotask.h>

namespace {

constexpr QSize screenSize(1920, 1080);
constexpr int referenceTitleCount = 10000;

// The skin's background, scaled once, as the wallpaper under the deck; painted as the
// program's wallpaper layer paints it, a rectangle of the repainted region at a time.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(const QString &file)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        QImageReader reader(file);
        m_picture = QPixmap::fromImage(
            reader.read().scaled(screenSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const QRect area = event->rect();
        paintByRects(painter, event->region(), [&] {
            if (m_picture.isNull()) {
                painter.fillRect(area, Qt::black);
            } else {
                painter.drawPixmap(area, m_picture, area);
            }
        });
    }

private:
    QPixmap m_picture;
};

int paintEvents = 0;
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paintEvents;
        }
        return false;
    }
};

// Paints what the updates since the last flush asked for, now.
void flushPaints(QWidget *window)
{
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Processor time of the process (all threads), which a busy machine disturbs less than
// the clock on the wall.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures
{
    double mean = 0;
    double p95 = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> times)
{
    Figures figures;
    if (times.empty()) {
        return figures;
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) {
        sum += t;
    }
    figures.mean = sum / double(times.size());
    figures.p95 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.95))];
    figures.worst = times.back();
    return figures;
}

void writeBenchSkin(const QString &skinsFolder)
{
    QFile file(skinsFolder + QStringLiteral("/Bench.skn"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    file.write(R"([skin]
background = Default/images/background.png
[Selection]
SelectionMethod = alphanumeric
HighLetter = H
HighNumber = 8
[Fonts]
TitleFont = Arial
TitleFontSize = 26
TitleFontColor = Ivory
ArtistFont = Arial
ArtistFontSize = 20
ArtistFontColor = Amber
[TitleStrips]
Background = Default/images/strip.png
Width = 420
Height = 120
SongsPerStrip = double
TitleMargin = 12
FontFocusColor = Gold
FocusColor = Deep Sky Blue
FocusStyle = throb
FocusBorderDuration = 1500
VideoColor = Violet
[StripGrid]
x = 48
y = 40
cols = 4
rows = 8
colspace = 24
rowspace = 8
order = Vertical
[Display1]
w = 10
lines = 1
[Display2]
w = 10
lines = 1
)");
}

void fillLibrary(int count)
{
    static const QStringList words = { "Blue", "Highway", "Paper", "Lanterns", "Copper", "Sun",
        "Night", "Bus", "Home", "Salt", "Smoke", "Velvet", "Static", "Harbour", "Lights", "Slow",
        "Burn", "Ferris", "Wheel", "Tin", "Roof", "Rain", "Glass", "Garden" };
    mediaList.clear();
    for (int i = 0; i < count; ++i) {
        TrackRecord track;
        track.trackId = i + 1;
        QStringList title;
        for (int w = 0; w < 2 + i % 5; ++w) {
            title << words.at((i * 7 + w * 3) % words.size());
        }
        track.trackTitle = title.join(u' ') + QStringLiteral(" ") + QString::number(i);
        // Sorted by artist: each letter of the alphabet holds an equal run of titles.
        const QChar letter(u'A' + i * 26 / count);
        track.artistName = QStringLiteral("%1%2 %3")
                               .arg(letter)
                               .arg(words.at(i / 3 % words.size()).toLower())
                               .arg(i / 3);
        track.mediaTypeId = i % 9 == 0 ? 2 : 1;
        mediaList.append(track);
    }
    trackCount = count;
}

// Page turns through the list, forwards, one right after the other (no event loop in
// between): the page filled and its changes repainted.
// The wall-clock figures of an operation, and those of the processor time it took (all
// threads): on a loaded machine the wall clock also counts the waits for a free core.
struct Timed
{
    Figures wall;
    Figures cpu;
};

// Page turns as a player makes them, a turn at a time: before each turn the event loop runs
// until the grid has drawn the pages either side of the shown one, as it does between the
// key presses of a player; forwards (steps of 1) or backwards (-1) through the list.
Timed measureSettledPageTurns(QWidget *window, CardGrid *grid, int direction)
{
    focusStyle = BorderStyleType::throb;
    const int turns = 100;
    firstTitleIndex = direction > 0 ? 0 : turns * titlesPerPage;
    selectionPointer.set(0);
    refreshAllCards();
    flushPaints(window);
    const auto shownAhead = [grid] {
        int shown = 0;
        for (const TitleCard *card : grid->cards()) {
            shown += card->preparedPicturesShown();
        }
        return shown;
    };
    const int shownBefore = shownAhead();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int turn = 0; turn < turns; ++turn) {
        while (!grid->neighboursReady()) {
            QCoreApplication::processEvents();
        }
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        firstTitleIndex = std::max(firstTitleIndex + direction * titlesPerPage, 0);
        refreshAllCards();
        flushPaints(window);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(cpuMs() - cpuBefore);
    }
    const Figures f = figuresOf(times);
    const Figures cpu = figuresOf(cpuTimes);
    std::printf("    page turn %s, settled: mean %6.2f ms   p95 %6.2f ms   worst %6.2f ms   cpu "
                "mean %6.2f ms p95 %6.2f ms   "
                "(%.1f cards a turn from pictures drawn ahead)\n",
        direction > 0 ? "on  " : "back", f.mean, f.p95, f.worst, cpu.mean, cpu.p95,
        double(shownAhead() - shownBefore) / turns);
    return { f, cpu };
}

Timed measurePageTurns(QWidget *window)
{
    focusStyle = BorderStyleType::throb;
    firstTitleIndex = 0;
    selectionPointer.set(0);
    refreshAllCards();
    flushPaints(window);
    paintEvents = 0;
    std::vector<double> times;
    std::vector<double> fillTimes;
    std::vector<double> cpuTimes;
    const int turns = 100;
    for (int turn = 0; turn < turns; ++turn) {
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        firstTitleIndex = (firstTitleIndex + titlesPerPage) % std::max(trackCount, 1);
        refreshAllCards();
        fillTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        flushPaints(window);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(cpuMs() - cpuBefore);
    }
    const Figures f = figuresOf(times);
    const Figures cpu = figuresOf(cpuTimes);
    std::printf("    page turn:              mean %6.2f ms   p95 %6.2f ms   worst %6.2f ms   cpu "
                "mean %6.2f ms p95 %6.2f ms   "
                "(%.1f cards painted)\n",
        f.mean, f.p95, f.worst, cpu.mean, cpu.p95, double(paintEvents) / turns);
    const Figures fill = figuresOf(fillTimes);
    std::printf("      of which the page fill: mean %6.2f ms   p95 %6.2f ms   worst %6.2f ms\n",
        fill.mean, fill.p95, fill.worst);
    return { f, cpu };
}

// Letter jumps as the buttons make them: a symbol button for each letter in turn (the jump
// to the first title of the letter, the later letters searched the longest), and the next
// and the previous letter; each with the page turn it causes repainted.
Timed measureLetterJumps(QWidget *window)
{
    startupComplete = true;
    firstTitleIndex = 0;
    selectionPointer.set(0);
    refreshAllCards();
    flushPaints(window);
    std::vector<double> times;
    std::vector<double> cpuTimes;
    const auto timedJump = [&](const std::function<void()> &jump) {
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        jump();
        flushPaints(window);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(cpuMs() - cpuBefore);
    };
    for (int round = 0; round < 2; ++round) {
        for (char letter = 'z'; letter >= 'a'; --letter) {
            timedJump([letter] { JumpAlphaNumeric(QString(QChar(letter))); });
        }
        for (int i = 0; i < 26; ++i) {
            timedJump(nextLetterAction);
        }
        for (int i = 0; i < 26; ++i) {
            timedJump(previousLetterAction);
        }
    }
    const Figures f = figuresOf(times);
    const Figures cpu = figuresOf(cpuTimes);
    std::printf("    letter jump:            mean %6.2f ms   p95 %6.2f ms   worst %6.2f ms   cpu "
                "mean %6.2f ms p95 %6.2f ms   "
                "(%zu jumps)\n",
        f.mean, f.p95, f.worst, cpu.mean, cpu.p95, times.size());
    startupComplete = false;
    return { f, cpu };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    registerProgramFonts();
    QString pngPath;
    bool defaultSkin = false;
    bool titlesReference = false;
    int titleCount = referenceTitleCount;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--png") && i + 1 < arguments.size()) {
            pngPath = arguments.at(++i);
        } else if (arguments.at(i) == QStringLiteral("--default")) {
            defaultSkin = true;
        } else if (arguments.at(i) == QStringLiteral("--titles-reference")) {
            titlesReference = true;
        } else if (arguments.at(i).toInt() > 0) {
            titleCount = arguments.at(i).toInt();
        }
    }

    QTemporaryDir folder;
    setAppFolderForTesting(folder.path());
    ensureSkinsFolder();
    ensureColorRegistry();
    resourcePaths = { QStringLiteral("skins") };
    userPrimaryRect.reset(QRectF(QPointF(0, 0), QSizeF(screenSize)));
    writeBenchSkin(folder.path() + QStringLiteral("/skins"));
    skinNames = { defaultSkin ? QStringLiteral("Default") : QStringLiteral("Bench") };
    currentSkinNumber = 1;
    QCoro::waitFor(registerFontFolders(appFolder));
    trackFocusBoxThickness = 4;
    selectionNumberDisplayed = true;
    selectionNumberColor = lookupColor(QStringLiteral("White")).value_or(NamedColor());
    selectionNumberSize = 20;
    songSort = QStringLiteral("artist");
    fillLibrary(titleCount);

    QWidget window;
    window.resize(screenSize);
    auto *backdrop
        = new Backdrop(folder.path() + QStringLiteral("/skins/Default/images/background.png"));
    backdrop->setParent(&window);
    backdrop->setGeometry(window.rect());
    auto *deck = new CardDeck(&window);
    deck->setGeometry(window.rect());
    selectionPointer.set(0);
    QCoro::waitFor(changeSkin(1));
    window.show();
    flushPaints(&window);
    QCoreApplication::processEvents();
    CardGrid *grid = deck->grid();
    static PaintCounter counter;
    const auto countPaints = [grid] {
        for (TitleCard *card : grid->cards()) {
            card->installEventFilter(&counter);
        }
        paintEvents = 0;
    };
    std::printf(
        "Title strips at %dx%d: %d cards of %d titles, %d titles a page, %d titles in the list\n",
        screenSize.width(), screenSize.height(), int(grid->cards().size()), songsPerCard,
        titlesPerPage, trackCount);

    // A full repaint of the window, for scale.
    {
        countPaints();
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            backdrop->repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const Figures f = figuresOf(times);
        std::printf("  full window repaint:      mean %6.2f ms   p95 %6.2f ms   worst %6.2f ms   "
                    "(%.1f cards painted)\n",
            f.mean, f.p95, f.worst, double(paintEvents) / double(times.size()));
    }

    // The focus border animating: one frame is the animation's step and the repaint it asks for.
    for (const BorderStyleType style : { BorderStyleType::throb, BorderStyleType::throbsquare,
             BorderStyleType::marchingants, BorderStyleType::rainbow, BorderStyleType::rainbowants,
             BorderStyleType::rainbowthrob, BorderStyleType::solid }) {
        focusStyle = style;
        stripLayoutRevision.set(stripLayoutRevision.value() + 1); // the grid builds its border anew
        selectionPointer.set(5);
        flushPaints(&window);
        QCoreApplication::processEvents(); // the border takes over the animation
        countPaints();
        FocusAnimation *animation = grid->focusAnimation();
        std::vector<double> times;
        const int frames = 300;
        const double cpuBefore = cpuMs();
        for (int frame = 1; frame <= frames; ++frame) {
            QElapsedTimer timer;
            timer.start();
            animation->advanceTo(qint64(frame) * FocusAnimation::frameMs);
            flushPaints(&window);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const Figures f = figuresOf(times);
        const double cpu = (cpuMs() - cpuBefore) / frames;
        std::printf("  focus frame (%-12s): mean %6.3f ms   p95 %6.3f ms   worst %6.3f ms   cpu "
                    "%6.3f ms   (%.2f cards painted)\n",
            qPrintable(borderStyleName(style)), f.mean, f.p95, f.worst, cpu,
            double(paintEvents) / frames);
    }

    // Page turns and letter jumps, at the reference count first when asked for.
    std::vector<int> counts;
    if (titlesReference && titleCount != referenceTitleCount) {
        counts.push_back(referenceTitleCount);
    }
    counts.push_back(titleCount);
    std::vector<std::pair<Timed, Timed>> results;
    std::vector<Timed> settledResults; // the slower direction's
    for (const int count : counts) {
        fillLibrary(count);
        std::printf("  at %d titles:\n", count);
        const Timed turns = measurePageTurns(&window);
        const Timed on = measureSettledPageTurns(&window, grid, 1);
        const Timed back = measureSettledPageTurns(&window, grid, -1);
        settledResults.push_back(on.wall.p95 > back.wall.p95 ? on : back);
        const Timed jumps = measureLetterJumps(&window);
        results.emplace_back(turns, jumps);
    }
    if (results.size() == 2) {
        const auto &[turns10k, jumps10k] = results[0];
        const auto &[turns, jumps] = results[1];
        std::printf("  %d titles against %d: page turn p95 %.2fx (cpu %.2fx), letter jump p95 "
                    "%.2fx (cpu %.2fx), "
                    "mean %.2fx (cpu %.2fx)\n",
            titleCount, referenceTitleCount, turns.wall.p95 / turns10k.wall.p95,
            turns.cpu.p95 / turns10k.cpu.p95, jumps.wall.p95 / jumps10k.wall.p95,
            jumps.cpu.p95 / jumps10k.cpu.p95, jumps.wall.mean / jumps10k.wall.mean,
            jumps.cpu.mean / jumps10k.cpu.mean);
    }
    if (settledResults.size() == 2) {
        std::printf("  %d titles against %d: settled page turn p95 %.2fx (cpu %.2fx)\n", titleCount,
            referenceTitleCount, settledResults[1].wall.p95 / settledResults[0].wall.p95,
            settledResults[1].cpu.p95 / settledResults[0].cpu.p95);
    }
    const auto verdict = [](const Figures &f) { return f.p95 < 8 ? "met" : "MISSED"; };
    std::printf("  goal: p95 under 8 ms: page turn %s (by processor time %s), settled page turn "
                "%s (by processor time %s), letter jump %s (by processor time %s)\n",
        verdict(results.back().first.wall), verdict(results.back().first.cpu),
        verdict(settledResults.back().wall), verdict(settledResults.back().cpu),
        verdict(results.back().second.wall), verdict(results.back().second.cpu));

    if (!pngPath.isEmpty()) {
        window.grab().save(pngPath, "PNG");
        std::printf("Wrote %s\n", qPrintable(pngPath));
    }
    return 0;
}
