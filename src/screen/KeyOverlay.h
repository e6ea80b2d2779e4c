#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

// The recent-key overlay ([Controls] ShowKeys): in the top-left corner of the skin's
// screen parts, a dark box listing the keys pressed in the last three seconds with the
// action each ran, one chip a key ("KEY_ENTER (BTN_SELECT)"). While ShowKeys is on it looks
// at the recent-key log ten times a second, whether or not it shows anything, and repaints
// when the list changed. It takes no pointer input.
class KeyOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int refreshMs = 100;
    static constexpr int inset = 20; // from the parts' left and top edges
    static constexpr int padding = 10; // inside the box
    static constexpr int radius = 8;
    static constexpr int chipGap = 4; // above and below each chip

    explicit KeyOverlay(QWidget *parent = nullptr);

    // The chips' texts as last read from the log (empty while showKeys is off).
    QStringList chips() const { return m_chips; }
    // The box in the overlay's coordinates; empty when nothing shows.
    QRect boxRect() const;
    // Reads the log now (the timer does this every refreshMs).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize chipSize(const QString &text) const;

    QTimer m_timer;
    QStringList m_chips;
};
