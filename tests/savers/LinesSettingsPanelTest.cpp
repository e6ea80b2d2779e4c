// The lines settings panel: its labels, the rules that tie switches and bounds together,
// what Apply, Cancel, Default Values, Load and Save do, keyboard use, and the saver's
// settings button that opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "RecordingPresenter.h"
#include "TestSupport.h"
#include "display/ScreenAreas.h"
#include "models/Snackbar.h"
#include "savers/LinesPreview.h"
#include "savers/LinesSaver.h"
#include "savers/LinesSettingsButton.h"
#include "savers/LinesSettingsFile.h"
#include "savers/LinesSettingsPanel.h"
#include "savers/SaverWidget.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"

namespace {

// Gives each test a new panel with default settings for a 1920 x 1080 area, and a snackbar queue
// that reports to a recording presenter. Tests reach the controls through their object names, such
// as "slider:Lines", as a user would reach them by their captions. The queue and the settings are
// globals, so set-up and tear-down have to bring them to a known state.
class LinesPanelTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The queue outlives a single test, so leftovers are dropped before the new presenter is
        // attached.
        snackbarQueue().clear();
        snackbarQueue().setPresenter(&presenter);
        // Notices must be let through here, or the load and save tests would find an empty queue.
        snackbarsSuppressed.reset(false);
        notificationsEnabled.reset(true);
        // This name turns up in the notices, as in: Saved "lines" settings.
        screenSaver = QStringLiteral("lines");
        panel = std::make_unique<LinesSettingsPanel>(defaultLinesSettings(), QSizeF(1920, 1080));
    }
    void TearDown() override
    {
        // The panel goes first, while the queue and the globals it works with are still set up.
        panel.reset();
        snackbarQueue().clear();
        // The presenter is a member of the fixture and dies with it, so the global queue must let
        // go of the pointer now.
        snackbarQueue().setPresenter(nullptr);
        snackbarsSuppressed.reset(true);
        notificationsEnabled.reset(true);
        AppFolderTest::TearDown();
    }

    QSlider *slider(const QString &name) const
    {
        // A wrong name is reported here with its text, which a bare null pointer further on would
        // not tell.
        auto *found = panel->findChild<QSlider *>(QStringLiteral("slider:") + name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString label(const QString &name) const
    {
        auto *found = panel->findChild<QLabel *>(QStringLiteral("label:") + name);
        // A missing label gives an empty string, so the comparison in the test fails with a
        // readable message instead of a crash.
        return found ? found->text() : QString();
    }
    QCheckBox *toggle(const QString &name) const
    {
        return panel->findChild<QCheckBox *>(QStringLiteral("switch:") + name);
    }
    QPushButton *button(const QString &name) const { return panel->findChild<QPushButton *>(name); }
    // Moves a continuous slider (two decimals unless said) to the value.
    void move(const QString &name, double value, double minimum, int decimals = 2)
    {
        // A QSlider counts in whole numbers, so the position is the number of steps above the
        // minimum: 0.3 with a minimum of 0.1 and two decimals is position 20. Rounding keeps a
        // product that falls just short of a whole number from losing a step.
        slider(name)->setValue(
            static_cast<int>(std::lround((value - minimum) * std::pow(10, decimals))));
    }
    QString notice() const
    {
        // Reads the snackbar being shown; no snackbar and one without a title both give an empty
        // string.
        return snackbarQueue().current() ? snackbarQueue().current()->title.value_or(QString())
                                         : QString();
    }

    RecordingPresenter presenter;

    // Held by pointer so that a test can replace the panel with one that starts from other
    // settings.
    std::unique_ptr<LinesSettingsPanel> panel;
};

} // namespace

TEST(LinesPanelLabels, WholeValuesShowNoDecimals)
{
    struct Case
    {
        const char *label;
        double value;
        int decimals;
        const char *text;
    };
    // The decimals go only when the value is whole. -0.0999999 rounds to -0.100 and keeps them,
    // since it isn't whole itself. 0.125 is exact in binary, a true tie, and goes up to 0.13.
    const Case cases[] = {
        { "Lines", 10, 2, "Lines: 10" },
        { "Min Line Speed", 0.5, 2, "Min Line Speed: 0.50" },
        { "Max Line Speed", 15.0, 2, "Max Line Speed: 15" },
        { "Rotation Speed", 0.005, 3, "Rotation Speed: 0.005" },
        { "Rotation Speed", -0.0999999, 3, "Rotation Speed: -0.100" },
        { "Lines", 100, 2, "Lines: 100" },
        { "Min Line Speed", 0.125, 2, "Min Line Speed: 0.13" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(linesSliderLabel(QString::fromUtf8(c.label), c.value, c.decimals),
            QString::fromUtf8(c.text));
    }
}

TEST(LinesPanelPreview, SpeedsScaleByTheRatioOfTheDiagonals)
{
    LinesSettings s = defaultLinesSettings();
    const LinesSettings preview = linesPreviewSettings(s, QSizeF(1920, 1080));
    // The constant is the diagonal of 300 x 200. Against 1920 x 1080, diagonal about 2202.9, the
    // factor is about 0.164, so a top speed of 15 becomes about 2.46 in the preview.
    const double factor = 360.5551275463989 / std::hypot(1920.0, 1080.0);
    EXPECT_DOUBLE_EQ(preview.minSpeed, 0.5 * factor);
    EXPECT_DOUBLE_EQ(preview.maxSpeed, 15.0 * factor);
    // Only the speeds are scaled; the tail is a number of entries and stays as it is.
    EXPECT_EQ(preview.tailLength, s.tailLength);
    // An area with the same diagonal as the preview has a factor of exactly 1.
    EXPECT_EQ(linesPreviewSettings(s, QSizeF(300, 200)).maxSpeed, 15.0);
}

TEST_F(LinesPanelTest, ShowsTheRecordAndEditsIt)
{
    EXPECT_EQ(label(QStringLiteral("Lines")), QStringLiteral("Lines: 1"));
    EXPECT_EQ(label(QStringLiteral("Tail Length")), QStringLiteral("Tail Length: 80"));
    EXPECT_EQ(label(QStringLiteral("Min Line Speed")), QStringLiteral("Min Line Speed: 0.50"));
    EXPECT_EQ(label(QStringLiteral("Max Line Speed")), QStringLiteral("Max Line Speed: 15"));
    EXPECT_EQ(label(QStringLiteral("Segments")), QStringLiteral("Segments: 6"));
    // The preview may have restarted while the panel was built, so the count is compared with this
    // value and not with zero.
    const int restarts = panel->preview()->restarts();

    // The slider stops at 12.6, but the record holds whole lines and takes 12.
    move(QStringLiteral("Lines"), 12.6, 1); // integer part
    EXPECT_EQ(panel->settings().lineCount, 12);
    EXPECT_EQ(label(QStringLiteral("Lines")), QStringLiteral("Lines: 12"));
    EXPECT_EQ(panel->preview()->restarts(), restarts + 1);
    EXPECT_EQ(panel->preview()->saver()->settings().lineCount, 12);

    // 40.9 becomes 40 and not 41: the fraction is cut off, not rounded.
    move(QStringLiteral("Min Red"), 40.9, 0);
    EXPECT_EQ(panel->settings().minRed, 40);
}

TEST_F(LinesPanelTest, SwitchesExcludeEachOtherAndBoundsStayInOrder)
{
    QCheckBox *kaleidoscope = toggle(QStringLiteral("Kaleidoscope"));
    QCheckBox *mirror = toggle(QStringLiteral("Corner Mirror"));
    ASSERT_TRUE(kaleidoscope && mirror);
    mirror->click();
    EXPECT_TRUE(panel->settings().useQuadrantMirror);
    kaleidoscope->click(); // on: the mirror goes off
    EXPECT_TRUE(panel->settings().useKaleidoscope);
    EXPECT_FALSE(panel->settings().useQuadrantMirror);
    EXPECT_FALSE(mirror->isChecked());
    EXPECT_TRUE(slider(QStringLiteral("Segments"))->isEnabled());
    mirror->click(); // on: the kaleidoscope goes off
    EXPECT_FALSE(panel->settings().useKaleidoscope);
    EXPECT_FALSE(slider(QStringLiteral("Segments"))->isEnabled());
    mirror->click(); // off: the kaleidoscope stays off
    EXPECT_FALSE(panel->settings().useKaleidoscope);
    EXPECT_FALSE(panel->settings().useQuadrantMirror);
    kaleidoscope->click();
    kaleidoscope->click(); // off, with the mirror off: both off
    EXPECT_FALSE(panel->settings().useKaleidoscope);
    EXPECT_FALSE(panel->settings().useQuadrantMirror);

    // The maximum goes below the minimum of 0.5 and pulls it down to 0.3. The next move does the
    // reverse: a minimum of 20 pushes the maximum up. The bound that was moved last wins.
    move(QStringLiteral("Max Line Speed"), 0.3, 0.1);
    // The value is calculated back from a slider position, so it can differ from 0.3 in the last
    // digits.
    EXPECT_NEAR(panel->settings().maxSpeed, 0.3, 1e-9);
    EXPECT_NEAR(panel->settings().minSpeed, 0.3, 1e-9);
    move(QStringLiteral("Min Line Speed"), 20, 0.1);
    EXPECT_NEAR(panel->settings().maxSpeed, 20, 1e-9);

    move(QStringLiteral("Max Green"), 100, 0);
    move(QStringLiteral("Min Green"), 250, 0);
    EXPECT_EQ(panel->settings().minGreen, 250);
    EXPECT_EQ(panel->settings().maxGreen, 250);
    // Takes both blue bounds down to the end of the range, where they may be equal.
    move(QStringLiteral("Max Blue"), 3, 0);
    move(QStringLiteral("Min Blue"), 0, 0);
    move(QStringLiteral("Max Blue"), 0, 0);
    EXPECT_EQ(panel->settings().maxBlue, 0);
    EXPECT_EQ(panel->settings().minBlue, 0);
    // Only Min Green was moved last, yet the label of the other bound has to follow.
    EXPECT_EQ(label(QStringLiteral("Max Green")), QStringLiteral("Max Green: 250"));
}

TEST_F(LinesPanelTest, DisabledSlidersStillShowTheirValues)
{
    EXPECT_FALSE(slider(QStringLiteral("Rotation Speed"))->isEnabled());
    EXPECT_EQ(label(QStringLiteral("Rotation Speed")), QStringLiteral("Rotation Speed: 0"));
    toggle(QStringLiteral("Rotation"))->click();
    EXPECT_TRUE(slider(QStringLiteral("Rotation Speed"))->isEnabled());
    // The rotation slider has three decimals and starts at -0.1, so -0.005 is position 95.
    move(QStringLiteral("Rotation Speed"), -0.005, -0.1, 3);
    EXPECT_EQ(label(QStringLiteral("Rotation Speed")), QStringLiteral("Rotation Speed: -0.005"));
    // Switching rotation off disables the slider but keeps its value for the next time.
    toggle(QStringLiteral("Rotation"))->click();
    EXPECT_FALSE(slider(QStringLiteral("Rotation Speed"))->isEnabled());
    EXPECT_EQ(label(QStringLiteral("Rotation Speed")), QStringLiteral("Rotation Speed: -0.005"));

    // The rainbow table has its own colours, so the six bounds for random colours have no effect
    // and are disabled.
    toggle(QStringLiteral("Rainbow Colors"))->click();
    for (const char *name :
        { "Min Red", "Max Red", "Min Green", "Max Green", "Min Blue", "Max Blue" }) {
        EXPECT_FALSE(slider(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // A value beyond the slider's range is shown, not clamped.
    LinesSettings many = defaultLinesSettings();
    many.lineCount = 100;
    panel = std::make_unique<LinesSettingsPanel>(many, QSizeF(1920, 1080));
    EXPECT_EQ(label(QStringLiteral("Lines")), QStringLiteral("Lines: 100"));
    // The slider can't reach 100, and its limited position must not be written back to the record.
    EXPECT_EQ(panel->settings().lineCount, 100);
}

TEST_F(LinesPanelTest, ApplyWritesTheGlobalsAndCancelDoesNot)
{
    // A value that neither the panel nor the defaults hold, so a write by Cancel would be noticed.
    linesLineQuantity = 7;
    move(QStringLiteral("Lines"), 30, 1);
    move(QStringLiteral("Step"), 99, 1);
    button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(panel->result(), std::nullopt);
    EXPECT_EQ(linesLineQuantity, 7);
    // The panel has its own result(), which returns the settings, so the dialog's code has to be
    // asked for by the base class name.
    EXPECT_EQ(panel->QDialog::result(), QDialog::Rejected);

    panel = std::make_unique<LinesSettingsPanel>(defaultLinesSettings(), QSizeF(1920, 1080));
    std::optional<LinesSettings> applied;
    // The signal is delivered during the click, so the local variable is already filled when the
    // next check reads it.
    QObject::connect(
        panel.get(), &LinesSettingsPanel::applied, [&](const LinesSettings &s) { applied = s; });
    move(QStringLiteral("Lines"), 30, 1);
    move(QStringLiteral("Step"), 99, 1);
    button(QStringLiteral("Apply"))->click();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->lineCount, 30);
    EXPECT_EQ(panel->result(), applied);
    EXPECT_EQ(linesLineQuantity, 30);
    EXPECT_EQ(linesColorStep, 99);
    // Reading all globals back must give the applied record, which covers the fields not checked
    // one by one.
    EXPECT_EQ(linesSettingsFromGlobals(), *applied);
}

TEST_F(LinesPanelTest, DefaultValuesReplaceTheRecordAndRestartThePreview)
{
    LinesSettings odd = defaultLinesSettings();
    odd.lineCount = 9;
    odd.tailLength = 500;
    panel = std::make_unique<LinesSettingsPanel>(odd, QSizeF(1920, 1080));
    // The preview runs the panel's own line count, so the nine lines here show that the drop to
    // one comes from the button.
    EXPECT_EQ(panel->preview()->saver()->lines().size(), 9u);
    button(QStringLiteral("Default Values"))->click();
    EXPECT_EQ(panel->settings(), defaultLinesSettings());
    EXPECT_EQ(panel->preview()->saver()->lines().size(), 1u);
    EXPECT_EQ(panel->preview()->saver()->settings().tailLength, 80);
}

TEST_F(LinesPanelTest, SaveAndLoadGoThroughTheFileAndNotify)
{
    // Nothing has been saved yet, so the first load has to fail.
    button(QStringLiteral("Load JSON"))->click();
    EXPECT_EQ(notice(), QStringLiteral("Load error: Exception: Settings file not found."));
    EXPECT_EQ(snackbarQueue().current()->backgroundColor, snackbarErrorColor);
    EXPECT_EQ(snackbarQueue().current()->holdMs, 1000);

    move(QStringLiteral("Lines"), 20, 1);
    button(QStringLiteral("Save JSON"))->click();
    EXPECT_TRUE(QFile::exists(screenSaverSettingsPath()));
    // Clears the earlier notices so that notice() reads the one from the second save, which writes
    // over an existing file.
    snackbarQueue().clear();
    button(QStringLiteral("Save JSON"))->click();
    EXPECT_EQ(notice(), QStringLiteral("Saved \"lines\" settings."));
    EXPECT_EQ(linesLineQuantity, 1); // saving applies nothing

    // Goes back to one line, so the 20 found after the load must have come from the file.
    button(QStringLiteral("Default Values"))->click();
    snackbarQueue().clear();
    button(QStringLiteral("Load JSON"))->click();
    EXPECT_EQ(notice(), QStringLiteral("Loaded \"lines\" settings."));
    EXPECT_EQ(panel->settings().lineCount, 20);
    EXPECT_EQ(panel->preview()->saver()->lines().size(), 20u);

    // A load followed by Cancel changes nothing outside the panel.
    button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(linesLineQuantity, 1);

    // 10.0 is a whole number in value but written as a decimal, and the field accepts only an
    // integer.
    writeFileBytes(screenSaverSettingsPath(), R"({"lines":{"lineCount":10.0}})");
    panel = std::make_unique<LinesSettingsPanel>(defaultLinesSettings(), QSizeF(1920, 1080));
    snackbarQueue().clear();
    button(QStringLiteral("Load JSON"))->click();
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Load error: Type error: \"lineCount\"")))
        << notice().toStdString();
    // A load that fails leaves the record as it was; no part of the file is taken over.
    EXPECT_EQ(panel->settings(), defaultLinesSettings());
}

TEST_F(LinesPanelTest, WorksFromTheKeyboard)
{
    panel->show();
    QSlider *lines = slider(QStringLiteral("Lines"));
    lines->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(lines, &right);
    // An arrow key moves a whole line, from 1 to 2, although the slider counts in hundredths. Page
    // Up adds ten, giving 12.
    EXPECT_EQ(panel->settings().lineCount, 2);
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(lines, &pageUp);
    EXPECT_EQ(panel->settings().lineCount, 12);
    // A check box toggles when the space bar is let go, so both the press and the release are
    // sent.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCheckBox *rotation = toggle(QStringLiteral("Rotation"));
    QApplication::sendEvent(rotation, &space);
    QApplication::sendEvent(rotation, &spaceUp);
    EXPECT_TRUE(panel->settings().enableRotation);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape acts as Cancel: the dialog hides and no settings are returned.
    QApplication::sendEvent(panel.get(), &escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->result(), std::nullopt);
}

TEST_F(LinesPanelTest, TheSaversButtonOpensThePanelAndApplyReachesTheRunningSaver)
{
    // Set before the widget is built, because the button exists only if the switch was on at that
    // time.
    linesShowSettingsButton = true;
    linesLineQuantity = 2;
    SaverWidget widget(makeLinesSaver, QSizeF(640, 480));
    auto *saver = dynamic_cast<LinesSaver *>(widget.saver());
    ASSERT_NE(saver, nullptr);
    auto *settingsButton = widget.findChild<LinesSettingsButton *>();
    ASSERT_NE(settingsButton, nullptr);
    // The right edge of a QRect is x + width - 1, hence the extra 1 beside the margin of 16: the
    // corner is at (623, 463).
    EXPECT_EQ(settingsButton->geometry().bottomRight(), QPoint(640 - 16 - 1, 480 - 16 - 1));
    settingsButton->click();
    auto *opened = widget.findChild<LinesSettingsPanel *>();
    ASSERT_NE(opened, nullptr);
    // Outside a saver run it covers the window it was opened in.
    EXPECT_FALSE(opened->isWindow());
    EXPECT_EQ(opened->geometry(), widget.rect());
    // The panel starts from what the running saver uses, here two lines, and not from the
    // defaults.
    EXPECT_EQ(opened->settings(), saver->settings());
    // Position 500 is 5.00 above the minimum of 1.
    opened->findChild<QSlider *>(QStringLiteral("slider:Lines"))->setValue(500); // 6 lines
    // Nothing reaches the saver before Apply.
    EXPECT_EQ(saver->lines().size(), 2u);
    opened->applySettings();
    // Apply reaches both the running saver and the globals, so the next saver starts with six
    // lines too.
    EXPECT_EQ(saver->settings().lineCount, 6);
    EXPECT_EQ(saver->lines().size(), 6u);
    EXPECT_EQ(linesLineQuantity, 6);
    // Closed (it goes at the next turn of the loop).
    EXPECT_TRUE(opened->isHidden());

    linesShowSettingsButton = false;
    SaverWidget plainWidget(makeLinesSaver, QSizeF(640, 480));
    EXPECT_EQ(plainWidget.findChild<LinesSettingsButton *>(), nullptr);
}
