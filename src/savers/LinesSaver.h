#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include "savers/Hairlines.h"
#include "savers/LineStrokes.h"
#include "savers/LinesSettings.h"
#include "savers/Saver.h"

class QPainter;

// A colour with real channels 0..1, for the slow blend of the random colour mode.
struct LineColour
{
    double a = 1.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    static LineColour fromRgb(QRgb rgb);
    QRgb toRgb() const; // opaque
    bool operator==(const LineColour &) const = default;
};

// Where a line's two ends were on one earlier frame, and its colour then.
struct TrailEntry
{
    QPointF a;
    QPointF b;
    QRgb colour = 0;
};

// One moving segment.
struct SaverLine
{
    QPointF endA;
    QPointF endB;
    QPointF velocityA; // unit direction of each end
    QPointF velocityB;
    double speed = 0.0; // pixels per frame, both ends
    bool useRainbow = false;
    int colourIndex = 0; // rainbow mode: position in the colour table
    qint64 colourCounter = 0; // random mode: frames since the last new target
    int colourTableLength = 0;
    LineColour colour;
    LineColour targetColour;
    std::deque<TrailEntry> trail; // oldest first
};

// The 1785 rainbow colours: seven runs of 255 blends between eight anchors, red to red.
const std::vector<QRgb> &rainbowColorTable();
// The rainbow table, or 4096 random opaque colours.
std::vector<QRgb> buildLineColourTable(bool useRainbow, SaverRandom &random);
// Each channel a + (b - a) * t, rounded, low 8 bits kept; opaque.
QRgb blendRgb(QRgb a, QRgb b, double t);
// min truncated when min >= max, else round(min) + a random integer below round(max - min).
int randomIntBetween(double min, double max, SaverRandom &random);
// Each channel randomIntBetween(0, 255): 0 to 254.
QRgb randomOpaqueColor(SaverRandom &random);
QPointF rotateAboutCentre(QPointF point, QPointF centre, double angle);

// One frame of one line: move both ends, bounce off the edges of size, update the colour
// and append to the trail, keeping at most tailLength entries (none when it is 0 or less).
void stepSaverLine(SaverLine &line, QSizeF size, qint64 tailLength, const std::vector<QRgb> &table,
    SaverRandom &random);

// The lines saver: segments whose two ends drift and bounce independently, each leaving a
// fading trail, optionally mirrored into the four quarters, copied around the centre as
// a kaleidoscope, and turning. One step per displayed frame.
class LinesSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int frameIntervalMs = 16;
    // What one frame costs is lines x (trail + 1) x copies strokes, so each multiplier is
    // capped where the saver uses it, at the largest value the settings panel offers (the
    // record keeps the values it was given; jukebox.ini may ask for more).
    static constexpr qint64 maxLines = 50;
    static constexpr qint64 maxTailLength = 2000;
    static constexpr qint64 maxKaleidoscopeSegments = 20;
    // Trails are kept to this many entries over all lines...
    static constexpr qint64 maxTrailEntries = 100'000;
    // ...and, when a frame would draw more strokes than this, drawn thinned: every k-th
    // entry, the newest always.
    static constexpr qint64 maxStrokesPerFrame = 8000;
    // From this many strokes a frame is drawn by bands of rows on the thread pool.
    static constexpr qint64 strokesWorthWorkers = 1500;

    LinesSaver(SaverTimers &timers, SaverRandom &random, LinesSettings settings,
        bool showSettingsButton = false);
    ~LinesSaver() override;

    void setUp(QSizeF size) override;
    void afterFirstFrame() override;
    void resize(QSizeF size) override;
    void paint(QPainter &painter, QSizeF size) override;
    // The lines are drawn on black of their own.
    bool paintsOpaquely() const override { return true; }
    void addControls(QWidget *host) override;

    // A new record from the settings panel: restarts the lines only when the count, the
    // speeds or the colours changed; the other fields take effect on the next frame.
    void setSettings(const LinesSettings &settings);
    const LinesSettings &settings() const { return m_settings; }

    // One frame: turn, move every line, repaint.
    void frameStep();

    const std::vector<SaverLine> &lines() const { return m_lines; }
    const std::vector<QRgb> &colourTable() const { return m_colourTable; }
    double rotationAngle() const { return m_rotationAngle; }
    QSizeF canvasSize() const { return m_canvasSize; }
    // The capped values in force.
    qint64 effectiveLineCount() const;
    qint64 effectiveTailLength() const;
    // Strokes drawn by the last paint.
    qint64 strokesLastPaint() const { return m_strokes.count(); }
    // What the last paint drew.
    const LineStrokes &lastStrokes() const { return m_strokes; }

private:
    void createSaverLines(QSizeF size);
    void resetSaverLines(QSizeF size);
    void openSettingsPanel(QWidget *host);

    LinesSettings m_settings;
    bool m_showSettingsButton = false;
    std::vector<SaverLine> m_lines;
    std::vector<QRgb> m_colourTable;
    QSizeF m_canvasSize;
    QSizeF m_comparedSize;
    double m_rotationAngle = 0.0;
    SaverTimers::TimerId m_ticker = 0;
    // Kept for their memory from one frame to the next.
    LineStrokes m_strokes;
    Hairlines m_hairlines;
    QImage m_layer; // the strokes of a frame drawn by bands
    // Where each band is drawn with its margin before its own rows go into the layer: kept
    // from frame to frame, one a band, as the bands are drawn side by side.
    std::vector<QImage> m_bandPictures;
    // Raised by every change of what the frame shows; the layer shows revision
    // m_layerRevision at m_layerSize.
    quint64 m_revision = 1;
    quint64 m_layerRevision = 0;
    QSizeF m_layerSize;
    QPointer<QWidget> m_panel; // the settings panel while it is open
};

// The saver the host makes for the name "lines": the [ScreenSaver] lines globals, with
// the settings button when ShowSettingsButton is on.
std::unique_ptr<Saver> makeLinesSaver(SaverTimers &timers, SaverRandom &random);
