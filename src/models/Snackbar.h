#pragma once

#include <deque>
#include <optional>

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

#include "core/Observable.h"

// One on-screen notification.
struct SnackbarRequest {
    QColor background;
    QChar icon;                 // a Material Icons glyph
    QString iconImage;          // a picture file shown instead of the glyph, when set
    QString title;
    QString line2;
    QString line3;
    QColor titleColor = QColor(0x9E, 0x9E, 0x9E);
    QColor line2Color = QColor(0x9E, 0x9E, 0x9E);
    QColor line3Color = QColor(0x9E, 0x9E, 0x9E);
    int titleFontSize = 18;
    int line2FontSize = 14;
    int line3FontSize = 12;
    int slideInMs = 900;
    int holdMs = 2000;
    int slideOutMs = 600;
    int iconSize = 48;
    std::optional<QRectF> bounds;  // secondaryArea when absent

    bool sameTextAs(const SnackbarRequest &other) const
    {
        return title == other.title && line2 == other.line2 && line3 == other.line3;
    }
};

// The one queue of notifications: shows one at a time, 50 ms apart, and drops one whose
// texts equal the one on screen.
class SnackbarQueue : public QObject
{
    Q_OBJECT
public:
    SnackbarQueue();

    void show(SnackbarRequest request);
    const std::optional<SnackbarRequest> &current() const { return m_current; }
    int waiting() const { return static_cast<int>(m_waiting.size()); }
    void clear();

Q_SIGNALS:
    void currentChanged();

private:
    void showNext();

    std::deque<SnackbarRequest> m_waiting;
    std::optional<SnackbarRequest> m_current;
    QTimer m_timer;
    bool m_gap = false;
};

SnackbarQueue &snackbarQueue();

// Notifications are skipped until a skin has been loaded, and always while [Display]
// NotificationsEnabled (notificationsEnabled, core/Settings.h) is off.
extern Observable<bool> snackbarsSuppressed;

extern const QColor snackbarInfoColor;
extern const QColor snackbarErrorColor;

void showSnackbar(SnackbarRequest request);
