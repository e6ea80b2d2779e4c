#pragma once

#include <QChar>
#include <QColor>
#include <QRectF>
#include <QString>

#include "models/Snackbar.h"

// Builds a notification request: a box of the given colour with its glyph and title, and
// then, as a notice needs them, its other lines, the title's look, the slide times and the
// bounds. What is not set keeps the request's default. Converts to the request, so a chain
// can be handed to showSnackbar as it stands.
class NoticeBuilder
{
public:
    NoticeBuilder(const QColor &background, QChar icon, const QString &title);

    NoticeBuilder &titleLook(const QColor &color, double fontSize);
    NoticeBuilder &line2(const QString &text)
    {
        m_request.line2 = text;
        return *this;
    }
    NoticeBuilder &line2(const QString &text, const QColor &color, double fontSize);
    NoticeBuilder &line3(const QString &text)
    {
        m_request.line3 = text;
        return *this;
    }
    NoticeBuilder &line3(const QString &text, const QColor &color, double fontSize);
    // A picture shown instead of the glyph when it can be read, in a box of the size.
    NoticeBuilder &picture(const QString &file, double boxSize);
    NoticeBuilder &slides(int slideInMs, int holdMs, int slideOutMs);
    NoticeBuilder &within(const QRectF &bounds);

    const SnackbarRequest &request() const { return m_request; }
    operator SnackbarRequest() const { return m_request; }

private:
    SnackbarRequest m_request;
};

// A notice on the information colour.
NoticeBuilder infoNotice(QChar icon, const QString &title);
// A notice on the error colour.
NoticeBuilder errorNotice(QChar icon, const QString &title);
