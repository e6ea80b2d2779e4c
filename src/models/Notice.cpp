/*
 * Fills in a notification request step by step. The setters write into the one request the builder
 * holds and return the builder, so calls can be chained in any order; a later call for the same
 * field wins.
 */
#include "models/Notice.h"

NoticeBuilder::NoticeBuilder(const QColor &background, QChar icon, const QString &title)
{
    m_request.backgroundColor = background;
    m_request.icon = icon;
    m_request.title = title;
}

NoticeBuilder &NoticeBuilder::titleLook(const QColor &color, double fontSize)
{
    m_request.titleColor = color;
    m_request.titleFontSize = fontSize;
    return *this;
}

NoticeBuilder &NoticeBuilder::line2(const QString &text, const QColor &color, double fontSize)
{
    m_request.line2Color = color;
    m_request.line2FontSize = fontSize;
    // The overload with only the text stores it and returns this builder, so the text is written
    // in one place.
    return line2(text);
}

NoticeBuilder &NoticeBuilder::line3(const QString &text, const QColor &color, double fontSize)
{
    m_request.line3Color = color;
    m_request.line3FontSize = fontSize;
    return line3(text);
}

NoticeBuilder &NoticeBuilder::picture(const QString &file, double boxSize)
{
    m_request.iconImage = file;
    m_request.iconBoxSize = boxSize;
    return *this;
}

NoticeBuilder &NoticeBuilder::slides(int slideInMs, int holdMs, int slideOutMs)
{
    m_request.slideInMs = slideInMs;
    m_request.holdMs = holdMs;
    m_request.slideOutMs = slideOutMs;
    return *this;
}

NoticeBuilder &NoticeBuilder::within(const QRectF &bounds)
{
    m_request.bounds = bounds;
    return *this;
}

// Returns a temporary: a chain on it must become a request, or a copied builder, before the full
// expression ends.
NoticeBuilder infoNotice(QChar icon, const QString &title)
{
    return NoticeBuilder(snackbarInfoColor, icon, title);
}

NoticeBuilder errorNotice(QChar icon, const QString &title)
{
    return NoticeBuilder(snackbarErrorColor, icon, title);
}
