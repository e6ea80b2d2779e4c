/*
 * Draws a card of one or two titles, an artist and selection codes, and reports taps on it.
 * Changed texts run through the listeners into fitsChanged and markDirty; the next paintEvent
 * calls render, which turns the shown texts into a CardContent and uses it as the key to a
 * finished picture. A picture is a copy of the static layer with the texts drawn on top, and
 * preparePicture can draw one ahead so that render only swaps it in. The subclasses supply the
 * boxes, and the two-title card also shares its text sizes through groups in CardResources.
 */
#include "screen/TitleCard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontMetricsF>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "core/ImageBlur.h"
#include "models/TitlePages.h"
#include "screen/PaintByRects.h"
#include "screen/PictureBound.h"
#include "screen/TapGesture.h"

std::function<void(TitleCard *card, int side)> titleCardTapped;

namespace {

const QColor shadowGrey(64, 64, 64);
// The codes' shadow: blur radius 4.5.
constexpr double shadowSigma = blurRadiusToSigma(4.5);
// Room on each side of the code for the blur to spread into; CodeImage carries it back as a
// negative offset.
constexpr int shadowPadding = 10;

// The alpha of the image blurred, as a grey shadow.
QImage blurredShadow(QImage mask)
{
    blurImage(mask, shadowSigma);
    for (int y = 0; y < mask.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(mask.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int a = qAlpha(line[x]);
            // The format is premultiplied, so the grey is scaled by the alpha: at 128 each channel
            // becomes 64 * 128 / 255 = 32.
            line[x] = qRgba(shadowGrey.red() * a / 255, shadowGrey.green() * a / 255,
                shadowGrey.blue() * a / 255, a);
        }
    }
    return mask;
}

} // namespace

const QPixmap &CardResources::background(const QString &file, const QSize &size)
{
    // m_sourceRead tells a first call with an empty name from a later one, and keeps a file that
    // could not be read from being tried on every paint.
    if (file != m_sourceFile || !m_sourceRead) {
        m_sourceFile = file;
        m_sourceRead = true;
        m_sourceImage = QImage();
        m_background = QPixmap();
        m_backgroundSize = QSize();
        if (!file.isEmpty()) {
            QImageReader reader(file);
            m_sourceImage = reader.read();
        }
    }
    if (m_sourceImage.isNull() || size.isEmpty()) {
        static const QPixmap none;
        return none;
    }
    // Only the last size is kept, scaled from the decoded source and not from an earlier scaling.
    // The returned reference shows a new picture after a call with another file or size.
    if (size != m_backgroundSize) {
        m_backgroundSize = size;
        m_background = QPixmap::fromImage(
            m_sourceImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return m_background;
}

const CardResources::CodeImage &CardResources::codeImage(
    const QString &code, const QString &family, int pixelSize, const QColor &colour)
{
    // The separator keeps the parts apart, so that different codes, families and sizes cannot run
    // together into one key.
    const QString key = code + QChar(0x1F) + family + QChar(0x1F) + QString::number(pixelSize)
        + QChar(0x1F) + QString::number(colour.rgba(), 16);
    auto found = m_codes.find(key);
    if (found != m_codes.end()) {
        return found.value();
    }
    const QFont font = fitFont(family, pixelSize);
    const QFontMetricsF metrics(font);
    // A text 30.2 wide gets 32 pixels: rounded up to 31, plus one to spare.
    const QSize textSize(
        int(std::ceil(metrics.horizontalAdvance(code))) + 1, int(std::ceil(metrics.height())));
    const QSize full = textSize + QSize(2 * shadowPadding, 2 * shadowPadding);

    QImage mask(full, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // Only the alpha of this drawing is used, so black will do for the pen. The block ends the
        // painter before the image is handed on.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(shadowPadding, shadowPadding, textSize.width(), textSize.height()),
            Qt::AlignLeft | Qt::AlignVCenter, code);
    }
    QImage image = blurredShadow(std::move(mask));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(shadowPadding, shadowPadding, textSize.width(), textSize.height()),
            Qt::AlignLeft | Qt::AlignVCenter, code);
    }
    // The whole cache is dropped once it holds more than 512 pictures. References from earlier
    // calls end here, so a caller must use its picture before asking for the next.
    if (m_codes.size() > 512) {
        m_codes.clear();
    }
    return m_codes.insert(key, CodeImage { image, QPointF(-shadowPadding, -shadowPadding) })
        .value();
}

TitleCard::TitleCard(int strip, int sides, std::shared_ptr<const CardLook> look,
    CardResources *resources, QWidget *parent)
    : QWidget(parent)
    , m_strip(strip)
    , m_sides(sides)
    , m_look(std::move(look))
    , m_resources(resources)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_tapGesture = new TapGesture(this);
    connect(m_tapGesture, &TapGesture::tapped, this, &TitleCard::tap);
    // The argument is a side, or 0 for the artist; a changed text can need another size, while a
    // changed colour only needs a repaint.
    const auto changed = [this](int which) {
        fitsChanged(which);
        markDirty();
    };
    for (int side = 1; side <= sides; ++side) {
        // Sides count from 1 and slots from 0: on two-sided cards strip 3 has slots 6 and 7. A
        // slot past the end of a list leaves that side without a title, colour or code.
        const int slot = strip * sides + side - 1;
        if (slot < int(titleSlotTexts.size())) {
            m_titles[side - 1] = titleSlotTexts[size_t(slot)];
            m_listeners.follow(*m_titles[side - 1], [changed, side] { changed(side); });
        }
        if (slot < int(titleSlotColours.size())) {
            m_colours[side - 1] = titleSlotColours[size_t(slot)];
            m_listeners.follow(*m_colours[side - 1], [this] { markDirty(); });
        }
        if (slot < slotCodes.size()) {
            m_codes[side - 1] = slotCodes.at(slot);
        }
    }
    if (strip < int(stripArtistTexts.size())) {
        m_artist = stripArtistTexts[size_t(strip)];
        m_listeners.follow(*m_artist, [changed] { changed(0); });
    }
}

TitleCard::~TitleCard() = default;

void TitleCard::setFocused(bool sideA, bool sideB)
{
    m_focusedA = sideA;
    m_focusedB = m_sides == 2 && sideB;
}

bool TitleCard::selecting(int side) const
{
    return side >= 1 && side <= m_sides && m_selecting[side - 1];
}

void TitleCard::setSelecting(int side, bool selecting)
{
    if (side < 1 || side > m_sides) {
        return;
    }
    // The state changes at once and only the colour fades, so selecting() is ahead of what is
    // seen.
    m_selecting[side - 1] = selecting;
    animateHighlight(side, selecting ? selectingColour : QColor(Qt::transparent));
}

QColor TitleCard::highlight(int side) const
{
    return side >= 1 && side <= m_sides ? m_highlight[side - 1] : QColor(Qt::transparent);
}

QString TitleCard::titleText(int side) const
{
    const auto &title = side >= 1 && side <= m_sides ? m_titles[side - 1] : nullptr;
    return title ? title->value() : QString();
}

QString TitleCard::artistText() const { return m_artist ? m_artist->value() : QString(); }

void TitleCard::animateHighlight(int side, const QColor &target)
{
    // A reference into the array, so the animation made on first use is kept and used again for
    // this side.
    QVariantAnimation *&animation = m_highlightAnimation[side - 1];
    if (!animation) {
        animation = new QVariantAnimation(this);
        animation->setDuration(highlightMs);
        connect(
            animation, &QVariantAnimation::valueChanged, this, [this, side](const QVariant &value) {
                m_highlight[side - 1] = value.value<QColor>();
                markDirty();
            });
    }
    animation->stop();
    // Transparent has no hue of its own: fade through the other colour's hue, never grey.
    QColor from = m_highlight[side - 1];
    // Qt's transparent is black with alpha 0. A fade in to a red starts from that red at alpha 0,
    // and a fade out ends there; a fade reversed midway goes on from the colour it has reached.
    QColor to = target;
    if (from.alpha() == 0) {
        from = QColor(to.red(), to.green(), to.blue(), 0);
    }
    if (to.alpha() == 0) {
        to = QColor(from.red(), from.green(), from.blue(), 0);
    }
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

namespace {

// The space before and after a selection code, in proportion to its size: room for the
// code's shadow too.
double codeGap(int pixelSize) { return std::round(0.35 * pixelSize); }

} // namespace

TitleCard::CodeColumn TitleCard::codeColumn(int side) const
{
    const QString &code = m_codes[side - 1];
    if (!m_look->showCodes || code.isEmpty()) {
        return {};
    }
    const QSizeF box = codeBox(side).size();
    std::optional<MeasuredCodeColumn> &measured = m_codeColumns[side - 1];
    // Measured again only when the box changes size, as code and style are taken as fixed.
    if (!measured || measured->box != box) {
        const FittedText fitted = fitText(code, m_look->codeStyle, box);
        const double width = QFontMetricsF(fitFont(m_look->codeStyle.family, fitted.pixelSize))
                                 .horizontalAdvance(code);
        const double gap = codeGap(fitted.pixelSize);
        // At 20 pixels the gap is 7; a code 30.2 wide then takes 7 + 31 + 7 = 45.
        measured = MeasuredCodeColumn { box, CodeColumn { gap + std::ceil(width) + gap, gap } };
    }
    return measured->column;
}

QRectF TitleCard::titleTextBox(int side) const
{
    QRectF box = titleBox(side);
    const CodeColumn code = codeColumn(side);
    if (code.width > 0.0) {
        // A box from 0 to 300 with a column of 45 and a gap of 7 leaves 45 to 296.5 for the title.
        // The limits keep the box from turning inside out: a column wider than the box leaves an
        // empty one, and contentFor then drops the title.
        box.setLeft(std::min(box.left() + code.width, box.right()));
        // Half that gap on the right, so the title keeps off the strip's edge too.
        box.setRight(std::max(box.right() - code.gap / 2.0, box.left()));
    }
    return box;
}

int TitleCard::titleFitSize(int side, const QString &text) const
{
    if (text.trimmed().isEmpty()) {
        return 0;
    }
    return fitText(text, m_look->titleStyle, titleTextBox(side).size()).pixelSize;
}

int TitleCard::artistFitSize(const QString &text) const
{
    if (text.trimmed().isEmpty()) {
        return 0;
    }
    return fitText(text, m_look->artistStyle, artistBox().size()).pixelSize;
}

CardContent TitleCard::contentFor(const CardTexts &texts, SharedTextSizes shared) const
{
    // The result is compared as a whole to find a picture, so whatever alters the drawing has to
    // be in it.
    CardContent content;
    content.cardSize = size();
    content.pictureSize = layerSize();
    // A text that draws nothing leaves no size or colour in the picture.
    const auto drawn = [](const QString &text, const QRectF &box) {
        return !text.trimmed().isEmpty() && box.width() > 0 && box.height() > 0;
    };
    if (drawn(texts.artist, artistBox())) {
        content.artist = texts.artist;
        content.artistSize = shared.artist > 0
            ? shared.artist
            : fitText(texts.artist, m_look->artistStyle, artistBox().size()).pixelSize;
    }
    for (int side = 1; side <= m_sides; ++side) {
        const QString &title = texts.titles[side - 1];
        const QRectF box = titleTextBox(side);
        if (!drawn(title, box)) {
            continue;
        }
        content.titles[side - 1] = title;
        content.titleSizes[side - 1] = shared.title > 0
            ? shared.title
            : fitText(title, m_look->titleStyle, box.size()).pixelSize;
        const QColor &colour = texts.colours[side - 1];
        content.colours[side - 1] = colour.isValid() ? colour : m_look->titleColour;
    }
    return content;
}

CardTexts TitleCard::shownTexts() const
{
    CardTexts texts;
    texts.artist = artistText();
    for (int side = 1; side <= m_sides; ++side) {
        texts.titles[side - 1] = titleText(side);
        if (m_colours[side - 1]) {
            texts.colours[side - 1] = m_colours[side - 1]->value();
        }
    }
    return texts;
}

void TitleCard::markDirty()
{
    // One pending repaint is enough, however often the texts change before it.
    if (m_dirty && m_updatePending) {
        // Left early only when both hold: resizeEvent sets m_dirty without asking for a repaint,
        // and then update() must still be called.
        return;
    }
    m_dirty = true;
    m_updatePending = true;
    update();
}

void TitleCard::resizeEvent(QResizeEvent *)
{
    // A negative value means every text, since all boxes have changed.
    fitsChanged(-1);
    m_dirty = true;
}

void TitleCard::drawText(QPainter &painter, const QString &text, const FitTextStyle &style,
    const QRectF &box, int pixelSize, const QColor &colour) const
{
    if (text.trimmed().isEmpty() || box.width() <= 0 || box.height() <= 0) {
        return;
    }
    // Laid out at the given size, not fitted again: a shared size can be smaller than this text's
    // own fit.
    const FittedText laid = layoutTextAt(text, style, box.size(), pixelSize);
    painter.setFont(fitFont(style.family, pixelSize));
    painter.setPen(colour);
    // Centres the block of lines: two lines of 20 in a box 60 high start 10 below its top.
    double y = box.top() + (box.height() - laid.lines.size() * laid.lineHeight) / 2.0;
    for (const QString &line : laid.lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), laid.lineHeight),
            Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += laid.lineHeight;
    }
}

void TitleCard::drawCode(QPainter &painter, int side) const
{
    const QString &code = m_codes[side - 1];
    if (code.isEmpty()) {
        return;
    }
    const QRectF box = codeBox(side);
    const FittedText fitted = fitText(code, m_look->codeStyle, box.size());
    const CardResources::CodeImage &image = m_resources->codeImage(
        code, m_look->codeStyle.family, fitted.pixelSize, m_look->codeColour);
    const QRectF text = titleBox(side);
    // The size comes from the code's box but the height on the card from the title's: in a title
    // box 50 high a line of 20 starts 15 below the top, level with the title's middle.
    const double top = text.top() + (text.height() - fitted.lineHeight) / 2.0;
    painter.drawImage(
        QPointF(box.left() + codeGap(fitted.pixelSize), top) + image.offset, image.image);
}

void TitleCard::drawStatic(QPainter &painter, bool withHighlights) const
{
    const QPixmap &background = m_resources->background(m_look->stripImage, layerSize());
    if (!background.isNull()) {
        painter.drawPixmap(0, 0, background);
    }
    // Highlights go between background and codes, so a code stays readable on them. The cached
    // layer leaves them out, as they change with each step of a fade.
    for (int side = 1; withHighlights && side <= m_sides; ++side) {
        if (m_highlight[side - 1].alpha() > 0) {
            painter.fillRect(titleArea(side), m_highlight[side - 1]);
        }
    }
    for (int side = 1; m_look->showCodes && side <= m_sides; ++side) {
        drawCode(painter, side);
    }
}

// Each direction is limited by itself, 5000 by 300 under a limit of 4000 by 4000 being 4000 by
// 300. The boxes still come from the full card, so texts keep their places.
QSize TitleCard::layerSize() const { return size().boundedTo(largestPictureSize(this)); }

const QImage &TitleCard::staticLayer()
{
    // What never changes with the page (the strip and the codes) is drawn once; a picture
    // starts as a copy of it, into the buffer it already has.
    const QSize layer = layerSize();
    // Size is the only thing checked, so the look and the codes have to stay the same while the
    // card lives.
    if (m_static.size() != layer) {
        m_static = QImage(layer, QImage::Format_ARGB32_Premultiplied);
        m_static.fill(Qt::transparent);
        QPainter painter(&m_static);
        painter.setRenderHint(QPainter::Antialiasing);
        drawStatic(painter, false);
    }
    return m_static;
}

void TitleCard::drawTexts(QPainter &painter, const CardContent &content) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (content.artistSize > 0) {
        drawText(painter, content.artist, m_look->artistStyle, artistBox(), content.artistSize,
            m_look->artistColour);
    }
    for (int side = 1; side <= m_sides; ++side) {
        if (content.titleSizes[side - 1] > 0) {
            drawText(painter, content.titles[side - 1], m_look->titleStyle, titleTextBox(side),
                content.titleSizes[side - 1], content.colours[side - 1]);
        }
    }
}

void TitleCard::drawPicture(QImage &image, const CardContent &content)
{
    const QImage &base = staticLayer();
    // Equal size and format mean equal bytes per line, which the plain copy below relies on. It
    // overwrites every old pixel, so a reused buffer needs no clearing.
    if (image.size() != base.size() || image.format() != base.format()) {
        image = QImage(base.size(), base.format());
    }
    std::memcpy(image.bits(), base.constBits(), size_t(base.sizeInBytes()));
    QPainter painter(&image);
    drawTexts(painter, content);
}

bool TitleCard::holdsPicture(const CardContent &content) const
{
    return m_layerContent == content
        || std::any_of(m_pictures.begin(), m_pictures.end(),
            [&](const Picture &picture) { return picture.content == content; });
}

void TitleCard::preparePicture(const CardContent &content, const std::vector<CardContent> &keep)
{
    if (content.pictureSize.isEmpty() || holdsPicture(content)) {
        return;
    }
    const auto kept = [&](const Picture &picture) {
        return picture.content
            && std::find(keep.begin(), keep.end(), *picture.content) != keep.end();
    };
    // Takes over the first buffer whose content is not wanted, and adds one only if all are.
    auto free = std::find_if_not(m_pictures.begin(), m_pictures.end(), kept);
    if (free == m_pictures.end()) {
        free = m_pictures.insert(m_pictures.end(), Picture {});
    }
    // Emptied first, so that the buffer does not claim content it no longer shows.
    free->content.reset();
    drawPicture(free->image, content);
    free->content = content;
}

void TitleCard::render()
{
    m_dirty = false;
    if (size().isEmpty()) {
        m_layer = QImage();
        m_layerContent.reset();
        return;
    }
    const CardContent content = contentFor(shownTexts(), sharedTextSizes());
    const bool highlighted = m_highlight[0].alpha() > 0 || m_highlight[1].alpha() > 0;
    if (highlighted) {
        const QSize layer = layerSize();
        if (m_layer.size() != layer) {
            m_layer = QImage(layer, QImage::Format_ARGB32_Premultiplied);
        }
        // A highlighted picture matches no content, so after the fade the plain one is drawn or
        // swapped in again.
        m_layerContent.reset();
        m_layer.fill(Qt::transparent);
        QPainter painter(&m_layer);
        painter.setRenderHint(QPainter::Antialiasing);
        drawStatic(painter, true);
        drawTexts(painter, content);
        return;
    }
    if (m_layerContent == content) {
        return;
    }
    const auto ready = std::find_if(m_pictures.begin(), m_pictures.end(),
        [&](const Picture &picture) { return picture.content == content; });
    if (ready != m_pictures.end()) {
        // The picture drawn ahead is shown; the one it replaces is kept in its place.
        std::swap(m_layer, ready->image);
        // Picture and content move together. If the layer had no content, the slot counts as free
        // for preparePicture.
        std::swap(m_layerContent, ready->content);
        ++m_preparedShown;
        return;
    }
    m_layerContent.reset();
    drawPicture(m_layer, content);
    m_layerContent = content;
}

void TitleCard::paintEvent(QPaintEvent *event)
{
    // Cleared before rendering, so a change that comes in meanwhile can ask for the next repaint.
    m_updatePending = false;
    if (m_dirty) {
        render();
    }
    QPainter painter(this);
    if (!m_layer.isNull()) {
        paintByRects(painter, event->region(), [&] { painter.drawImage(QPointF(0, 0), m_layer); });
    }
    // Painted over the finished picture, so the steps of the splash cost no new render.
    if (m_rippleSide != 0) {
        QPainterPath area;
        area.addRect(titleArea(m_rippleSide));
        m_ripple.paint(painter, area, 127);
    }
}

int TitleCard::sideAt(const QPointF &point) const
{
    // On the edge shared by two areas the first side wins.
    for (int side = 1; side <= m_sides; ++side) {
        if (titleArea(side).contains(point)) {
            return side;
        }
    }
    return 0;
}

void TitleCard::mousePressEvent(QMouseEvent *event)
{
    // Only the primary button can tap: the splash shows where it went down.
    const int side = event->button() == Qt::LeftButton ? sideAt(event->position()) : 0;
    if (side == 0) {
        event->ignore();
        return;
    }
    m_rippleSide = side;
    m_ripple.start(event->position());
    event->accept();
}

void TitleCard::tap(QPointF position)
{
    const int side = sideAt(position);
    if (side != 0 && titleCardTapped) {
        titleCardTapped(this, side);
    }
}

SingleTitleCard::SingleTitleCard(
    int strip, std::shared_ptr<const CardLook> look, CardResources *resources, QWidget *parent)
    : TitleCard(strip, 1, std::move(look), resources, parent)
{
}

QRectF SingleTitleCard::titleArea(int) const
{
    const double w = width();
    const double h = height();
    return QRectF(2.0 * look().fx, 0.0, w - 4.0 * look().fx, h - 2.0 * look().fy);
}

QRectF SingleTitleCard::focusArea(int) const { return QRectF(0, 0, width(), height()); }

QRectF SingleTitleCard::titleBox(int side) const
{
    const double h = height();
    const double marginX = std::max(look().titleMarginX, 0.0);
    const double marginY = std::max(look().titleMarginY, 0.0);
    const QRectF area = titleArea(side);
    // With a height of 100, fy 3 and marginY 4 the title area ends at 94 and the box runs from 2
    // to 40, within the upper half.
    return area.adjusted(marginX / 2.0, marginY / 2.0, -marginX / 2.0, -(h / 2.0 + marginY));
}

QRectF SingleTitleCard::artistBox() const
{
    const double w = width();
    const double h = height();
    const double marginX = std::max(look().artistMarginX, 0.0);
    const double marginY = std::max(look().artistMarginY, 0.0);
    return QRectF(marginX, h / 2.0 + marginY, w - 2.0 * marginX, h / 2.0 - 2.0 * marginY);
}

QRectF SingleTitleCard::codeBox(int side) const
{
    const QRectF text = titleBox(side);
    return QRectF(text.left(), text.top(), width(), height() / 4.0);
}

DoubleTitleCard::DoubleTitleCard(
    int strip, std::shared_ptr<const CardLook> look, CardResources *resources, QWidget *parent)
    : TitleCard(strip, 2, std::move(look), resources, parent)
{
    const auto redraw = [this] { markDirty(); };
    // The callback only marks the card dirty, since a changed common size needs a new picture but
    // no new fit. this-> is needed because the parameter hides the accessor.
    m_titleMembers[0] = this->resources()->titleSizeGroup.add(redraw);
    m_titleMembers[1] = this->resources()->titleSizeGroup.add(redraw);
    m_artistMember = this->resources()->artistSizeGroup.add(redraw);
}

DoubleTitleCard::~DoubleTitleCard()
{
    // The groups hold callbacks that use this card, so it has to leave them before it is gone.
    resources()->titleSizeGroup.remove(m_titleMembers[0]);
    resources()->titleSizeGroup.remove(m_titleMembers[1]);
    resources()->artistSizeGroup.remove(m_artistMember);
}

QRectF DoubleTitleCard::titleArea(int side) const
{
    const double w = width();
    const double h = height();
    // At a height of 120 and fy 3 each section is 54 high, side 1 from 0 and side 2 from 54.
    const double sectionHeight = h / 2.0 - 2.0 * look().fy;
    return QRectF(
        2.0 * look().fx, side == 1 ? 0.0 : sectionHeight, w - 4.0 * look().fx, sectionHeight);
}

QRectF DoubleTitleCard::titleBox(int side) const
{
    const double h = height();
    const double marginX = look().titleMarginX;
    const double marginY = look().titleMarginY;
    const QRectF area = titleArea(side);
    if (side == 1) {
        // With those numbers and marginY 4, side 1 gets 2 to 38 and side 2 gets 70 to 110.
        return area.adjusted(marginX / 2.0, marginY / 2.0, -marginX / 2.0, -(h / 6.0 - marginY));
    }
    return QRectF(area.left() + marginX, area.top() + h / 6.0 - marginY,
        area.width() - 2.0 * marginX, h / 3.0);
}

QRectF DoubleTitleCard::artistBox() const
{
    const double w = width();
    const double h = height();
    const double marginX = look().artistMarginX;
    const double marginY = look().artistMarginY;
    return QRectF(marginX, h / 3.0 + marginY, w - 2.0 * marginX, h / 3.0);
}

QRectF DoubleTitleCard::codeBox(int side) const { return titleBox(side); }

SharedTextSizes DoubleTitleCard::sharedTextSizes() const
{
    return { resources()->titleSizeGroup.size(), resources()->artistSizeGroup.size() };
}

void DoubleTitleCard::fitsChanged(int which)
{
    // Without a size there is nothing to fit into; resizeEvent reports all texts later.
    if (size().isEmpty()) {
        return;
    }
    for (int side = 1; side <= 2; ++side) {
        if (which == side || which < 0) {
            resources()->titleSizeGroup.setFit(
                m_titleMembers[side - 1], titleFitSize(side, titleText(side)));
        }
    }
    if (which <= 0) {
        resources()->artistSizeGroup.setFit(m_artistMember, artistFitSize(artistText()));
    }
}
