#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/Observable.h"
#include "screen/FitText.h"
#include "screen/TapRipple.h"

class QVariantAnimation;

// What every card of a layout draws with, taken from the skin and the settings when the
// grid builds its cards.
struct CardLook
{
    QString stripImage; // the strip background file, empty for none
    FitTextStyle titleStyle;
    FitTextStyle artistStyle;
    FitTextStyle codeStyle;
    QColor titleColour; // a title not coloured yet
    QColor artistColour;
    QColor codeColour; // the selection code colour (quarter opacity)
    bool showCodes = false;
    double fx = 1.0; // deck size / design size, across and down
    double fy = 1.0;
    double titleMarginX = 0.0;
    double titleMarginY = 0.0;
    double artistMarginX = 0.0;
    double artistMarginY = 0.0;
};

// What the cards of one grid share: the scaled strip background, the selection codes
// drawn with their shadow, and the two size groups of the two-title cards.
class CardResources
{
public:
    // The strip background at the size, scaled once (null without a readable image).
    const QPixmap &background(const QString &file, const QSize &size);
    // A code in its colour over its grey shadow; the offset places the text's box.
    struct CodeImage
    {
        QImage image;
        QPointF offset;
    };
    const CodeImage &codeImage(
        const QString &code, const QString &family, int pixelSize, const QColor &colour);

    TextSizeGroup titleSizeGroup;
    TextSizeGroup artistSizeGroup;

private:
    QString m_backgroundFile;
    QSize m_backgroundSize;
    QPixmap m_background;
    QImage m_sourceImage;
    QString m_sourceFile;
    bool m_sourceRead = false;
    QHash<QString, CodeImage> m_codes;
};

class TapGesture;
class TitleCard;
// Run by a tap on a title area: the card and its side (1 for A or the only title, 2 for
// B). The selection installs it; unset, a tap only ripples. Only a tap (TapGesture) runs
// it: a long press, a right click, a double click or a swipe on a title chooses nothing.
extern std::function<void(TitleCard *card, int side)> titleCardTapped;

// One strip of the page drawn as a title card: the strip background, the title or titles,
// the artist line and the selection codes. It listens to its own slots' texts and colours
// only and draws from a cached layer, so a change elsewhere on the page costs it nothing.
class TitleCard : public QWidget
{
    Q_OBJECT
public:
    ~TitleCard() override;

    int strip() const { return m_strip; }
    virtual int sides() const = 0;

    // Which of its titles has the focus.
    void setFocused(bool sideA, bool sideB);
    bool focused(int side) const { return side == 1 ? m_focusedA : m_focusedB; }

    // The title area of a side in card coordinates: it takes the taps and shows the
    // selecting highlight.
    virtual QRectF titleArea(int side) const = 0;
    // What the focus border of a side frames, in card coordinates.
    virtual QRectF focusArea(int side) const = 0;

    // The selecting flag of a side and its highlight (accent red while selecting,
    // changes take 200 ms).
    bool selecting(int side) const;
    void setSelecting(int side, bool selecting);
    QColor highlight(int side) const;

    // A tap at a point of the card: the title of the side there is chosen.
    void tap(QPointF position);
    TapGesture *tapGesture() const { return m_tapGesture; }

    // The slot texts as last drawn (for tests and the log).
    QString titleText(int side) const;
    QString artistText() const;

    static constexpr int highlightMs = 200;
    static inline const QColor selectingColour = QColor(0xFF, 0x52, 0x52);

protected:
    TitleCard(int strip, int sides, std::shared_ptr<const CardLook> look, CardResources *resources,
        QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    // The boxes of the texts in card coordinates.
    virtual QRectF titleBox(int side) const = 0;
    // Where a side's title is drawn: its box less the column its selection code takes at
    // the left (the code a gap in from the box's edge, the title a gap after it) and half a
    // gap at the right, so that a title never covers its code however many lines it wraps to.
    QRectF titleTextBox(int side) const;
    struct CodeColumn
    {
        double width = 0.0; // the code and a gap on each side of it
        double gap = 0.0;
    };
    CodeColumn codeColumn(int side) const;
    virtual QRectF artistBox() const = 0;
    virtual QRectF codeBox(int side) const = 0;
    // The size a text is drawn at: its own fit, or its size group's.
    virtual int titleDrawSize(int side, const FittedText &own) const;
    virtual int artistDrawSize(const FittedText &own) const;
    // A text's own fit may have changed (side 1 or 2 for a title, 0 for the artist line,
    // -1 for all after a resize): two-title cards tell their groups.
    virtual void fitsChanged(int) { }

    FittedText ownTitleFit(int side) const;
    FittedText ownArtistFit() const;
    void markDirty();

    const CardLook &look() const { return *m_look; }
    CardResources *resources() const { return m_resources; }

private:
    void render();
    // The card's pictures: its size, within the largest picture (a card the skin makes
    // larger than the screen draws its top-left part).
    QSize layerSize() const;
    // The strip background, the highlights when asked, and the codes.
    void drawStatic(QPainter &painter, bool withHighlights) const;
    void drawText(QPainter &painter, const QString &text, const FitTextStyle &style,
        const QRectF &box, int pixelSize, const QColor &colour) const;
    void drawCode(QPainter &painter, int side) const;
    void animateHighlight(int side, const QColor &target);
    int sideAt(const QPointF &point) const;

    int m_strip;
    int m_sides;
    std::shared_ptr<const CardLook> m_look;
    CardResources *m_resources;
    // The slots' notifiers, held so the card can let go of them after a new layout.
    std::shared_ptr<Observable<QString>> m_titles[2];
    std::shared_ptr<Observable<QColor>> m_colours[2];
    std::shared_ptr<Observable<QString>> m_artist;
    Subscriptions m_listeners;
    QString m_codes[2];

    // The column a side's code takes, kept for the code box size it was measured for: the
    // codes never change with the page, and measuring one builds a font and shapes it.
    struct MeasuredCodeColumn
    {
        QSizeF box;
        CodeColumn column;
    };
    mutable std::optional<MeasuredCodeColumn> m_codeColumns[2];

    // The card's picture, drawn again in place (no new buffer) whenever its texts change.
    QImage m_layer;
    QImage m_static; // the strip and the codes at the card's size
    bool m_dirty = true;
    bool m_updatePending = false;
    bool m_focusedA = false;
    bool m_focusedB = false;
    bool m_selecting[2] = { false, false };
    QColor m_highlight[2] = { QColor(Qt::transparent), QColor(Qt::transparent) };
    QVariantAnimation *m_highlightAnimation[2] = { nullptr, nullptr };

    // The tap ripple: where it started and how far it has run.
    int m_rippleSide = 0;
    TapRipple m_ripple { this };
    TapGesture *m_tapGesture = nullptr;
};

// The card of a strip with one title: the title in the upper half, the artist below, the
// focus border around the whole card.
class SingleTitleCard : public TitleCard
{
    Q_OBJECT
public:
    SingleTitleCard(int strip, std::shared_ptr<const CardLook> look, CardResources *resources,
        QWidget *parent = nullptr);
    int sides() const override { return 1; }
    QRectF titleArea(int side) const override;
    QRectF focusArea(int side) const override;

protected:
    QRectF titleBox(int side) const override;
    QRectF artistBox() const override;
    QRectF codeBox(int side) const override;
};

// The card of a strip with two titles: side A above, side B below, the artist line
// between them; each side has its own focus border. The titles of all two-title cards
// share one size, and so do their artist lines.
class DoubleTitleCard : public TitleCard
{
    Q_OBJECT
public:
    DoubleTitleCard(int strip, std::shared_ptr<const CardLook> look, CardResources *resources,
        QWidget *parent = nullptr);
    ~DoubleTitleCard() override;
    int sides() const override { return 2; }
    QRectF titleArea(int side) const override;
    QRectF focusArea(int side) const override { return titleArea(side); }

protected:
    QRectF titleBox(int side) const override;
    QRectF artistBox() const override;
    QRectF codeBox(int side) const override;
    int titleDrawSize(int side, const FittedText &own) const override;
    int artistDrawSize(const FittedText &own) const override;
    void fitsChanged(int which) override;

private:
    TextSizeGroup::Member m_titleMembers[2] = { 0, 0 };
    TextSizeGroup::Member m_artistMember = 0;
};
