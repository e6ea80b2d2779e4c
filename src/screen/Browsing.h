#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QPointF>
#include <QString>

#include "core/Clock.h"

// Browsing the title strips: the page buttons, the letter jumps, the focus moves of the
// direction buttons and the page turns of the wheel and of swipes. They move the page
// (firstTitleIndex) and the focus (selectionPointer, models/TitlePages.h) within the
// title list and ask the cards to show the new page.
//
// No move goes past either end of the list: each stays on the page, turns exactly one
// page, or does nothing. With no titles or no page every move does nothing.

// The page buttons. BTN_FIRSTPG and BTN_LASTPG play their sound and rumble when the page
// changes; BTN_NEXTPG and BTN_PREVPG only rumble. BTN_NEXTPG keeps the focus on a title.
void firstPageAction();
void lastPageAction();
void pageRightAction();
void pageLeftAction();

// The page commands of the wheel and of swipes ("CMD_NEXTPG", "CMD_PREVPG"): they play
// their own sound, turn one page when there is one, and leave the focus on a title.
void nextPageCommand();
void previousPageCommand();

// The letter moves, by the first letter of the sort field ([Settings] SongSort): to the
// first title of the next letter (wrapping from the last title to the first), to the last
// title of the previous letter (wrapping from the first to the last), and to the first
// title with the letter (a symbol button that is no code symbol). Not before the start-up
// is complete.
void nextLetterAction();
void previousLetterAction();
void JumpAlphaNumeric(QString symbol);

// Focuses a title anywhere in the list, turning to its page when needed.
void moveSelectionPointer(int titleIndex);
// The first character of the title's sort field in lower case; nothing without one.
std::optional<QString> sortLetterOfTitle(int titleIndex);

// The direction buttons: one step of the strip grid; a step past the page's edge turns
// the page (backwards from the first slot, forwards past the last).
void guiUpAction();
void guiDownAction();
void guiLeftAction();
void guiRightAction();

// How many pages the titles fill at the page size of the loaded skin.
int currentPageCount();

// The page buttons' short vibration of the first game controller: milliseconds and the
// motors. The game-controller support installs it; unset, nothing vibrates.
extern std::function<void(int durationMs, bool leftMotor, bool rightMotor)> pageRumble;

// One notch of the mouse wheel (Qt's 120 eighths of a degree, what one click of a common
// wheel turns) turns one page: down (delta above 0) to the next, up to the previous.
// Wheels with finer steps report parts of a notch; they add up, and a turn the other way
// starts afresh. No notch is ever dropped, however quickly they come.
class WheelNotches
{
public:
    static constexpr double notch = 120.0;
    void add(double delta);

private:
    double m_rest = 0.0;
};

// A scroll with no vertical step (a wheel tilted sideways) turns a page on its own only
// once per 1000 / [Controls] KeyRepeatRate ms: a turn within (or exactly at) the interval
// after the last accepted one is refused.
class WheelPageLimiter
{
public:
    explicit WheelPageLimiter(int keyRepeatRate);
    bool accept(); // at Clock::now(); a refused turn does not move the time
    std::chrono::milliseconds interval() const { return m_interval; }

private:
    std::chrono::milliseconds m_interval;
    std::optional<Clock::TimePoint> m_last;
};

// One scroll of the wheel or the trackpad; the deltas as the screen moves: y above 0 is
// down (towards the user), x above 0 to the right.
struct ScrollInput
{
    double dx = 0.0;
    double dy = 0.0;
};
// The turn of a sideways scroll, within the limiter: to the left the next page, to the
// right nothing. A scroll with a vertical step turns its pages through WheelNotches alone.
void handlePointerScroll(const ScrollInput &scroll, WheelPageLimiter &limiter);

// A horizontal swipe: to the right shows the previous page, to the left the next.
enum class SwipeDirection { left, right };
void handleSwipe(SwipeDirection direction);

void resetBrowsingForTesting();
