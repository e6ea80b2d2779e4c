#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

// "Are you sure you want to exit?": the one question before the jukebox ends, drawn in the
// jukebox's own look (a dark glass panel with a neon edge, two large keys a finger can
// hit) in the middle of the primary monitor, not as a desktop dialog. Exit starts the
// orderly shutdown; Cancel closes the question, and so do Escape and a press anywhere on
// the window beside the box, which reaches nothing else. While it is up the window takes
// no other input. Keys: Tab and the arrows move between the two keys, Enter and Space
// press the one marked, which is Cancel at first.

// Where the question's parts lie in an area of the size given (the primary monitor's):
// a box of 42 % of the width and 38 % of the height (at least 560 x 340) in the middle,
// the title, the question and the two keys side by side along its bottom.
struct ExitQuestionGeometry
{
    QRectF box;
    QRectF title;
    QRectF text;
    QRectF cancel;
    QRectF exit;
    double titlePixels = 0.0;
    double textPixels = 0.0;
    double keyPixels = 0.0;
};
ExitQuestionGeometry exitQuestionGeometry(QSizeF area);

class ExitQuestion : public QWidget
{
    Q_OBJECT
public:
    // Covers the window; the box lies in primaryArea (the whole window before it is known).
    explicit ExitQuestion(QWidget *window);
    ~ExitQuestion() override;

    static QString title() { return QStringLiteral("Confirm Exit"); }
    static QString text() { return QStringLiteral("Are you sure you want to exit?"); }
    QList<QAbstractButton *> buttons() const { return { m_cancel, m_exit }; }
    QAbstractButton *button(const QString &label) const;
    // The key Enter and Space press.
    QAbstractButton *markedButton() const { return m_marked; }
    // The box in the window's coordinates.
    QRectF box() const { return m_geometry.box.translated(m_area.topLeft()); }

    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    // Closes the question once; false when it was closed already.
    bool finish();
    void mark(QAbstractButton *button);
    bool handleKey(int key);

    QRectF m_area;
    ExitQuestionGeometry m_geometry;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_exit = nullptr;
    QAbstractButton *m_marked = nullptr;
    bool m_closing = false;
};

// Opens the question over the parent's window, or raises the one that is open.
ExitQuestion *showExitConfirmation(QWidget *parent);
// The open question, or null.
ExitQuestion *openExitQuestion();
