#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QSizeF>

#include "savers/LinesSettings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class LinesPreview;
class LinesSlider;

// "Lines: 10", "Min Line Speed: 0.50", "Max Line Speed: 15": a value without a fraction
// shows as a whole number, any other with the given decimals.
QString linesSliderLabel(const QString &label, double value, int decimals = 2);
// The record the preview runs: the speeds scaled by the ratio of the preview's diagonal
// to the diagonal of the full saver area, so lines cross the small box as they would
// cross the screen.
LinesSettings linesPreviewSettings(const LinesSettings &settings, QSizeF fullArea);

// The page on which the lines saver's settings are edited while a preview shows them: a
// full page in the jukebox's window, over the running saver.
// Every control edits the panel's own record at once; nothing reaches the globals or a
// running saver until Apply. Cancel, Escape and the back arrow close it without a result.
class LinesSettingsPanel : public QDialog
{
    Q_OBJECT
public:
    // fullArea: the size of the area the saver runs on, for the preview's speeds.
    LinesSettingsPanel(LinesSettings settings, QSizeF fullArea, QWidget *parent = nullptr);
    ~LinesSettingsPanel() override;

    const LinesSettings &settings() const { return m_settings; }
    // The record Apply closed the panel with; nothing after Cancel.
    const std::optional<LinesSettings> &result() const { return m_result; }
    LinesPreview *preview() const { return m_preview; }

    // The buttons' actions.
    void applySettings();
    void saveJson();
    void loadJson();
    void restoreDefaults();

Q_SIGNALS:
    void applied(const LinesSettings &settings);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildPage();
    QWidget *buildRows();
    // Shows the record: every label, slider position, switch and enabled state, and
    // restarts the preview when the record changed.
    void refresh();
    void change(const std::function<void(LinesSettings &)> &edit);

    LinesSettings m_settings;
    QSizeF m_fullArea;
    std::optional<LinesSettings> m_result;
    std::optional<size_t> m_previewKey;

    LinesPreview *m_preview = nullptr;
    LinesSlider *m_lines = nullptr;
    LinesSlider *m_tail = nullptr;
    QCheckBox *m_rotation = nullptr;
    LinesSlider *m_rotationSpeed = nullptr;
    QCheckBox *m_kaleidoscope = nullptr;
    QLabel *m_segmentsLabel = nullptr;
    QSlider *m_segments = nullptr;
    QCheckBox *m_mirror = nullptr;
    QCheckBox *m_rainbow = nullptr;
    LinesSlider *m_minSpeed = nullptr;
    LinesSlider *m_maxSpeed = nullptr;
    LinesSlider *m_step = nullptr;
    LinesSlider *m_colourSliders[6] = {};
};

// Opens the panel (not blocking the event loop) with a copy of settings as a full page over
// the saver run parent belongs to, or over parent's window; on Apply the globals are
// written and onApply receives the record. The panel deletes itself when it closes.
// fullArea defaults to the size of parent's window.
LinesSettingsPanel *openLinesSettingsPanel(QWidget *parent, const LinesSettings &settings,
    std::function<void(const LinesSettings &)> onApply, QSizeF fullArea = QSizeF());
