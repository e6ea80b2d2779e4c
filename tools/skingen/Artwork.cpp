/*
 * Paints a skin's pictures with QPainter and returns them as images. The background takes its
 * positions from the skin file, while strips, lamps and buttons are painted from a size and, for
 * icons, a look found by action name. The preview works the other way round: it loads finished
 * pictures from the skin folder and lays sample text over them, so those files must exist first.
 * The colours and the neon and panel helpers are shared, and the helpers leave the painter's pen
 * and brush changed.
 */
#include "Artwork.h"

#include <map>
#include <random>

#include <QConicalGradient>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "SkinFile.h"

namespace {

// One colour for each role, everywhere in the skin.
const QColor amber(0xFF, 0xB3, 0x00); // what plays now, money
const QColor magenta(0xFF, 0x2D, 0x95); // choosing a title
const QColor cyan(0x00, 0xE5, 0xFF); // what comes next, sound and modes
const QColor violet(0xB3, 0x88, 0xFF); // the jukebox itself
const QColor refusal(0xFF, 0x52, 0x52); // something was refused
const QColor ivory(0xFF, 0xF5, 0xDC);
const QColor chrome(0xC8, 0xCE, 0xE0);

const QString textFamily = QStringLiteral("Arimo");
const QString iconFamily = QStringLiteral("Material Icons");

// Sizes are in pixels, not points, so text keeps its proportion to the layout whatever the
// resolution; spacing is in pixels too, added after each letter.
QFont textFont(int pixelSize, int weight = QFont::Bold, double spacing = 1.0)
{
    QFont font(textFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Works on a copy, so the shared palette colours stay as they are; alpha runs from 0 to 255.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// A neon tube: a soft glow of widening strokes under a bright core.
void neonRoundedRect(QPainter &p, const QRectF &rect, qreal radius, const QColor &color)
{
    // Clears the fill a caller such as panel has left set; otherwise every stroke below would
    // paint over the inside again.
    p.setBrush(Qt::NoBrush);
    // Goes from wide and faint to narrow and stronger: 18 px at alpha 14 down to 3 px at alpha 34.
    // The strokes overlap along the line, so the glow grows denser towards it.
    for (int i = 6; i >= 1; --i) {
        p.setPen(QPen(withAlpha(color, 14 + 4 * (6 - i)), i * 3.0));
        p.drawRoundedRect(rect, radius, radius);
    }
    p.setPen(QPen(color.lighter(125), 2.5));
    p.drawRoundedRect(rect, radius, radius);
}

// A dark glass panel with a neon edge and its name on a tab cut into the top edge.
void panel(QPainter &p, const QRectF &rect, const QColor &color, const QString &label)
{
    p.setPen(Qt::NoPen);
    QLinearGradient glass(rect.topLeft(), rect.bottomLeft());
    glass.setColorAt(0, QColor(10, 12, 34, 215));
    glass.setColorAt(1, QColor(4, 5, 18, 230));
    p.setBrush(glass);
    p.drawRoundedRect(rect, 14, 14);
    neonRoundedRect(p, rect, 14, color);
    // An empty label gives a plain frame without a tab.
    if (label.isEmpty()) {
        return;
    }
    const QFont font = textFont(17, QFont::Bold, 3.0);
    p.setFont(font);
    // The extra 28 px leave 14 on either side of the text. The tab is 26 px high and starts 13
    // above the edge, so the panel's top line runs through its middle.
    const int width = QFontMetrics(font).horizontalAdvance(label) + 28;
    const QRectF tab(rect.left() + 24, rect.top() - 13, width, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 10, 28));
    p.drawRoundedRect(tab, 13, 13);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tab, 13, 13);
    p.setPen(color.lighter(115));
    p.drawText(tab, Qt::AlignCenter, label);
}

// The jukebox's sign: its name in neon letters between two notes, in a violet frame.
void marquee(QPainter &p, const QRectF &rect)
{
    QLinearGradient glass(rect.topLeft(), rect.bottomLeft());
    glass.setColorAt(0, QColor(24, 10, 44, 200));
    glass.setColorAt(1, QColor(8, 4, 20, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRoundedRect(rect, 26, 26);
    neonRoundedRect(p, rect, 26, violet);
    neonRoundedRect(p, rect.adjusted(10, 10, -10, -10), 18, magenta);

    const QFont font = textFont(int(rect.height() * 0.27), QFont::Black, 4.0);
    QPainterPath word;
    const QString name = QStringLiteral("JUKEBOX");
    const double width = QFontMetricsF(font).horizontalAdvance(name);
    // addText places the baseline, not the centre, hence the shift down. At a height of 200 the
    // letters are 54 px and the baseline lies 24 px below the middle.
    word.addText(QPointF(rect.center().x() - width / 2.0, rect.center().y() + rect.height() * 0.12),
        font, name);
    p.setBrush(Qt::NoBrush);
    // Strokes the letter outlines from 15 px at alpha 18 to 3 px at alpha 42. The solid fill comes
    // afterwards and covers the half of each stroke that falls inside the letters.
    for (int i = 5; i >= 1; --i) {
        p.setPen(QPen(withAlpha(amber, 18 + 6 * (5 - i)), i * 3.0));
        p.drawPath(word);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(amber.lighter(130));
    p.drawPath(word);

    QFont notes(iconFamily);
    notes.setPixelSize(int(rect.height() * 0.3));
    p.setFont(notes);
    p.setPen(cyan);
    const char32_t note = 0xE405; // music_note
    const double side = rect.height() * 0.4;
    p.drawText(QRectF(rect.left() + 26, rect.center().y() - side / 2, side, side), Qt::AlignCenter,
        QString::fromUcs4(&note, 1));
    p.drawText(QRectF(rect.right() - 26 - side, rect.center().y() - side / 2, side, side),
        Qt::AlignCenter, QString::fromUcs4(&note, 1));
}

// A null a gives b unchanged, so a loop can start from a default QRect and collect a bounding box.
QRect unite(const QRect &a, const QRect &b) { return a.isNull() ? b : a.united(b); }

// The bounding box of all icons whose action begins with the prefix. It stays null when none
// match, which drawBackground checks before it paints a panel or the deck.
QRect iconArea(const SkinFile &skin, const QString &actionPrefix)
{
    QRect area;
    for (const QString &section : skin.sectionNames()) {
        // Section names are folded to lower case on loading, so "icon" matches any spelling in the
        // file. Action values keep their case, so the prefix must match exactly.
        if (section.startsWith("icon") && skin.value(section, "Action").startsWith(actionPrefix)) {
            area = unite(area, skin.rect(section));
        }
    }
    return area;
}

// There is one gap fewer than there are strips in each direction: 3 columns of 400 with a colspace
// of 10 are 3 * 400 + 2 * 10 = 1220 wide.
QRect gridArea(const SkinFile &skin)
{
    const int cols = skin.number("StripGrid", "cols");
    const int rows = skin.number("StripGrid", "rows");
    const int width = skin.number("TitleStrips", "Width");
    const int height = skin.number("TitleStrips", "Height");
    return QRect(skin.number("StripGrid", "x"), skin.number("StripGrid", "y"),
        cols * width + (cols - 1) * skin.number("StripGrid", "colspace"),
        rows * height + (rows - 1) * skin.number("StripGrid", "rowspace"));
}

} // namespace

// Looks the action up by its exact name, and leaves look untouched when it returns false. Lamp
// entries keep glyph at 0, since drawLamp paints the label alone; drawButton needs a glyph.
bool iconLookFor(const QString &action, IconLook *look)
{
    static const std::map<QString, IconLook> looks = {
        // Status lamps
        { "MSG_QUEUE", { "QUEUE", amber } },
        { "MSG_CREDITS", { "CREDIT", amber } },
        { "MSG_SONGPAUSE", { "PAUSE", amber } },
        { "MSG_IDLE", { "IDLE", amber } },
        { "MSG_FREEPLAY", { "FREE", cyan } },
        { "MSG_RADIO", { "RADIO", cyan } },
        { "MSG_LOOP", { "LOOP", cyan } },
        { "MSG_SHUFFLE", { "SHUFFLE", cyan } },
        { "MSG_POPULAR", { "POPULAR", cyan } },
        { "MSG_MUTE", { "MUTE", cyan } },
        { "MSG_SELECTING", { "ENTRY", magenta } },
        { "MSG_SELECTIONREADY", { "READY", magenta } },
        { "MSG_INVALID", { "INVALID", refusal } },
        { "MSG_DUPSONG", { "REPEAT", refusal } },
        { "MSG_QUEUEFULL", { "FULL", refusal } },
        { "MSG_NOCREDITS", { "NO COIN", refusal } },
        // Buttons
        { "BTN_COIN1", { "COIN", amber, 0xE263 } },
        { "BTN_COIN2", { "BILL", amber, 0xE227 } },
        { "BTN_PREVPG", { "PREV", magenta, 0xE408 } },
        { "BTN_NEXTPG", { "NEXT", magenta, 0xE409 } },
        { "BTN_SELECT", { "SELECT", magenta, 0xE86C } },
        { "BTN_BACKSPACE", { "CLEAR", magenta, 0xE14A } },
        { "BTN_PAUSE", { "PAUSE", cyan, 0xE034 } },
        { "BTN_SKIP", { "SKIP", cyan, 0xE044 } },
        { "BTN_VOL_DOWN", { "VOL -", cyan, 0xE04D } },
        { "BTN_VOL_UP", { "VOL +", cyan, 0xE050 } },
        { "BTN_VOL_MUTE", { "MUTE", cyan, 0xE04F } },
        { "BTN_RADIO", { "RADIO", amber, 0xE03E } },
        { "BTN_FREEPLAY", { "FREE", amber, 0xE25C } },
        { "BTN_SHUFFLE", { "SHUFFLE", amber, 0xE043 } },
        { "BTN_ZOOM", { "ZOOM", violet, 0xE56B } },
        { "BTN_SKIN_NEXT", { "SKIN", violet, 0xE40A } },
        { "BTN_EXIT", { "EXIT", refusal, 0xE879 } },
    };
    const auto found = looks.find(action);
    if (found == looks.end()) {
        return false;
    }
    *look = found->second;
    return true;
}

QImage drawBackground(const SkinFile &skin, const QSize &size)
{
    // A new QImage holds undefined pixels; the sky gradient below has to cover the whole area
    // before anything translucent is blended over it.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), QSizeF(size));

    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0.0, QColor(0x0B, 0x10, 0x30));
    sky.setColorAt(0.55, QColor(0x19, 0x0B, 0x36));
    sky.setColorAt(1.0, QColor(0x08, 0x04, 0x14));
    p.fillRect(all, sky);

    // Rays from below the screen, like the glow of a lit cabinet.
    const QPointF origin(size.width() / 2.0, size.height() * 1.15);
    p.setPen(Qt::NoPen);
    // Stepping by 2 leaves a gap as wide as each ray: 18 rays of 5 degrees, the first from 180 to
    // 185. Since y grows downwards, angles between 180 and 360 degrees point up into the picture.
    for (int i = 0; i < 36; i += 2) {
        QPainterPath ray;
        ray.moveTo(origin);
        const double a0 = 3.14159 * (1.0 + i / 36.0);
        const double a1 = 3.14159 * (1.0 + (i + 1) / 36.0);
        ray.lineTo(origin + QPointF(std::cos(a0), std::sin(a0)) * 2600);
        ray.lineTo(origin + QPointF(std::cos(a1), std::sin(a1)) * 2600);
        ray.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 7));
        p.drawPath(ray);
    }
    QRadialGradient warm(QPointF(size.width() / 2.0, size.height()), size.width() * 0.6);
    warm.setColorAt(0, QColor(255, 120, 40, 60));
    warm.setColorAt(1, QColor(255, 120, 40, 0));
    p.fillRect(all, warm);

    // A few faint stars; the same ones at every build.
    std::mt19937 random(1955);
    std::uniform_real_distribution<double> x(0, size.width()), y(0, size.height() * 0.9),
        r(0.6, 1.8);
    std::uniform_int_distribution<int> a(25, 90);
    for (int i = 0; i < 260; ++i) {
        // Alpha, radius and position all come from the one seeded generator, so an extra draw
        // anywhere in this loop moves the stars that follow.
        p.setBrush(QColor(255, 255, 255, a(random)));
        const double radius = r(random);
        p.drawEllipse(QPointF(x(random), y(random)), radius, radius);
    }

    // The title strips sit in a chrome frame with the column letters along its top.
    const QRect grid = gridArea(skin);
    // The frame reaches 28 px above the grid because the letter badges sit across its top edge.
    // They extend 18 px below that edge, which leaves 10 px clear above the strips.
    const QRectF frame = QRectF(grid).adjusted(-20, -28, 20, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(4, 5, 16, 170));
    p.drawRoundedRect(frame, 22, 22);
    QLinearGradient metal(frame.topLeft(), frame.bottomLeft());
    metal.setColorAt(0, chrome);
    metal.setColorAt(0.5, QColor(0x6A, 0x70, 0x88));
    metal.setColorAt(1, chrome.darker(130));
    // A pen made from a gradient brush shades the outline itself from light to dark, which a plain
    // colour could not do.
    p.setPen(QPen(QBrush(metal), 5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 22, 22);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int cols = skin.number("StripGrid", "cols");
    const int stripWidth = skin.number("TitleStrips", "Width");
    const int colspace = skin.number("StripGrid", "colspace");
    // Stops at the end of the alphabet, so columns past the 26th get no badge.
    for (int c = 0; c < cols && c < letters.size(); ++c) {
        // Advances by strip plus gap, then half a strip: with strips of 400 and gaps of 10, the
        // second badge is centred 410 + 200 = 610 px from the grid's left edge.
        const QPointF centre(
            grid.left() + c * (stripWidth + colspace) + stripWidth / 2.0, frame.top());
        const QRectF badge(centre.x() - 22, centre.y() - 18, 44, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(8, 10, 28));
        p.drawRoundedRect(badge, 18, 18);
        p.setPen(QPen(amber, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(badge, 18, 18);
        p.setFont(textFont(26, QFont::Black, 0));
        p.setPen(amber.lighter(120));
        p.drawText(badge, Qt::AlignCenter, letters.mid(c, 1));
    }

    // The displays: now playing and credits in amber, the selector in magenta, what
    // comes next in cyan; the media display has a plain frame.
    const auto displayPanel = [&](int n, const QColor &color, const QString &label) {
        // The panel is drawn larger than the display's own rectangle, so the neon edge stays
        // outside the area where its text appears.
        const QRect r = skin.rect(QStringLiteral("Display%1").arg(n));
        panel(p, QRectF(r).adjusted(-12, -8, 12, 8), color, label);
    };
    displayPanel(1, amber, QStringLiteral("NOW PLAYING"));
    displayPanel(2, cyan, QStringLiteral("UP NEXT"));
    displayPanel(3, magenta, QStringLiteral("SELECTION"));
    displayPanel(4, amber, QStringLiteral("CREDITS"));
    // No frame for the media display: with two monitors it fills the second one and its
    // place here would stay empty. A marquee stands there instead, which the mini display
    // covers on one monitor while it shows something.
    marquee(p, QRectF(skin.rect(QStringLiteral("Display5"))));

    const QRect lamps = iconArea(skin, QStringLiteral("MSG_"));
    if (!lamps.isNull()) {
        // The larger margin at the top makes room for the label tab, which hangs 13 px into the
        // panel and so leaves 9 px above the lamps.
        panel(p, QRectF(lamps).adjusted(-14, -22, 14, 12), chrome, QStringLiteral("STATUS"));
    }

    // The control deck along the bottom, with a plate behind every group of buttons.
    const QRect buttons = iconArea(skin, QStringLiteral("BTN_"));
    if (!buttons.isNull()) {
        // Runs from 18 px above the highest button to the bottom of the picture: at a height of
        // 1080 with buttons from 900, it starts at 882 and is 198 high.
        const QRectF deck(0, buttons.top() - 18, size.width(), size.height() - buttons.top() + 18);
        QLinearGradient deckFill(deck.topLeft(), deck.bottomLeft());
        deckFill.setColorAt(0, QColor(0x24, 0x27, 0x3C));
        deckFill.setColorAt(1, QColor(0x0A, 0x0B, 0x14));
        p.fillRect(deck, deckFill);
        QLinearGradient edge(deck.topLeft(), deck.topRight());
        edge.setColorAt(0, magenta);
        edge.setColorAt(0.5, amber);
        edge.setColorAt(1, cyan);
        // Three faint lines of 8, 6 and 4 px make the glow; the last one, 2 px wide, is fully
        // opaque and forms the bright edge.
        for (int i = 4; i >= 1; --i) {
            p.setPen(QPen(QBrush(edge), i * 2.0));
            p.setOpacity(i == 1 ? 1.0 : 0.18);
            p.drawLine(deck.topLeft(), deck.topRight());
        }
        // Opacity is painter state and would otherwise apply to the plates as well, should the
        // loop above change its last value.
        p.setOpacity(1.0);
        QList<QRect> group;
        // Paints one plate around the buttons collected so far and empties the list for the next
        // group. With nothing collected it does nothing.
        const auto closeGroup = [&] {
            if (group.isEmpty()) {
                return;
            }
            QRect plate;
            for (const QRect &r : group) {
                plate = unite(plate, r);
            }
            p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
            p.setBrush(QColor(0, 0, 0, 90));
            p.drawRoundedRect(QRectF(plate).adjusted(-6, -6, 6, 6), 22, 22);
            group.clear();
        };
        for (const QString &section : skin.sectionNames()) {
            if (!section.startsWith("icon") || !skin.value(section, "Action").startsWith("BTN_")) {
                continue;
            }
            const QRect r = skin.rect(section);
            // Relies on the file listing buttons from left to right. QRect::right() is left +
            // width - 1, so a button at 100 with width 80 ends at 179: one at 190 is 11 away and
            // joins the group, one at 220 is 41 away and starts a new plate. A button further left
            // gives a negative distance and joins too.
            if (!group.isEmpty() && r.left() - group.last().right() > 24) {
                closeGroup();
            }
            group.append(r);
        }
        // The last group has no following button to close it.
        closeGroup();
    }
    return image;
}

QImage drawStrip(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels of the new image, and keeps the area outside the rounded card
    // see-through over the background.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 px inset keeps the 3 px outline whole, as half of it, 1.5 px, falls outside the shape.
    const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);

    QLinearGradient body(card.topLeft(), card.bottomLeft());
    body.setColorAt(0, QColor(0x26, 0x22, 0x44));
    body.setColorAt(1, QColor(0x14, 0x11, 0x28));
    p.fillPath(shape, body);

    // One title in the upper half, its artist on the coloured band of the lower half.
    const double half = card.height() / 2.0;
    const QRectF band(card.left(), card.top() + half, card.width(), half);
    QLinearGradient bandFill(band.topLeft(), band.bottomLeft());
    bandFill.setColorAt(0, QColor(0x5E, 0x10, 0x2C));
    bandFill.setColorAt(0.5, QColor(0x7A, 0x16, 0x38));
    bandFill.setColorAt(1, QColor(0x4A, 0x0C, 0x24));
    // The clip trims the square corners of the band and the sheen to the card's rounded shape. It
    // must be lifted again before the outline is drawn, or the outer half of that line would be
    // cut off.
    p.save();
    p.setClipPath(shape);
    p.fillRect(band, bandFill);
    p.setPen(QPen(withAlpha(amber, 170), 2));
    p.drawLine(band.topLeft(), band.topRight());
    // A soft sheen across the top.
    QLinearGradient sheen(card.topLeft(), QPointF(card.left(), card.top() + half));
    sheen.setColorAt(0, QColor(255, 255, 255, 38));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(card.left(), card.top(), card.width(), half), sheen);
    p.restore();

    // The selection code's plate at the left of the title: black, where the code's faint
    // white stands out best, edged in amber like the column letters.
    const QRectF plate(card.left() + 6, card.top() + 8, card.width() * 0.17, half - 16);
    p.setPen(QPen(withAlpha(amber, 150), 1.5));
    p.setBrush(QColor(0, 0, 0));
    p.drawRoundedRect(plate, 10, 10);

    // Drawn last, so the outline lies over the band's ends as well.
    p.setPen(QPen(withAlpha(amber, 210), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    return image;
}

QImage drawLamp(const QSize &size, const IconLook &look, bool on)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(3, 3, -3, -3);
    // Less than half the height, so the ends keep a short straight side: a pill 52 high gets a
    // radius of 20, where 26 would make full half circles.
    const qreal radius = pill.height() / 2.6;
    if (on) {
        // The gradient's radius is larger than half the pill, so the left and right ends lie at
        // 0.5 / 0.7, about 0.71 of the way, and are shaded without reaching the darkest colour.
        QRadialGradient glow(pill.center(), pill.width() * 0.7);
        glow.setColorAt(0, look.color.lighter(140));
        glow.setColorAt(0.6, look.color);
        glow.setColorAt(1, look.color.darker(160));
        p.setPen(QPen(look.color.lighter(160), 2));
        p.setBrush(glow);
    } else {
        p.setPen(QPen(withAlpha(look.color, 95), 2));
        p.setBrush(QColor(0x14, 0x17, 0x2A));
    }
    p.drawRoundedRect(pill, radius, radius);
    // Seven-letter labels such as SHUFFLE drop to 14 px to fit; CREDIT, with six, keeps 16.
    p.setFont(textFont(look.label.size() > 6 ? 14 : 16, QFont::Black, 0.8));
    // A lit lamp has a bright fill and needs dark text; an unlit one shows its label as a dim tint
    // of its own colour.
    p.setPen(on ? QColor(0x10, 0x0C, 0x18) : withAlpha(look.color, 120));
    p.drawText(pill, Qt::AlignCenter, look.label);
    return image;
}

QImage drawButton(const QSize &size, const IconLook &look)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF key = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(4, 4, -4, -4);
    QLinearGradient fill(key.topLeft(), key.bottomLeft());
    fill.setColorAt(0, QColor(0x2C, 0x30, 0x4C));
    fill.setColorAt(1, QColor(0x10, 0x12, 0x22));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(key, 18, 18);
    // The glow narrows from 6 px at alpha 40 to 2 px at alpha 100, and the opaque line after the
    // loop gives the edge its core.
    for (int i = 3; i >= 1; --i) {
        p.setPen(QPen(withAlpha(look.color, 40 + 30 * (3 - i)), i * 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(key, 18, 18);
    }
    p.setPen(QPen(look.color, 2));
    p.drawRoundedRect(key, 18, 18);
    // A gloss on the upper half.
    QLinearGradient gloss(key.topLeft(), QPointF(key.left(), key.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 46));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // Starts 3 px inside the edge so that the neon line stays clear, and ends at half the key's
    // height, where the gradient has faded out.
    p.drawRoundedRect(key.adjusted(3, 3, -3, -key.height() / 2), 14, 14);

    QFont glyphFont(iconFamily);
    glyphFont.setPixelSize(int(size.height() * 0.5));
    p.setFont(glyphFont);
    p.setPen(look.color.lighter(115));
    // Glyph and label share the key's height: on a key 100 high the glyph box covers 4 to 66 and
    // the label box 64 to 94. Both texts are centred in their boxes, so the small overlap does not
    // show.
    const QRectF glyphBox(key.left(), key.top() + 4, key.width(), key.height() * 0.62);
    p.drawText(glyphBox, Qt::AlignCenter, QString::fromUcs4(&look.glyph, 1));
    // The limit is one letter lower than for lamps: SELECT, with six letters, already gets the
    // smaller size.
    p.setFont(textFont(look.label.size() > 5 ? 13 : 15, QFont::Black, 0.8));
    p.setPen(ivory);
    const QRectF labelBox(
        key.left(), key.top() + key.height() * 0.64, key.width(), key.height() * 0.3);
    p.drawText(labelBox, Qt::AlignCenter, look.label);
    return image;
}

QImage drawPreview(const SkinFile &skin, const QString &skinFolder)
{
    // The background file sets the size of the whole preview; the skin's coordinates are used on
    // it without scaling.
    QImage image(skinFolder + "/" + skin.value("skin", "background"));
    // The loaded format depends on the file, and QPainter cannot paint on every one, so the
    // conversion has to come before the painter is opened.
    image = image.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QImage strip(skinFolder + "/" + skin.value("TitleStrips", "Background"));
    const int cols = skin.number("StripGrid", "cols");
    const int rows = skin.number("StripGrid", "rows");
    const int w = skin.number("TitleStrips", "Width");
    const int h = skin.number("TitleStrips", "Height");
    const QStringList titles = { "Blue Highway", "Kettle on the Hill", "Copper Sun",
        "Night Bus Home", "The Long Way Round the Lighthouse", "Velvet Static", "Harbour Lights",
        "Slow Burn", "Ferris Wheel" };
    const QStringList artists = { "The Low Tides", "Marlowe Finch", "Ada Moreno", "Ada Moreno",
        "The Tidewater Trio", "Ada Moreno", "Hollow Pines", "Okra Brothers", "Mira Vale" };
    const QString letters = QStringLiteral("ABC");
    for (int s = 0; s < cols * rows; ++s) {
        // Codes run down each column before moving to the next. With three rows, s = 4 gives
        // column 1 and row 1, which is B2: the code the selection display shows below and the
        // strip that gets the rainbow frame.
        const int c = s / rows;
        const int r = s % rows;
        const QRectF card(
            skin.number("StripGrid", "x") + c * (w + skin.number("StripGrid", "colspace")),
            skin.number("StripGrid", "y") + r * (h + skin.number("StripGrid", "rowspace")), w, h);
        p.drawImage(card, strip);
        const double half = h / 2.0;
        const QRectF code(card.left() + 6, card.top(), w * 0.17 + 8, half);
        p.setFont(textFont(44));
        p.setPen(QColor(255, 255, 255, 63));
        p.drawText(code, Qt::AlignCenter, letters.mid(c, 1) + QString::number(r + 1));
        // The fifth title is much longer than the rest and is set smaller so that it can wrap
        // within the title half.
        p.setFont(textFont(s == 4 ? 34 : 44));
        p.setPen(ivory);
        // Sample titles and artists repeat after nine strips, so a larger grid still fills up.
        p.drawText(QRectF(code.right() + 8, card.top(), card.right() - code.right() - 16, half),
            Qt::AlignCenter | Qt::TextWordWrap, titles.at(s % titles.size()));
        p.setFont(textFont(36));
        p.setPen(amber);
        p.drawText(
            card.adjusted(12, half, -12, 0), Qt::AlignCenter, artists.at(s % artists.size()));
        if (s == 4) {
            QConicalGradient rainbow(card.center(), 0);
            // Steps through the hues by 60 degrees. The last stop wraps from 360 back to 0, the
            // same red as the first, so the circle closes without a seam.
            for (int i = 0; i <= 6; ++i) {
                rainbow.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 230, 255));
            }
            p.setPen(QPen(QBrush(rainbow), 6));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(card, 2, 2);
        }
    }

    // Splits a display into as many rows as its lines value says: 200 px with 5 lines gives rows
    // of 40 and letters of 36. Missing texts leave rows blank, and surplus ones are dropped.
    const auto lines
        = [&](int display, const QString &family, const QColor &color, const QStringList &texts) {
              const QRect r = skin.rect(QStringLiteral("Display%1").arg(display));
              const int count = skin.number(QStringLiteral("Display%1").arg(display), "lines");
              const double row = double(r.height()) / count;
              QFont font(family);
              font.setPixelSize(int(row * 0.9));
              p.setFont(font);
              p.setPen(color);
              for (int i = 0; i < count && i < texts.size(); ++i) {
                  p.drawText(QRectF(r.left(), r.top() + i * row, r.width(), row),
                      Qt::AlignLeft | Qt::AlignVCenter, texts.at(i).toUpper());
              }
          };
    lines(1, "DotGothic16", amber,
        { "Copper Sun", "Hollow Pines", "Harvest Radio", "01:42 / 03:58", "" });
    lines(2, "DotGothic16", cyan,
        { "01 Night Bus Home  4:12", "02 Marigold  3:05", "03 Slow Burn  5:20" });
    lines(3, "DSEG7 Classic", QColor(0xFF, 0x69, 0xB4), { "B2" });
    lines(4, "DSEG7 Classic", amber, { "03" });

    for (const QString &section : skin.sectionNames()) {
        if (!section.startsWith("icon")) {
            continue;
        }
        const QString on = skin.value(section, "OnImage");
        const QString off = skin.value(section, "OffImage");
        // Lights every third icon by the number in its section name, such as icon3 and icon6, so
        // both states can be seen. A name without a valid number counts as 0 and is lit.
        const bool lit = section.mid(4).toInt() % 3 == 0;
        // An icon without an OffImage shows its OnImage in either state.
        const QImage icon(skinFolder + "/" + ((lit || off.isEmpty()) ? on : off));
        p.drawImage(skin.rect(section), icon);
    }
    return image;
}
