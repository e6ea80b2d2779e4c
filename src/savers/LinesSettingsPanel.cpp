/*
 * Builds the page that edits one lines saver record and shows it live in a small preview. An edit
 * made with a control runs through change(), which alters m_settings and then calls refresh();
 * refresh() writes the whole record back into the controls with their signals blocked, so that
 * showing a value does not count as an edit. Loading a file and restoring defaults replace the
 * record and call refresh() directly. Apply hands the record to the globals and to the applied
 * signal, while Save JSON writes it to the settings file without applying it.
 */
#include "savers/LinesSettingsPanel.h"

#include <cmath>

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "display/ScreenAreas.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "savers/LinesPreview.h"
#include "savers/LinesSettingsFile.h"
#include "savers/MaterialIcon.h"
#include "savers/ScreenSaverHost.h"
#include "settings/SaverSettings.h"

namespace {

// The diagonal of the 300 x 200 preview box.
constexpr double previewDiagonal = 360.5551275463989;
constexpr char16_t loadedIcon = Glyphs::settingsLoaded;
constexpr char16_t loadErrorIcon = Glyphs::error;
constexpr char16_t savedIcon = Glyphs::settingsSaved;
constexpr char16_t helpIcon = Glyphs::help;
constexpr char16_t backIcon = Glyphs::back;

// Cuts toward zero, so 11.99 is stored as 11. The sliders of whole-number settings move in steps
// of 0.01 and pass through such values.
qint64 integerPart(double value) { return static_cast<qint64>(std::trunc(value)); }

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The caption doubles as the object name, and the pressed colour is derived from the background,
// so a caller gives just two colours.
QPushButton *actionButton(const QString &text, const QColor &background, const QColor &foreground)
{
    auto *button = new QPushButton(text);
    button->setObjectName(text);
    // A push button inside a QDialog is auto-default unless told otherwise, and Enter pressed
    // elsewhere on the page could then click it.
    button->setAutoDefault(false);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                       " border-radius: 4px; padding: 8px 16px; }"
                       "QPushButton:focus { border: 2px solid white; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(background.name(), foreground.name(), background.darker(125).name()));
    return button;
}

// The returned row becomes the parent of box. The help text is set on both the switch and the
// icon, so it appears over either.
QWidget *switchWithHelp(QCheckBox *box, const QString &help)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    // The 0 says that there is no older code point to try; if the font lacks this glyph the label
    // shows "?".
    const MaterialIcon glyph = materialIcon(helpIcon, 0, QStringLiteral("?"), 12);
    auto *icon = new QLabel(glyph.text);
    icon->setFont(glyph.font);
    icon->setToolTip(help);
    box->setToolTip(help);
    layout->addWidget(icon);
    layout->addStretch();
    return row;
}

} // namespace

// A label showing "name: value" over a continuous slider. The slider works in whole
// steps of 10^-decimals; the arrow keys move it by keyStep, Page Up and Down by ten.
class LinesSlider : public QWidget
{
public:
    // Positions count steps above the minimum: value = minimum + position * 10^-decimals. A range
    // of 1 to 50 with two decimals gives positions 0 to 4900, and a keyStep of 1 becomes 100
    // positions. The widget holds no value of its own beyond the slider position; the owner stores
    // what onChange reports and shows it again through display().
    LinesSlider(const QString &label, double minimum, double maximum, int decimals, double keyStep,
        const QString &tooltip, std::function<void(double)> onChange)
        : m_label(label)
        , m_minimum(minimum)
        , m_decimals(decimals)
        , m_resolution(std::pow(10.0, -decimals))
        , m_onChange(std::move(onChange))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_text = new QLabel;
        m_text->setObjectName(QStringLiteral("label:") + label);
        m_slider = new QSlider(Qt::Horizontal);
        m_slider->setObjectName(QStringLiteral("slider:") + label);
        // Rounded, not cut: a quotient such as (50 - 0.1) / 0.01 can land just below 4990, and a
        // bare cast would then lose the last step.
        m_slider->setRange(0, static_cast<int>(std::lround((maximum - minimum) / m_resolution)));
        // At least one position, or a keyStep finer than the resolution would round to 0 and leave
        // the keys without effect.
        const int step = std::max(1, static_cast<int>(std::lround(keyStep / m_resolution)));
        m_slider->setSingleStep(step);
        m_slider->setPageStep(step * 10);
        m_slider->setFocusPolicy(Qt::StrongFocus);
        m_slider->setAccessibleName(label);
        layout->addWidget(m_text);
        layout->addWidget(m_slider);
        if (!tooltip.isEmpty()) {
            setToolTip(tooltip);
        }
        // Runs for drags and key presses alike, and hands on the value, not the position.
        QObject::connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
            if (m_onChange) {
                m_onChange(m_minimum + position * m_resolution);
            }
        });
    }

    // Shows the value; a value outside the range is shown as it is, with the slider at
    // its end.
    void display(double value, bool active)
    {
        m_text->setText(linesSliderLabel(m_label, value, m_decimals));
        // Without the blocker setValue would emit valueChanged and call onChange from within
        // refresh(). The record would then take the slider's figure in place of its own: a line
        // count of 80 from a file would turn into 50, the end of the range.
        const QSignalBlocker blocker(m_slider);
        // This also moves the handle back for whole-number settings. Dragged to 11.5, the line
        // count becomes 11 and the handle is set to position 1000, which stands for exactly 11.
        m_slider->setValue(static_cast<int>(std::lround((value - m_minimum) / m_resolution)));
        m_slider->setEnabled(active);
        m_text->setEnabled(active);
    }

private:
    QString m_label;
    double m_minimum;
    int m_decimals;
    // The value of one slider position, for example 0.001 with three decimals.
    double m_resolution;
    // May be empty; the slider then moves without reporting anything.
    std::function<void(double)> m_onChange;
    QLabel *m_text = nullptr;
    QSlider *m_slider = nullptr;
};

QString linesSliderLabel(const QString &label, double value, int decimals)
{
    // The bound keeps the cast to qint64 in range, and infinities and NaN take the other branch.
    // The test is on the exact value, so 15 shows as "15" but 14.999 with two decimals as "15.00".
    const bool whole
        = std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9.0e15;
    const QString shown = whole ? QString::number(static_cast<qint64>(value))
                                : QString::number(value, 'f', decimals);
    return label + QStringLiteral(": ") + shown;
}

LinesSettings linesPreviewSettings(const LinesSettings &settings, QSizeF fullArea)
{
    // Works on a copy, so the record being edited keeps its full-size speeds.
    LinesSettings copy = settings;
    const double diagonal = std::hypot(fullArea.width(), fullArea.height());
    // A zero by zero area has no diagonal to divide by, so the speeds stay as they are. For 1920 x
    // 1080 the diagonal is about 2203 and the factor about 0.164, which turns a maxSpeed of 15
    // into about 2.46.
    if (diagonal > 0) {
        copy.minSpeed *= previewDiagonal / diagonal;
        copy.maxSpeed *= previewDiagonal / diagonal;
    }
    return copy;
}

LinesSettingsPanel::LinesSettingsPanel(LinesSettings settings, QSizeF fullArea, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_fullArea(fullArea)
{
    setObjectName(QStringLiteral("linesSettingsPanel"));
    setWindowTitle(QStringLiteral("Screensaver Settings"));
    // The order matters: refresh() uses the sliders, switches and preview that buildPage()
    // creates. As m_previewKey is still empty, this first refresh() also starts the preview.
    buildPage();
    refresh();
}

LinesSettingsPanel::~LinesSettingsPanel() = default;

void LinesSettingsPanel::buildPage()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);

    auto *titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(8, 8, 8, 0);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    const MaterialIcon arrow
        = materialIcon(backIcon, 0, QStringLiteral("\u2190"), 24, back->font());
    back->setFont(arrow.font);
    back->setText(arrow.text);
    // Ends in the same reject() as Cancel, so m_result stays empty.
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    auto *title = new QLabel(QStringLiteral("Screensaver Settings"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    titleBar->addWidget(back);
    titleBar->addWidget(title, 1);
    page->addLayout(titleBar);

    // The preview sits outside the scroll area, so it stays in view while the rows below it are
    // scrolled.
    m_preview = new LinesPreview;
    page->addWidget(m_preview, 0, Qt::AlignHCenter);
    page->addWidget(divider());

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildRows());
    page->addWidget(scroll, 1);
}

// The base class goes first because it turns Escape into reject(); it leaves keys it has no use
// for unaccepted.
void LinesSettingsPanel::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
    // A page in the jukebox's window: no key it leaves goes on to the screen beneath.
    event->accept();
}

// Swallows releases too, or the screen beneath would get the release of a key whose press it never
// saw.
void LinesSettingsPanel::keyReleaseEvent(QKeyEvent *event) { event->accept(); }

// Creates the controls and connects them, but sets no values: those come from the refresh() that
// follows in the constructor. Ownership of all the widgets passes to the returned widget through
// its layouts.
QWidget *LinesSettingsPanel::buildRows()
{
    auto *rows = new QWidget;
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(16, 16, 16, 16);
    // Adds an empty horizontal row at the end of the list; the numbers given to addWidget below
    // are the shares of the width within such a row.
    auto row = [list] {
        auto *layout = new QHBoxLayout;
        list->addLayout(layout);
        return layout;
    };

    // The callbacks take the value by copy and go through change(), so m_settings is altered in
    // one place and the page is shown anew after each edit.
    m_lines = new LinesSlider(QStringLiteral("Lines"), 1, 50, 2, 1,
        QStringLiteral("Set the number of lines to draw."),
        [this](double v) { change([v](auto &s) { s.lineCount = integerPart(v); }); });
    m_tail = new LinesSlider(QStringLiteral("Tail Length"), 1, 2000, 2, 1,
        QStringLiteral("Control the length of the \"tail\" of each line."),
        [this](double v) { change([v](auto &s) { s.tailLength = integerPart(v); }); });
    auto *first = row();
    first->addWidget(m_lines, 1);
    first->addWidget(m_tail, 4);

    m_rotation = new QCheckBox(QStringLiteral("Rotation"));
    m_rotation->setObjectName(QStringLiteral("switch:Rotation"));
    connect(m_rotation, &QCheckBox::toggled, this,
        [this](bool on) { change([on](auto &s) { s.enableRotation = on; }); });
    // Three decimals over -0.1 to 0.1 give 200 steps, and one arrow key press moves by exactly one
    // of them.
    m_rotationSpeed = new LinesSlider(QStringLiteral("Rotation Speed"), -0.1, 0.1, 3, 0.001,
        QStringLiteral("Control how fast the screen rotates (if enabled)."),
        [this](double v) { change([v](auto &s) { s.rotationSpeed = v; }); });
    auto *second = row();
    second->addWidget(m_rotation, 2);
    second->addWidget(m_rotationSpeed, 8);

    m_kaleidoscope = new QCheckBox(QStringLiteral("Kaleidoscope"));
    m_kaleidoscope->setObjectName(QStringLiteral("switch:Kaleidoscope"));
    // The kaleidoscope and the corner mirror exclude each other.
    connect(m_kaleidoscope, &QCheckBox::toggled, this, [this](bool on) {
        // The mirror is cleared in both directions. When switching off, this makes a difference
        // only for a record that held both flags, as a loaded one might.
        change([on](auto &s) {
            s.useKaleidoscope = on;
            s.useQuadrantMirror = false;
        });
    });
    auto *segments = new QWidget;
    auto *segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    m_segmentsLabel = new QLabel;
    m_segmentsLabel->setObjectName(QStringLiteral("label:Segments"));
    // A plain slider, since its positions are the segment counts themselves and need no scaling.
    m_segments = new QSlider(Qt::Horizontal);
    m_segments->setObjectName(QStringLiteral("slider:Segments"));
    m_segments->setAccessibleName(QStringLiteral("Segments"));
    m_segments->setRange(2, 20);
    m_segments->setSingleStep(1);
    m_segments->setPageStep(2);
    m_segments->setTickPosition(QSlider::TicksBelow);
    m_segments->setTickInterval(1);
    m_segments->setFocusPolicy(Qt::StrongFocus);
    connect(m_segments, &QSlider::valueChanged, this,
        [this](int v) { change([v](auto &s) { s.kaleidoscopeSegments = v; }); });
    segmentsLayout->addWidget(m_segmentsLabel);
    segmentsLayout->addWidget(m_segments, 1);
    auto *third = row();
    third->addWidget(m_kaleidoscope, 2);
    third->addWidget(segments, 8);

    m_mirror = new QCheckBox(QStringLiteral("Corner Mirror"));
    m_mirror->setObjectName(QStringLiteral("switch:Corner Mirror"));
    connect(m_mirror, &QCheckBox::toggled, this, [this](bool on) {
        // Switching the mirror off leaves the kaleidoscope alone; only switching it on has to
        // clear the other flag.
        change([on](auto &s) {
            s.useQuadrantMirror = on;
            if (on) {
                s.useKaleidoscope = false;
            }
        });
    });
    m_rainbow = new QCheckBox(QStringLiteral("Rainbow Colors"));
    m_rainbow->setObjectName(QStringLiteral("switch:Rainbow Colors"));
    connect(m_rainbow, &QCheckBox::toggled, this,
        [this](bool on) { change([on](auto &s) { s.useRainbowColors = on; }); });
    auto *fourth = row();
    fourth->addWidget(switchWithHelp(
        m_mirror, QStringLiteral("Mirror the lines in each quarter of the screen.")));
    fourth->addWidget(switchWithHelp(
        m_rainbow, QStringLiteral("Cycles through hues instead of random RGB values.")));

    m_minSpeed = new LinesSlider(
        QStringLiteral("Min Line Speed"), 0.1, 50, 2, 0.1, QString(), [this](double v) {
            // Keeps minSpeed at or below maxSpeed by pushing the other end along. With a maximum
            // of 5, moving the minimum to 8 sets both to 8, and refresh() then moves the second
            // slider too.
            change([v](auto &s) {
                s.minSpeed = v;
                if (v > s.maxSpeed) {
                    s.maxSpeed = v;
                }
            });
        });
    m_maxSpeed = new LinesSlider(
        QStringLiteral("Max Line Speed"), 0.1, 50, 2, 0.1, QString(), [this](double v) {
            change([v](auto &s) {
                s.maxSpeed = v;
                if (v < s.minSpeed) {
                    s.minSpeed = v;
                }
            });
        });
    // Whole numbers again: the slider can stop at 2.75, but colorStep receives 2.
    m_step = new LinesSlider(QStringLiteral("Step"), 1, 500, 2, 1,
        QStringLiteral("Number of lines to wait between (random) color changes."),
        [this](double v) { change([v](auto &s) { s.colorStep = integerPart(v); }); });
    auto *fifth = row();
    fifth->addWidget(m_minSpeed, 2);
    fifth->addWidget(m_maxSpeed, 2);
    fifth->addWidget(m_step, 6);

    list->addSpacing(20);
    auto *heading = new QLabel(QStringLiteral("Color Range (RGB)"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    list->addWidget(heading);

    // Each pair stays in order: a minimum above its maximum raises the maximum, and the
    // other way round.
    const QString names[3]
        = { QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue") };
    for (int c = 0; c < 3; ++c) {
        // Returns references into the record it is given, so writing to low and high below changes
        // the record itself. It captures c by value because the callbacks outlive the loop.
        auto bounds = [c](LinesSettings &s) -> std::pair<qint64 &, qint64 &> {
            if (c == 0) {
                return { s.minRed, s.maxRed };
            }
            if (c == 1) {
                return { s.minGreen, s.maxGreen };
            }
            return { s.minBlue, s.maxBlue };
        };
        // The minimum of colour c goes to index 2c and the maximum to 2c + 1, so green has 2 and
        // 3. refresh() lists its values in the same order.
        m_colourSliders[2 * c] = new LinesSlider(
            QStringLiteral("Min ") + names[c], 0, 255, 2, 1, QString(), [this, bounds](double v) {
                change([v, bounds](auto &s) {
                    auto [low, high] = bounds(s);
                    low = integerPart(v);
                    if (low > high) {
                        high = low;
                    }
                });
            });
        m_colourSliders[2 * c + 1] = new LinesSlider(
            QStringLiteral("Max ") + names[c], 0, 255, 2, 1, QString(), [this, bounds](double v) {
                // The mirror image of the minimum's callback: with a minimum of 100, pulling the
                // maximum down to 60 sets both to 60.
                change([v, bounds](auto &s) {
                    auto [low, high] = bounds(s);
                    high = integerPart(v);
                    if (high < low) {
                        low = high;
                    }
                });
            });
        auto *colourRow = row();
        colourRow->addWidget(m_colourSliders[2 * c], 1);
        colourRow->addWidget(m_colourSliders[2 * c + 1], 1);
    }

    list->addWidget(divider());
    auto *buttons = row();
    auto *apply = actionButton(QStringLiteral("Apply"), QColor(76, 175, 80), Qt::white);
    auto *cancel = actionButton(QStringLiteral("Cancel"), QColor(244, 67, 54), Qt::black);
    auto *save
        = actionButton(QStringLiteral("Save JSON"), QColor(158, 158, 158), QColor(21, 101, 192));
    auto *load
        = actionButton(QStringLiteral("Load JSON"), QColor(158, 158, 158), QColor(21, 101, 192));
    auto *defaults
        = actionButton(QStringLiteral("Default Values"), QColor(255, 152, 0), QColor(21, 101, 192));
    connect(apply, &QPushButton::clicked, this, &LinesSettingsPanel::applySettings);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &LinesSettingsPanel::saveJson);
    connect(load, &QPushButton::clicked, this, &LinesSettingsPanel::loadJson);
    connect(defaults, &QPushButton::clicked, this, &LinesSettingsPanel::restoreDefaults);
    // A stretch before each button and one after the last spread the row evenly.
    for (QPushButton *button : { apply, cancel, save, load, defaults }) {
        buttons->addStretch(1);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    list->addStretch(1);
    return rows;
}

// The edit must be complete when it returns, with paired fields already in order, because
// refresh() shows and previews the record at once. The signals refresh() blocks are the ones that
// lead here, so the call does not come back round.
void LinesSettingsPanel::change(const std::function<void(LinesSettings &)> &edit)
{
    edit(m_settings);
    refresh();
}

// Can be called at any time after buildPage(), and repeating it with the same record and area
// changes nothing on the page.
void LinesSettingsPanel::refresh()
{
    const LinesSettings &s = m_settings;
    m_lines->display(static_cast<double>(s.lineCount), true);
    m_tail->display(static_cast<double>(s.tailLength), true);
    m_rotationSpeed->display(s.rotationSpeed, s.enableRotation);
    m_minSpeed->display(s.minSpeed, true);
    m_maxSpeed->display(s.maxSpeed, true);
    m_step->display(static_cast<double>(s.colorStep), true);
    // Same order as m_colourSliders: minimum before maximum, red, green, blue. The sliders are
    // disabled while rainbow colours are on.
    const qint64 bounds[6] = { s.minRed, s.maxRed, s.minGreen, s.maxGreen, s.minBlue, s.maxBlue };
    for (int i = 0; i < 6; ++i) {
        m_colourSliders[i]->display(static_cast<double>(bounds[i]), !s.useRainbowColors);
    }
    // The label shows the record's own number, while the slider below is held to 2 to 20. A loaded
    // count of 30 reads "Segments: 30" with the handle at 20.
    m_segmentsLabel->setText(
        QStringLiteral("Segments: ") + QString::number(s.kaleidoscopeSegments));
    {
        const QSignalBlocker blocker(m_segments);
        m_segments->setValue(static_cast<int>(std::clamp<qint64>(s.kaleidoscopeSegments, 2, 20)));
    }
    m_segments->setEnabled(s.useKaleidoscope);
    m_segmentsLabel->setEnabled(s.useKaleidoscope);
    const std::pair<QCheckBox *, bool> switches[] = {
        { m_rotation, s.enableRotation },
        { m_kaleidoscope, s.useKaleidoscope },
        { m_mirror, s.useQuadrantMirror },
        { m_rainbow, s.useRainbowColors },
    };
    // Blocked for the same reason as the sliders: setChecked emits toggled, and the kaleidoscope's
    // handler would clear the mirror flag while the record is only being shown.
    for (const auto &[box, on] : switches) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }

    // The size given by the caller wins, then the primary area, then the size of the primary
    // screen. It is worked out on each call, so a primary area that changes later alters the
    // preview's speeds.
    QSizeF full = m_fullArea;
    if (full.isEmpty()) {
        const QRectF area = primaryArea.value();
        // The condition is the whole "empty and a screen exists"; with an empty area and no
        // screen, the empty size goes on and the speeds are not scaled.
        full = area.isEmpty() && QGuiApplication::primaryScreen()
            ? QSizeF(QGuiApplication::primaryScreen()->size())
            : area.size();
    }
    const LinesSettings previewSettings = linesPreviewSettings(s, full);
    // Restarts the preview only when the hash of what it runs differs. Dragging Lines from 11.2 to
    // 11.7 leaves the count at 11, so the running preview is not disturbed.
    const size_t key = qHash(previewSettings);
    if (m_previewKey != key) {
        m_previewKey = key;
        m_preview->restart(previewSettings);
    }
}

// Globals and m_result are set before the signal, so a receiver finds both up to date. accept()
// comes last because it closes the page, and a panel with WA_DeleteOnClose is deleted after that.
void LinesSettingsPanel::applySettings()
{
    applyLinesSettings(m_settings);
    m_result = m_settings;
    Q_EMIT applied(m_settings);
    accept();
}

// Saves the record as it stands on the page, applied or not, under the name of the configured
// saver. The page stays open.
void LinesSettingsPanel::saveJson()
{
    const QString name = screenSaver;
    // No notice on failure; saveLinesSettingsJson has logged it.
    if (!saveLinesSettingsJson(name, m_settings)) {
        return;
    }
    showSnackbar(infoNotice(
        QChar(savedIcon), QStringLiteral("Saved \"") + name + QStringLiteral("\" settings."))
                     .within(primaryArea.value())
                     .slides(500, 1000, 500));
}

// Replaces the page's record only; the globals wait for Apply. When loading fails, the record and
// the controls stay as they were and the notice gives the reason.
void LinesSettingsPanel::loadJson()
{
    const QString name = screenSaver;
    const LinesSettingsLoad loaded = loadLinesSettingsJson(name);
    if (loaded.settings) {
        m_settings = *loaded.settings;
        refresh();
        showSnackbar(infoNotice(
            QChar(loadedIcon), QStringLiteral("Loaded \"") + name + QStringLiteral("\" settings."))
                         .within(primaryArea.value()));
    } else {
        showSnackbar(
            errorNotice(QChar(loadErrorIcon), QStringLiteral("Load error: ") + loaded.error)
                .within(primaryArea.value())
                .slides(500, 1000, 500));
    }
}

// Like a load, this touches the page's record alone, so Cancel still drops it.
void LinesSettingsPanel::restoreDefaults()
{
    m_settings = defaultLinesSettings();
    refresh();
}

LinesSettingsPanel *openLinesSettingsPanel(QWidget *parent, const LinesSettings &settings,
    std::function<void(const LinesSettings &)> onApply, QSizeF fullArea)
{
    // With no parent the size stays empty, and refresh() falls back to the primary area.
    if (fullArea.isEmpty() && parent) {
        fullArea = QSizeF(parent->window()->size());
    }
    auto *panel = new LinesSettingsPanel(settings, fullArea, parent);
    // The caller must not use the returned pointer once the page has closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The pointer shows over the page whatever hides it over the saver beneath.
    panel->setCursor(Qt::ArrowCursor);
    // Connecting an empty std::function would throw when Apply calls it.
    if (onApply) {
        // The panel is also the context object, so the connection ends with it.
        QObject::connect(panel, &LinesSettingsPanel::applied, panel, onApply);
    }
    if (parent) {
        showPageOverSaver(panel, parent);
    } else {
        panel->show();
    }
    return panel;
}
