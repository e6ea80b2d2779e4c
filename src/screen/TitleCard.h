#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// What a card shows of a page: the texts, the sides' colours and the sizes the texts are
// drawn at, with the sizes of the card and of its picture. Without a highlight, a card's
// picture is drawn from this alone, so two equal contents have the same picture.
struct CardContent
{
    QSize cardSize;
    QSize pictureSize;
    QString artist;
    int artistSize = 0; // 0 for nothing drawn
    QString titles[2];
    int titleSizes[2] = { 0, 0 };
    QColor colours[2]; // invalid where nothing is drawn
    bool operator==(const CardContent &) const = default;
};

// The texts of a card's slots as the page holds them; an invalid colour is the skin's
// title colour.
struct CardTexts
{
    QString artist;
    QString titles[2];
    QColor colours[2];
};

// The sizes the texts of a page's two-title cards share; 0 where none is shared.
struct SharedTextSizes
{
    int title = 0;
    int artist = 0;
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

    // What the card would show of texts, with the sizes its page shares (two-title cards
    // only; the others draw each text at its own fit).
    CardContent contentFor(const CardTexts &texts, SharedTextSizes shared) const;
    // Whether the card's texts share one size with the other cards' of the page.
    virtual bool sharesTextSizes() const { return false; }
    // The size a text fits at on its own, 0 for an empty one.
    int titleFitSize(int side, const QString &text) const;
    int artistFitSize(const QString &text) const;

    // Pictures drawn ahead of time: when the card comes to show a content it holds a
    // picture of, it shows that picture instead of drawing it. The picture it showed
    // before is kept the same way, so a turn back finds it too.
    bool holdsPicture(const CardContent &content) const;
    // Draws the picture of a content into the buffer of a kept picture whose content is
    // not among those to keep, or into a new one.
    void preparePicture(const CardContent &content, const std::vector<CardContent> &keep);
    // How many times the card showed a picture drawn ahead (for tests and benchmarks).
    int preparedPicturesShown() const { return m_preparedShown; }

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
    // The sizes the shown page's texts share (two-title cards: their size groups').
    virtual SharedTextSizes sharedTextSizes() const { return {}; }
    // A text's own fit may have changed (side 1 or 2 for a title, 0 for the artist line,
    // -1 for all after a resize): two-title cards tell their groups.
    virtual void fitsChanged(int) { }

    void markDirty();

    const CardLook &look() const { return *m_look; }
    CardResources *resources() const { return m_resources; }

private:
    void render();
    CardTexts shownTexts() const;
    // The card's pictures: its size, within the largest picture (a card the skin makes
    // larger than the screen draws its top-left part).
    QSize layerSize() const;
    // The strip and the codes at the picture size, drawn once.
    const QImage &staticLayer();
    // The picture of a content, without highlights, into the image (its buffer reused).
    void drawPicture(QImage &image, const CardContent &content);
    void drawTexts(QPainter &painter, const CardContent &content) const;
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

    // The card's picture, drawn again in place (no new buffer) whenever its texts change,
    // and what it shows (none while a highlight is drawn into it).
    QImage m_layer;
    std::optional<CardContent> m_layerContent;
    QImage m_static; // the strip and the codes at the card's size
    struct Picture
    {
        std::optional<CardContent> content;
        QImage image;
    };
    std::vector<Picture> m_pictures; // drawn ahead, or shown before
    int m_preparedShown = 0;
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
    bool sharesTextSizes() const override { return true; }

protected:
    QRectF titleBox(int side) const override;
    QRectF artistBox() const override;
    QRectF codeBox(int side) const override;
    SharedTextSizes sharedTextSizes() const override;
    void fitsChanged(int which) override;

private:
    TextSizeGroup::Member m_titleMembers[2] = { 0, 0 };
    TextSizeGroup::Member m_artistMember = 0;
};
