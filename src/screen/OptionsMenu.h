#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

class FocusAnimation;
class QPushButton;

// The options menu: a small pop-up over the jukebox screen that a long press or a right
// click opens. It offers "Toggle Fullscreen" (not with two monitors in use) and "Exit"
// (after a question). One menu is open at a time, and no screen saver starts while it is.

// Where the menu's parts lie in an area of the size given, for a request at the anchor
// (the position relative to the area). The box is a quarter of the area's width and a
// third of its height (at least 200 each) plus its 4 px border, moved so that it lies
// wholly inside the area; an area smaller than the box puts it at the top-left corner.
struct OptionsMenuGeometry
{
    static constexpr double borderWidth = 4.0;
    static constexpr double cardMargin = 2.0;
    static constexpr double titlePadding = 8.0;
    static constexpr double entryHeight = 56.0;
    static constexpr double entryPadding = 16.0;

    QSizeF menuSize; // menuWidth x menuHeight
    QRectF box; // in the area, border included
    double titleFontSize; // pixels
    double entryFontSize; // pixels
    QRectF card; // the rest, in the box
    QRectF title; // in the box
    QRectF divider; // in the box, the line across its middle
    // The first entry's row; the others follow below it.
    QRectF entry(int index) const;
};
OptionsMenuGeometry optionsMenuGeometry(QSizeF area, QPointF anchor);

// The menu box. It holds the screen saver back from its first moment to its last, and
// its border's dashes run round once every 4 s.
class OptionsMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int borderPeriodMs = 4000;

    // bounds: the area the menu lies in (window coordinates), none for the whole window.
    OptionsMenu(QPointF position, std::optional<QRectF> bounds, std::function<void()> onClose,
        QWidget *parent = nullptr);
    ~OptionsMenu() override;

    QPointF position() const { return m_position; }
    std::optional<QRectF> bounds() const { return m_bounds; }
    const OptionsMenuGeometry &layoutGeometry() const { return m_geometry; }
    QStringList entryLabels() const;
    QPushButton *entry(const QString &label) const;
    FocusAnimation *animation() const { return m_animation; }
    double titleFontPixels() const;
    double entryFontPixels() const;

    // The entries' actions.
    void toggleFullscreenEntry();
    void exitEntry();

    // Removes the menu's layer from the screen (when it is still there) and tells its
    // close callback; once.
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addEntry(const QString &label, void (OptionsMenu::*action)());

    QPointF m_position;
    std::optional<QRectF> m_bounds;
    std::function<void()> m_onClose;
    OptionsMenuGeometry m_geometry;
    FocusAnimation *m_animation = nullptr;
    QList<QPushButton *> m_entries;
    double m_dpi = 96.0;
    bool m_closed = false;
};

// The layer of the menu that is open (over the whole page, letting input through outside
// the box), or null when no menu is open.
QWidget *openOptionsMenuEntry();
OptionsMenu *openOptionsMenu();
// True only while showOptionsMenu removes the previous menu.
bool optionsMenuClosing();

// Opens a new menu at the position (in the context's coordinates; the context is the
// home page, which covers the window), replacing an open one. The menu lies in
// primaryArea; before the area is known, in the whole context. A tap beside the box
// closes it and still reaches what lies beneath.
void showOptionsMenu(QWidget *context, QPointF position);
void closeOptionsMenu(OptionsMenu *menu);
