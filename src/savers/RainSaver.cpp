#include "savers/RainSaver.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include "skins/ProgramFonts.h"

const QString RainSaver::glyphs = QStringLiteral(
    "MЇЉЊЋЌЍЎЏБГДЖИЙЛПФЦЧШЩЪЫЭЮЯвджзийклмнптцчшщъыьэюяѐёђѓєїљњћќѝўџѢѣѧѮѱѲѳҋҌҍҎҏҐґҒғҔҕҖҗҘҙҚқҝҟҡҢң"
    "ҤҥҩҪҫҬҭҰұҲҳҵҷҹҺҿӁӂӃӄӆӇӈӊӋӌӎӐӑӒӓӔӕӖӗӘәӚӛӜӝӞӟӡӢӣӤӥӦӧӨөӪӫӬӭӮӯӰӱӲӳӴӵӶӷӸӹӺӽӿԀԍԏԐԑԓԚԟԦԧϤϥϫϭｩｪｫｬｭｮｯｰ"
    "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾋﾑﾒﾓﾤﾦ❯ⲁⲂⲃⲄΓΔΘΛΞΠЀЁЂЃЄⲉⲊⲋⲌⲍⲏⲑⲓⲕⲗⲙⲛⲜⲝⲡⲧⲩⲫⲭⲯⳁⳈⳉⳋⳤ⳥⳦⳨⳩∀∁∂∃∄∅∆∇∈∉∊∋∌∍"
    "∎∏∐∑∓ℇℏ℥Ⅎℷ⩫⨀⨅⨆⨉⨍⨎⨏⨐⨑⨒⨓⨔⨕⨖⨗⨘⨙⨚⨛⨜⨝⨿⩪");

namespace {

const QColor rainColor(30, 255, 0);

} // namespace

void RainSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    resizeRainGrid(static_cast<int>(size.width()), static_cast<int>(size.height()));
}

void RainSaver::resize(QSizeF size)
{
    Saver::resize(size);
    resizeRainGrid(static_cast<int>(size.width()), static_cast<int>(size.height()));
}

void RainSaver::resizeRainGrid(int width, int height)
{
    const int newCellSize = std::max(0, width / columnCount);
    if (m_hasGrid && newCellSize == m_cellSize) {
        return;
    }
    m_cellSize = newCellSize;
    const int newRowCount = m_cellSize > 0 ? std::max(0, height / m_cellSize) : 0;
    if (m_hasGrid && newRowCount == m_rowCount) {
        return;
    }
    m_hasGrid = true;
    m_rowCount = newRowCount;
    glyphColumns.clear();
    brightnessColumns.clear();
    headRows.clear();
    columnSpeeds.clear();
    cancelRainColumnTimers();
    if (m_rowCount == 0) {
        return;
    }
    // Every glyph rendered now, at the start, not in the middle of the animation: the
    // first use of a glyph looks up its fallback font.
    for (const QChar glyph : glyphs) {
        glyphImage(glyph);
    }
    for (int c = 0; c < columnCount; ++c) {
        glyphColumns.append(QList<QChar>(m_rowCount, emptyCell));
        brightnessColumns.append(QList<int>(m_rowCount, 0));
        headRows.append(-1);
        columnSpeeds.append(random().nextInt(3) + 1);
    }
    for (int c = 0; c < columnCount; ++c) {
        const int delay = c * random().nextInt(maxStartFactor);
        if (delay == 0) {
            startRainColumn(c);
            continue;
        }
        const auto id = timers().once(delay, [this, c] { startRainColumn(c); });
        m_pendingStarts.append(id);
    }
}

void RainSaver::startRainColumn(int column)
{
    m_columnTimers.append(timers().repeat(stepMs, [this, column] { stepRainColumn(column); }));
}

void RainSaver::cancelRainColumnTimers()
{
    for (const auto id : std::as_const(m_columnTimers)) {
        timers().stop(id);
    }
    m_columnTimers.clear();
    for (const auto id : std::as_const(m_pendingStarts)) {
        timers().stop(id);
    }
    m_pendingStarts.clear();
}

void RainSaver::stepRainColumn(int column)
{
    if (column < 0 || column >= headRows.size() || m_rowCount == 0) {
        return;
    }
    const int rows = m_rowCount;
    QList<int> &brightness = brightnessColumns[column];
    QList<QChar> &glyph = glyphColumns[column];
    for (int r = rows - 1; r >= 1; --r) {
        brightness[r] = brightness[r - 1];
        glyph[r] = glyph[r - 1];
    }
    int head = headRows[column];
    if (head == -1) {
        if (random().nextInt(2) == 0) {
            head = 0;
            glyph[0] = glyphs[random().nextInt(glyphs.size())];
            brightness[0] = 255;
        }
    } else if (head < rows - 1) {
        brightness[head] = 0;
        head = std::min(head + columnSpeeds[column], rows - 1);
        brightness[head] = 255;
        glyph[head] = glyphs[random().nextInt(glyphs.size())];
    } else {
        head = -1;
    }
    if (head >= 1) {
        for (int n = head - 1; n >= 0; --n) {
            brightness[n] = std::min(trailStep * (head - n), 255);
        }
    }
    headRows[column] = head;
    // Only this column changed: where the ink of its glyphs can lie, past its edges too.
    const qreal columnWidth = size().width() / columnCount;
    const qreal corner = std::floor(columnWidth * column) - m_glyphPadding;
    if (m_inkRight > m_inkLeft) {
        requestRepaint(QRectF(corner + m_inkLeft, 0, m_inkRight - m_inkLeft, size().height()));
    } else {
        requestRepaint(
            QRectF(corner, 0, std::ceil(columnWidth) + 2 * m_glyphPadding + 1, size().height()));
    }
}

QFont RainSaver::glyphFont(int pixelSize)
{
    // The program's own monospaced face stands for the typewriter face the rain is drawn
    // in; its fallbacks hold the Coptic, mathematical and halfwidth glyphs it lacks.
    QFont font = programFont(programMonoFamily());
    font.setPixelSize(std::max(pixelSize, 1));
    return font;
}

// The part of a rendered glyph that has ink, and where it lies in the picture. Blending a
// fully transparent pixel leaves what lies beneath as it was, so drawing the ink alone at its
// place gives every pixel the whole picture gave.
RainSaver::GlyphPicture RainSaver::inkOf(const QImage &image)
{
    int top = image.height();
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (bottom < 0) {
        return {};
    }
    const QRect ink(QPoint(left, top), QPoint(right, bottom));
    return { image.copy(ink), ink.topLeft() };
}

const RainSaver::GlyphPicture &RainSaver::glyphImage(QChar glyph)
{
    if (m_glyphImageSize != m_cellSize) {
        m_glyphImages.clear();
        m_glyphImageSize = m_cellSize;
        m_glyphPadding = std::max(2, m_cellSize / 4);
        m_inkLeft = 0;
        m_inkRight = 0;
    }
    auto it = m_glyphImages.find(glyph);
    if (it != m_glyphImages.end()) {
        return *it;
    }
    const QFont font = glyphFont(m_cellSize);
    const QFontMetrics metrics(font);
    const QString text(glyph);
    const QRect bounds = metrics.boundingRect(text);
    // Room for glyphs that reach past their advance or above the ascent.
    const int width
        = std::max(metrics.horizontalAdvance(text), bounds.right() + 1) + 2 * m_glyphPadding;
    const int height
        = std::max(metrics.height(), metrics.ascent() + bounds.bottom() + 1) + 2 * m_glyphPadding;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(rainColor);
    painter.drawText(QPointF(m_glyphPadding, m_glyphPadding + metrics.ascent()), text);
    painter.end();
    const GlyphPicture &picture = *m_glyphImages.insert(glyph, inkOf(image));
    if (!picture.image.isNull()) {
        const int left = picture.offset.x();
        const int right = left + picture.image.width();
        const bool first = m_inkRight <= m_inkLeft;
        m_inkLeft = first ? left : std::min(m_inkLeft, left);
        m_inkRight = first ? right : std::max(m_inkRight, right);
    }
    return picture;
}

void RainSaver::paintCells(QPainter &painter, const QRect &rect, QSizeF size)
{
    const qreal columnWidth = size.width() / columnCount;
    const qreal rowHeight = size.height() / m_rowCount;
    for (int j = 0; j < glyphColumns.size(); ++j) {
        const qreal left = std::floor(columnWidth * j) - m_glyphPadding;
        if (!QRectF(rect).intersects(
                QRectF(left, 0, columnWidth + 2 * m_glyphPadding + 1, size.height()))) {
            continue;
        }
        const QList<QChar> &glyph = glyphColumns[j];
        const QList<int> &brightness = brightnessColumns[j];
        for (int l = 0; l < m_rowCount; ++l) {
            // Brightness 255 is the head at full strength; the cells just above it, with
            // the smallest values, are the faintest.
            if (glyph[l] == emptyCell || brightness[l] <= 0) {
                continue;
            }
            const GlyphPicture &picture = glyphImage(glyph[l]);
            const QPoint corner(static_cast<int>(std::floor(columnWidth * j)) - m_glyphPadding,
                static_cast<int>(std::floor(rowHeight * l)) - m_glyphPadding);
            // A neighbour's glyph whose ink lies wholly outside the rectangle: skipped, not
            // blended to nothing.
            if (picture.image.isNull()
                || !rect.intersects(QRect(corner + picture.offset, picture.image.size()))) {
                continue;
            }
            painter.setOpacity(std::min(brightness[l], 255) / 255.0);
            painter.drawImage(corner + picture.offset, picture.image);
        }
    }
}

void RainSaver::paint(QPainter &painter, QSizeF size)
{
    // The columns this paint reaches, and no others, a rectangle of the region at a time.
    const QRect area = QRectF(QPointF(0, 0), size).toAlignedRect();
    const QRegion region = painter.hasClipping() ? painter.clipRegion() & area : QRegion(area);
    const bool wholePixels = painter.deviceTransform().type() <= QTransform::TxTranslate;
    painter.save();
    for (const QRect &rect : region) {
        painter.setClipRect(rect);
        if (m_rowCount == 0 || m_cellSize == 0 || !wholePixels) {
            painter.fillRect(rect, Qt::black);
            if (m_rowCount > 0 && m_cellSize > 0) {
                paintCells(painter, rect, size);
            }
            continue;
        }
        // Each rectangle is put together on black in a small picture of its own and laid on
        // the screen with one copy: the glyphs blend in memory the processor holds near,
        // not in a screen's worth of it that the window system reads in between, and the
        // pixels come out as blended on the black beneath.
        if (m_scratch.width() < rect.width() || m_scratch.height() < rect.height()) {
            m_scratch = QImage(
                rect.size().expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
        }
        const QRect part(QPoint(0, 0), rect.size());
        {
            QPainter scratch(&m_scratch);
            scratch.setCompositionMode(QPainter::CompositionMode_Source);
            scratch.fillRect(part, Qt::black);
            scratch.setCompositionMode(QPainter::CompositionMode_SourceOver);
            scratch.setClipRect(part);
            scratch.translate(-rect.topLeft());
            paintCells(scratch, rect, size);
        }
        painter.setOpacity(1.0);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(rect.topLeft(), m_scratch, part);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.restore();
}
