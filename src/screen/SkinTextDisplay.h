#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QRect>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "core/Subscription.h"
#include "screen/LcdLines.h"
#include "screen/OpacityFade.h"
#include "screen/ScoreboardLines.h"

class DisplayBox;

// One text display of the skin on the main layer: a box at the display's position and
// size (design pixels times the skin scale), filled with its background colour, fading
// to its opacity, with the display's lines drawn inside: the dot-matrix rows for displays
// 1 and 2, the seven-segment rows for displays 3 and 4. The widget covers the layer it is
// placed on and lets the pointer through; only its box paints. It follows the display's
// values (models/DisplayLooks.h, models/DisplayLines.h), the skin scale and the screen
// saver, and shows nothing while the display is not enabled. Each display cleans up when
// it is destroyed.
class SkinTextDisplay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fadeMs = 1200;
    static constexpr int moveMs = 1000;
    static constexpr double scrollSpeedPerScale = 120.0; // pixels a second at scale 1

    ~SkinTextDisplay() override;

    int display() const { return m_display; }
    // The box as it stands now (during a move, where the move has got to).
    QRect boxRect() const;
    QRect targetBoxRect() const { return m_target; }
    bool boxShown() const;
    bool linesShown() const { return m_linesShown; }
    double paintedOpacity() const { return m_fade.value(); }
    QColor paintedBackColor() const { return m_backColor; }
    const ScoreboardLines &scoreboard() const { return m_scoreboard; }
    const LcdLines &lcd() const { return m_lcd; }
    // Whether the frame timer of a moving line runs.
    bool scrollTimerActive() const { return m_frameTimer.isActive(); }

    // The clock of the moving lines, in milliseconds (a steady clock unless a test sets
    // one); null restores the steady clock.
    static void setClockForTesting(std::function<qint64()> clock);
    static qint64 now();

protected:
    explicit SkinTextDisplay(int display, QWidget *parent);
    // Called by each display's constructor once it is complete: follows the display's
    // values and builds for the first time.
    void start();
    // Called by each display's destructor, while the display is whole: its clean-up.
    void finish();
    bool cleanedUp() const { return m_cleanedUp; }
    // The display's own clean-up, after its log line.
    virtual void releaseResources() { }
    virtual QString cleanupText() const = 0;

private:
    friend class DisplayBox;
    void rebuild();
    void paintBox(QPainter &painter, const QRect &area);
    // The box the lines are laid out in: the display's box, within the largest picture.
    QSize linesBox(QSize box) const;
    void paintContent(QPainter &painter);
    void animateBackColor(const QColor &to);
    void moveBox(const QRect &to);
    void scheduleFrames();
    void onFrame();
    bool lcdKind() const { return m_display >= 3; }

    int m_display;
    DisplayBox *m_box = nullptr;
    Subscriptions m_listeners;
    bool m_cleanedUp = false;
    bool m_built = false;
    bool m_linesShown = true;

    ScoreboardLines m_scoreboard;
    LcdLines m_lcd;

    QRect m_target;
    QRect m_moveFrom;
    QVariantAnimation m_move;

    OpacityFade m_fade;

    QColor m_backColor;
    QColor m_backFrom;
    QColor m_backTo;
    QVariantAnimation m_colorFade;

    QTimer m_frameTimer; // repaints the moving lines
    QTimer m_wakeTimer; // ends a pause of the moving lines
};

class NowPlayingDisplay : public SkinTextDisplay
{
    Q_OBJECT
public:
    explicit NowPlayingDisplay(QWidget *parent = nullptr);
    ~NowPlayingDisplay() override;

protected:
    QString cleanupText() const override;
};

class QueueDisplay : public SkinTextDisplay
{
    Q_OBJECT
public:
    explicit QueueDisplay(QWidget *parent = nullptr);
    ~QueueDisplay() override;

protected:
    QString cleanupText() const override;
};

class SelectorDisplay : public SkinTextDisplay
{
    Q_OBJECT
public:
    explicit SelectorDisplay(QWidget *parent = nullptr);
    ~SelectorDisplay() override;

protected:
    QString cleanupText() const override;
};

// The credit display also blinks while no credit is left (with [Settings] BlinkCredit
// on): the text stays for two seconds, then is hidden and shown in turn a second each,
// until a credit arrives and the font colour is restored.
class CreditDisplay : public SkinTextDisplay
{
    Q_OBJECT
public:
    explicit CreditDisplay(QWidget *parent = nullptr);
    ~CreditDisplay() override;

    bool blinking() const { return m_blinking; }
    QColor savedFontColor() const { return m_savedFontColor; }
    // The blink period; tests shorten it.
    static void setBlinkPeriodForTesting(int milliseconds);

    void onCreditLinesChanged();
    void startCreditBlink();
    void stopCreditBlink();
    void creditBlinkTick();

protected:
    QString cleanupText() const override;
    void releaseResources() override;

private:
    void setFontColorFromBlink(const QColor &color);

    bool m_blinking = false;
    bool m_blinkWrites = false; // the blink itself is writing the font colour
    int m_ticks = 0;
    QColor m_savedFontColor;
    QTimer m_blinkTimer;
    Subscription m_linesListener;
    Subscription m_colorListener;
};
