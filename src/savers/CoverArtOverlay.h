#pragma once

#include <memory>

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "savers/SaverTimers.h"

// The box cover pictures are fitted into: three quarters of the whole application window
// (not of the saver area), measured by each overlay after its first frame.
extern double coverArtBoxWidth;
extern double coverArtBoxHeight;

// The now-playing cover art over a running saver, at an opacity from [Settings]
// ArtworkTransparency (A, on a 0 to 255 scale). Every 1.5 s it looks at the now-playing
// cover path; a new cover fades in over one second on an ease-in-out curve (the new one
// rises from A/510 to A/255 while the old one below it rises from 0 to A/510, or, while a
// video plays, the new one dips to nothing), then settles back over another second to
// rest at A/510.
class CoverArtOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pollIntervalMs = 1500;
    static constexpr int fadeMs = 1000;
    static constexpr int frameMs = 16;
    // No cover picture may make the decoder allocate more than this.
    static constexpr int allocationLimitMb = 128;

    struct Opacities
    {
        double lower = 0;
        double upper = 0;
    };
    // The two layers' opacities at the eased fade value t (0 to 1), before clamping.
    static Opacities fadeOpacities(double transparency, double t, bool videoAtChange);
    // The ease-in-out curve (control points (0.42, 0) and (0.58, 1)) at t.
    static double easeInOut(double t);

    struct DecodedCover
    {
        QImage picture;
        QString failure;
    };
    // Runs on a worker: the picture fitted whole into the box (aspect kept), decoded at
    // that size.
    static DecodedCover decodeCover(const QString &path, QSize box);

    explicit CoverArtOverlay(QWidget *parent = nullptr, SaverTimers *timers = nullptr);
    ~CoverArtOverlay() override;

    // One look at the now-playing cover; runs by itself every pollIntervalMs.
    void pollCoverArt();
    // Makes the picture the newest cover and starts its fade.
    void takeUpCoverArt(QString path, QImage picture);

    double fadeValue() const { return m_value; } // the controller, 0 to 1, not eased
    bool fading() const { return m_fading; }
    bool fadeRunning() const { return m_tick != 0; }
    bool videoAtChange() const { return m_videoAtChange; }
    QString shownPath() const { return m_shownPath; }
    QString pendingPath() const { return m_pendingPath; }
    const QImage &lowerImage() const { return m_lower; }
    const QImage &upperImage() const { return m_upper; }
    Opacities currentOpacities() const;
    int pollsInFlight() const { return m_pollsInFlight; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> runPoll();
    void measureCoverArtBox();
    void runFade(bool forward);
    void tickFade();
    void finishCoverArtFade();

    std::unique_ptr<SaverTimers> m_ownTimers;
    SaverTimers &m_timers;
    SaverTimers::TimerId m_pollTimer = 0;
    SaverTimers::TimerId m_tick = 0;
    // The fade controller: its value, where a run started and which way it goes.
    double m_value = 0;
    double m_runFrom = 0;
    long long m_runStart = 0;
    bool m_forward = true;

    // The picture at rest taken at its opacity, for the picture and the opacity given.
    const QImage &restPicture(const QImage &picture, double opacity);
    // Where a picture lies: centred in the overlay.
    QRect pictureRect(const QImage &picture) const;
    // The overlay takes part in a repaint only where its pictures lie (see the definition).
    void maskToPictures();

    QImage m_lower;
    QImage m_upper;
    QImage m_rest;
    qint64 m_restKey = 0;
    double m_restOpacity = -1;
    bool m_fading = false;
    bool m_videoAtChange = false;
    QString m_pendingPath;
    QString m_shownPath;
    bool m_disposed = false;
    int m_pollsInFlight = 0;
};
