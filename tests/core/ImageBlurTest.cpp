// The software blur of the glows, shadows and the slideshow's fade.
#include <gtest/gtest.h>

#include <QImage>

#include "core/ImageBlur.h"

TEST(ImageBlur, KeepsAnEvenImageAndItsEdges)
{
    for (const auto format : { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied }) {
        QImage image(37, 23, format);
        image.fill(QColor(200, 40, 90));
        blurImage(image, 6);
        for (const QPoint p : { QPoint(0, 0), QPoint(36, 22), QPoint(18, 11), QPoint(0, 22) }) {
            EXPECT_EQ(image.pixelColor(p), QColor(200, 40, 90)) << p.x() << "," << p.y();
        }
    }
}

TEST(ImageBlur, SpreadsASpotEvenlyOnEverySide)
{
    QImage image(81, 81, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 36; y <= 44; ++y) {
        for (int x = 36; x <= 44; ++x) {
            image.setPixelColor(x, y, QColor(255, 255, 255));
        }
    }
    QImage wide = image;
    blurImage(image, 3);
    const int centre = qAlpha(image.pixel(40, 40));
    EXPECT_GT(centre, 180);
    EXPECT_LT(centre, 255);
    for (int d = 1; d <= 12; ++d) {
        const int right = qAlpha(image.pixel(40 + d, 40));
        EXPECT_NEAR(qAlpha(image.pixel(40 - d, 40)), right, 1) << d;
        EXPECT_NEAR(qAlpha(image.pixel(40, 40 + d)), right, 1) << d;
        EXPECT_NEAR(qAlpha(image.pixel(40, 40 - d)), right, 1) << d;
        EXPECT_LE(right, qAlpha(image.pixel(40 + d - 1, 40)));
    }
    EXPECT_GT(qAlpha(image.pixel(40 + 6, 40)), 0);
    EXPECT_EQ(qAlpha(image.pixel(40 + 20, 40)), 0);
    // A wider blur spreads it further.
    blurImage(wide, 8);
    EXPECT_LT(qAlpha(wide.pixel(40, 40)), centre);
    EXPECT_GT(qAlpha(wide.pixel(40 + 12, 40)), qAlpha(image.pixel(40 + 12, 40)));

    QImage sharp(5, 5, QImage::Format_ARGB32_Premultiplied);
    sharp.fill(Qt::transparent);
    sharp.setPixelColor(2, 2, QColor(Qt::white));
    blurImage(sharp, 0.3);
    EXPECT_EQ(sharp.pixelColor(2, 2), QColor(Qt::white));
}
