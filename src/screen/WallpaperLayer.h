#pragma once

#include <functional>
#include <vector>

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Subscription.h"
#include "screen/OpacityFade.h"

class MediaPlayer;
class VideoFrameSource;
class WallpaperController;

// The wallpaper under the jukebox screen: the skin's background file, a still image or a
// silent looping video, stretched over the wallpaper controller's rectangle and tinted
// with its colour, fading to its opacity over 1.2 s. It follows the controller's file
// name, active flag, opacity, colour and rectangle, and shows nothing while it is not
// active, has no file name or the file does not exist. A new picture replaces the old one
// once it is decoded, so a change of skin never shows black between the two. Videos play
// on the wallpaper player; the same path is not opened again while it plays.
class WallpaperLayer : public QWidget
{
    Q_OBJECT
public:
    enum class Shows { nothing, image, video };
    static constexpr int fadeMs = 1200;

    // The player defaults to wallpaperPlayer, taken when a video is first shown.
    explicit WallpaperLayer(
        WallpaperController &controller, MediaPlayer *player = nullptr, QWidget *parent = nullptr);
    ~WallpaperLayer() override;

    // By default the layer lies at the controller's rectangle in a parent that covers the
    // window; placed at origin, its parent (already lying at the rectangle) gives it its
    // geometry and the layer fills what it is given.
    void setPlacedAtOrigin(bool atOrigin);
    // Builds again at the current size: a parent that places the layer calls it after
    // giving it a new geometry (a hidden widget hears of its new size only when shown).
    void refresh() { rebuild(); }

    // The wallpaper's clean-up: stops following the controller and disposes the
    // wallpaper player (when it is the one in use).
    void release();

    Shows shows() const { return m_shows; }
    // Whether the file's picture is ready to paint (the scaled image, or a video frame).
    bool hasPicture() const;
    // Whether the picture of the file is still being decoded.
    bool loading() const { return m_shows == Shows::image && m_loadPending; }
    double paintedOpacity() const { return m_fade.value(); }
    QString openedVideoPath() const { return m_openedPath; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct LoadedImage
    {
        QImage original;
        QImage scaled;
    };

    void rebuild();
    void fadeTo(double opacity, bool animated);
    void showImage(const QString &path);
    void showVideo(const QString &path);
    void openWallpaperVideo(const QString &path);
    void stopVideo();
    MediaPlayer *player();
    QSize pixelSize() const;

    WallpaperController &m_controller;
    QPointer<MediaPlayer> m_player;
    bool m_usesGlobalPlayer;
    QPointer<VideoFrameSource> m_frames;
    Subscriptions m_listeners;
    bool m_atOrigin = false;
    bool m_released = false;
    Shows m_shows = Shows::nothing;

    QString m_imagePath;
    QImage m_original; // the decoded file, kept for new sizes
    QImage m_scaled; // the picture at the layer's size, until a new file's replaces it
    QString m_scaledPath; // the file m_scaled shows
    QFutureWatcher<LoadedImage> m_loading;
    bool m_loadPending = false;
    QSize m_loadTarget; // the size the pending load scales to

    QString m_openedPath; // the video the player plays
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_errorConnection;

    OpacityFade m_fade;
};

// Waits until no wallpaper layer is still decoding its file's picture, at most limitMs: a
// skin change lays out the new skin's parts once its wallpaper can be painted with them.
QCoro::Task<> wallpapersDecoded(int limitMs);
