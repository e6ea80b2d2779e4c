/*
 * Runs the Qt display and window services against the real screens and a real widget of the test's
 * application. The window test follows one widget from placing and showing through a refused close
 * to a move and resize, gathering event names from one listener, and ends with a service whose
 * widget has been deleted.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include "TestSupport.h"
#include "platform/QtDisplayService.h"
#include "platform/QtWindowService.h"

TEST(QtDisplayService, NamesDisplaysByPositionAndReportsThePrimary)
{
    QtDisplayService service;
    const auto all = service.allDisplays();
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all.value->size(), QGuiApplication::screens().size());
    for (qsizetype i = 0; i < all.value->size(); ++i) {
        const DisplayInfo &d = all.value->at(i);
        EXPECT_EQ(d.name, QString("DISPLAY%1").arg(i + 1));
        EXPECT_FALSE(d.size.isEmpty());
        if (i > 0) {
            // Numbers follow the desktop from left to right; equal x is allowed, as for screens
            // stacked on each other.
            EXPECT_LE(all.value->at(i - 1).visiblePosition->x(), d.visiblePosition->x());
        }
    }
    const auto primary = service.primaryDisplay();
    ASSERT_TRUE(primary.ok());
    ASSERT_TRUE(primary.value->has_value());
    // The first star opens the result, the second the optional display inside it.
    EXPECT_TRUE(all.value->contains(**primary.value));
}

TEST(QtWindowService, ReportsEventsByNameAndKeepsAPreventedWindowOpen)
{
    QWidget widget;
    QtWindowService service(&widget);
    QStringList events;
    // Declared after the list it writes to, so the subscription is destroyed first.
    const Subscription listening
        = service.addListener([&](const QString &name) { events << name; });
    ASSERT_TRUE(service.setBounds(QRectF(40, 30, 320, 200)).ok());
    ASSERT_TRUE(runTask(service.showWhenReady({ .size = QSizeF(320, 200), .title = "T" })).ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(*service.bounds().value, QRectF(40, 30, 320, 200));
    EXPECT_EQ(widget.windowTitle(), QString("T"));

    service.setPreventClose(true);
    // QWidget::close() returns false when the close event is ignored, yet the listener must still
    // hear of the attempt.
    EXPECT_FALSE(widget.close());
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(events.contains("close"));

    // x goes from 40 to 60 and the width from 320 to 400, so one call both moves and resizes.
    ASSERT_TRUE(service.setBounds(QRectF(60, 30, 400, 200)).ok());
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.contains("resized"));
    EXPECT_TRUE(events.contains("moved"));

    // A window that is gone gives failures, not crashes.
    QWidget *gone = new QWidget;
    QtWindowService orphan(gone);
    delete gone;
    EXPECT_FALSE(orphan.bounds().ok());
    EXPECT_FALSE(orphan.setTitle("x").ok());
    EXPECT_FALSE(runTask(orphan.showWhenReady({})).ok());
}
