#include <clocale>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "FloorResets.h"
#include "skins/ProgramFonts.h"

namespace {

// The offscreen platform keeps a pointer of its own, at the screen's top-left corner at
// start and wherever an earlier test moved it. A window shown over it gets an Enter, and
// whatever lies there starts its hover animation, so every test starts with the pointer
// parked away from every window.
class ParkThePointer : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QCursor::setPos(-10000, -10000);
        }
    }
};

// Every test starts where a fresh process starts: every floor's globals at their start
// values, whatever the tests before it left.
class StartFromStartValues : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override { resetEveryFloorForTesting(); }
};

} // namespace

// One QApplication for the whole test program; widgets and timers need it.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // As the program does: its own fonts before anything is drawn.
    registerProgramFonts();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ParkThePointer);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartFromStartValues);
    return RUN_ALL_TESTS();
}
