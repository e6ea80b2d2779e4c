#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "savers/BusyIndicator.h"
#include "savers/Saver.h"

// The .jpg and .png pictures of one folder ([ScreenSaver] SlideShowPath), one at a time,
// changing every SlideShowInterval seconds in name order or, with SlideShowRandom, in a
// random order that never shows the same picture twice in a row. Each change is a 1 s
// cross-fade in which the incoming slide lies over a blur of what is behind it; the
// picture's file name is the caption, whose colour changes four times a second.
class SlideshowSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int captionColorMs = 250;
    static constexpr int fadeMs = 1000;
    // The shortest interval between changes: a picture stands twice as long as it fades in.
    // Shorter ones (and a missing or unreadable setting) take it; otherwise the slides would
    // change mid-fade, always fading.
    static constexpr int minIntervalSeconds = 3;
    static constexpr qreal blurSigma = 10;
    // A picture whose decoded size would exceed this is not decoded at all.
    static constexpr qint64 maxPictureBytes = 256LL * 1024 * 1024;

    struct FolderScan
    {
        bool exists = false;
        QStringList files;
        QString error;
    };
    // What the worker hands back for one slide: the picture at the size it is shown, its
    // place in the slide box, and the blur of the outgoing slide (on black) that shows
    // through the incoming one's transparent parts during the fade.
    struct DecodedSlide
    {
        QImage picture;
        QRect rect;
        QString failure;
        QImage blurBehind;
        QPoint blurOffset;
    };

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void paint(QPainter &painter, QSizeF size) override;
    // Black beneath its slides, its spinner and its message.
    bool paintsOpaquely() const override { return true; }

    void showNextSlide();
    // The interval between changes, at least minIntervalSeconds.
    int intervalMs() const;
    // The part of a path after its last "/".
    static QString captionFor(const QString &path);
    // Both run on a worker thread and touch nothing shared.
    static FolderScan scanFolder(const QString &path);
    static DecodedSlide decodeSlide(
        const QString &path, QSize box, const QImage &outgoing, QRect outgoingRect);

    std::optional<QStringList> imageFiles;
    bool loading = true;
    int slideIndex = 0;
    int previousSlideIndex = -1;
    QString caption;
    QColor captionColor = Qt::black;

    // The slide shown: a null picture is the black box.
    const QImage &picture() const { return m_picture; }
    QRect pictureRect() const { return m_pictureRect; }
    bool isLoadingSlide() const { return m_pendingLoad != 0; }
    bool isFading() const { return m_fadeTimer != 0; }
    int shownSlideIndex() const { return m_shownIndex; }

private:
    QCoro::Task<> scanSlideshowFolder(QString path);
    QCoro::Task<> loadSlide(int index, QString path, int generation);
    void applySlide(int index, const QString &path, DecodedSlide slide);
    void finishScan();
    void randomCaptionColor();
    void paintSlides(QPainter &painter, QSizeF size);

    QString m_path;
    int m_intervalSeconds = 10;
    bool m_random = false;

    QImage m_picture;
    QRect m_pictureRect;
    // The index of the slide on screen; the black box at the start counts as slide 0.
    int m_shownIndex = 0;
    int m_loadGeneration = 0;
    int m_pendingLoad = 0;

    // The fade: the outgoing picture, the blur behind the incoming one, the time so far.
    QImage m_outgoing;
    QRect m_outgoingRect;
    QImage m_blurBehind;
    QPoint m_blurOffset;
    int m_fadeElapsedMs = 0;
    QImage m_incomingLayer; // the incoming slide over its blur, made anew each fade frame
    SaverTimers::TimerId m_fadeTimer = 0;

    SaverTimers::TimerId m_spinnerTimer = 0;
    BusyIndicator m_spinner;
};
