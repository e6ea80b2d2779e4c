#include "savers/RainSaver.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "savers/ComposedPaint.h"
#include "savers/InkCoverage.h"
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

    // Only this column changed: where the ink of its glyphs can lie, past its edges too. The
    // whole column, not the runs of its cells that changed: the window system and the layers
    // over the saver pay for every rectangle of a repaint, more than for its pixels.
    const qreal columnWidth = size().width() / columnCount;
    const qreal corner = std::floor(columnWidth * column) - m_glyphPadding;
    if (!m_inkReach.isEmpty()) {
        requestRepaint(QRectF(corner + m_inkReach.left(), 0, m_inkReach.width(), size().height()));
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

// The coverage of the part of a rendered glyph that has ink, and where it lies in the
// picture. Drawing a pixel of no coverage changes nothing, so the ink alone at its place
// gives every pixel the whole picture gave.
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
    // Each row with a run of no ink after it, as long as the chunk layInk goes through.
    QImage coverage(ink.width() + inkChunk, ink.height(), QImage::Format_Alpha8);
    coverage.fill(0);
    for (int y = 0; y < ink.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(ink.top() + y));
        uchar *to = coverage.scanLine(y);
        for (int x = 0; x < ink.width(); ++x) {
            to[x] = static_cast<uchar>(qAlpha(line[ink.left() + x]));
        }
    }
    return { coverage, ink.topLeft(), ink.size() };
}

const RainSaver::GlyphPicture &RainSaver::glyphImage(QChar glyph)
{
    if (m_glyphImageSize != m_cellSize || m_pictureIndex.empty()) {
        m_pictures.clear();
        m_pictures.reserve(glyphs.size());
        m_pictureIndex.assign(0x10000, -1);
        m_glyphImageSize = m_cellSize;
        m_glyphPadding = std::max(2, m_cellSize / 4);
        m_inkReach = QRect();
    }
    const int index = m_pictureIndex[glyph.unicode()];
    if (index >= 0) {
        return m_pictures[index];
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
    painter.setPen(Qt::white);
    painter.drawText(QPointF(m_glyphPadding, m_glyphPadding + metrics.ascent()), text);
    painter.end();
    m_pictureIndex[glyph.unicode()] = static_cast<int>(m_pictures.size());
    const GlyphPicture &picture = m_pictures.emplace_back(inkOf(image));
    if (!picture.coverage.isNull()) {
        m_inkReach |= QRect(picture.offset, picture.size);
    }
    return picture;
}

void RainSaver::composeCells(const QRect &rect, QSizeF size, QImage &target, QPoint at)
{
    const int width = rect.width();
    const int height = rect.height();
    // Each row with room past its end for a chunk of layInk that starts inside it.
    const int stride = width + inkChunk;
    m_coverage.assign(static_cast<size_t>(stride) * height, 0);
    const qreal columnWidth = size.width() / columnCount;
    const qreal rowHeight = size.height() / m_rowCount;
    // The columns and rows whose cells' ink can reach the rectangle (one more each way for
    // the rounding of the cells' corners), and no others.
    const auto firstReaching = [&](int near, int reachFar, qreal pitch) {
        return static_cast<int>(std::floor((near + m_glyphPadding - reachFar) / pitch)) - 1;
    };
    const auto lastReaching = [&](int far, int reachNear, qreal pitch) {
        return static_cast<int>(std::ceil((far + m_glyphPadding - reachNear) / pitch)) + 1;
    };
    const int firstColumn
        = std::max(0, firstReaching(rect.left(), m_inkReach.right(), columnWidth));
    const int lastColumn = std::min(static_cast<int>(glyphColumns.size()) - 1,
        lastReaching(rect.right(), m_inkReach.left(), columnWidth));
    const int firstRow = std::max(0, firstReaching(rect.top(), m_inkReach.bottom(), rowHeight));
    const int lastRow
        = std::min(m_rowCount - 1, lastReaching(rect.bottom(), m_inkReach.top(), rowHeight));
    for (int j = firstColumn; j <= lastColumn; ++j) {
        const int cellLeft = static_cast<int>(std::floor(columnWidth * j)) - m_glyphPadding;
        const QList<QChar> &glyph = glyphColumns[j];
        const QList<int> &brightness = brightnessColumns[j];
        for (int l = firstRow; l <= lastRow; ++l) {
            // Brightness 255 is the head at full strength; the cells just above it, with
            // the smallest values, are the faintest.
            if (glyph[l] == emptyCell || brightness[l] <= 0) {
                continue;
            }
            const GlyphPicture &picture = glyphImage(glyph[l]);
            if (picture.coverage.isNull()) {
                continue;
            }
            const QPoint corner
                = QPoint(cellLeft, static_cast<int>(std::floor(rowHeight * l)) - m_glyphPadding)
                + picture.offset;
            const QRect ink = QRect(corner, picture.size) & rect;
            if (ink.isEmpty()) {
                continue;
            }
            // Each glyph over what lies beneath, as one ink of one colour laid over another:
            // the coverages combine as 1 - (1 - a)(1 - b).
            const int strength = std::min(brightness[l], 255);
            for (int y = ink.top(); y <= ink.bottom(); ++y) {
                layInk(m_coverage.data() + static_cast<size_t>(y - rect.top()) * stride
                        + (ink.left() - rect.left()),
                    picture.coverage.constScanLine(y - corner.y()) + (ink.left() - corner.x()),
                    ink.width(), strength);
            }
        }
    }
    const QRgb colour = rainColor.rgb();
    uchar *pixels = target.bits() + at.y() * target.bytesPerLine();
    for (int y = 0; y < height; ++y, pixels += target.bytesPerLine()) {
        colourInk(reinterpret_cast<QRgb *>(pixels) + at.x(),
            m_coverage.data() + static_cast<size_t>(y) * stride, width, colour);
    }
}

void RainSaver::paint(QPainter &painter, QSizeF size)
{
    // The columns each rectangle reaches, and no others; before the grid, black.
    paintComposedRects(painter, size, m_scratch, [&](const QRect &rect, QImage &image, QPoint at) {
        if (m_rowCount == 0 || m_cellSize == 0) {
            fillOpaqueBlack(image, QRect(at, rect.size()));
        } else {
            composeCells(rect, size, image, at);
        }
    });
}
