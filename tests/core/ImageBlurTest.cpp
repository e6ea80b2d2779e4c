// The software blur of the glows, shadows and the slideshow's fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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

namespace {

// The blur written out plainly, pixel by pixel: three boxes down the columns, then three
// along the rows, each rounding to the nearest byte, the edge pixels repeated.
QImage plainBlur(QImage image, qreal sigma)
{
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const qreal m
        = (12.0 * sigma * sigma - 3 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4.0);
    const int lowerCount = static_cast<int>(std::lround(m));
    auto byteAt = [](const QImage &from, int x, int y, int channel) {
        x = std::clamp(x, 0, from.width() - 1);
        y = std::clamp(y, 0, from.height() - 1);
        return int(from.constScanLine(y)[4 * x + channel]);
    };
    for (const bool down : { true, false }) {
        for (int pass = 0; pass < 3; ++pass) {
            const int radius = ((pass < lowerCount ? lower : lower + 2) - 1) / 2;
            if (radius <= 0) {
                continue;
            }
            const int box = 2 * radius + 1;
            const QImage from = image.copy();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    for (int channel = 0; channel < 4; ++channel) {
                        int sum = box / 2;
                        for (int k = -radius; k <= radius; ++k) {
                            sum += down ? byteAt(from, x, y + k, channel)
                                        : byteAt(from, x + k, y, channel);
                        }
                        image.scanLine(y)[4 * x + channel]
                            = static_cast<uchar>((sum * (65536 / box)) >> 16);
                    }
                }
            }
        }
    }
    return image;
}

} // namespace

// The fast passes work on many lanes at once, in strips and with a ring of kept rows: every
// byte must still come out as the plain definition has it, at the edges, in the odd lanes
// at the end of a row, for sizes below one box and in an image that is a view of a wider one.
TEST(ImageBlur, GivesTheBytesOfThePlainBoxPasses)
{
    std::mt19937 random(7);
    struct Case
    {
        QSize size;
        qreal sigma;
        QImage::Format format;
    };
    const Case cases[] = {
        { { 1, 1 }, 3, QImage::Format_ARGB32_Premultiplied },
        { { 3, 2 }, 6, QImage::Format_ARGB32_Premultiplied },
        { { 37, 19 }, 1.5, QImage::Format_ARGB32_Premultiplied },
        { { 41, 23 }, 2.5, QImage::Format_RGB32 },
        { { 67, 35 }, 6, QImage::Format_ARGB32_Premultiplied },
        { { 18, 70 }, 10, QImage::Format_RGB32 },
        { { 90, 17 }, 40, QImage::Format_ARGB32_Premultiplied },
        { { 33, 9 }, 0.7, QImage::Format_ARGB32_Premultiplied },
    };
    for (const Case &c : cases) {
        QImage image(c.size, c.format);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int a = c.format == QImage::Format_RGB32 ? 255 : int(random() % 256);
                const auto v = random();
                image.setPixel(
                    x, y, qPremultiply(qRgba(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, a)));
            }
        }
        const QImage expected = plainBlur(image, c.sigma);
        blurImage(image, c.sigma);
        EXPECT_EQ(image, expected)
            << c.size.width() << "x" << c.size.height() << " sigma " << c.sigma;
    }
    // A view of part of a wider image: its rows lie further apart than its width.
    QImage wide(120, 40, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    for (int i = 0; i < 400; ++i) {
        wide.setPixel(int(random() % 120), int(random() % 40), qRgba(200, 100, 50, 255));
    }
    QImage view(wide.bits(), 70, 30, wide.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    const QImage expected = plainBlur(view.copy(), 1.5);
    const QImage beside = wide.copy(70, 0, 50, 40);
    blurImage(view, 1.5);
    EXPECT_EQ(view.copy(), expected);
    EXPECT_EQ(wide.copy(70, 0, 50, 40), beside);
}

// A part of a picture blurred on its own, with the reach around it, must be the whole
// picture's blur there to the byte (a saver blurs only what changed and keeps the rest):
// inside the picture, at its edges and corners, for small and large blurs; the target
// stays as it was outside the part, and a spot's blur ends at the reach.
TEST(ImageBlur, APartBlursAsTheWholePictureDoesThere)
{
    std::mt19937 random(11);
    for (const qreal sigma : { 0.7, 1.5, 6.0, 10.0 }) {
        const int reach = blurReach(sigma);
        // A bar of white: its blur spreads beside it, and not beyond the reach.
        QImage bar(6 * reach + 9, 3, QImage::Format_ARGB32_Premultiplied);
        bar.fill(Qt::transparent);
        const int left = 3 * reach + 2;
        for (int x = left; x < bar.width(); ++x) {
            for (int y = 0; y < 3; ++y) {
                bar.setPixelColor(x, y, QColor(Qt::white));
            }
        }
        blurImage(bar, sigma);
        EXPECT_GT(qAlpha(bar.pixel(left - 1, 1)), 0) << sigma;
        EXPECT_EQ(qAlpha(bar.pixel(left - reach - 1, 1)), 0) << sigma;

        QImage picture(97, 61, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int a = int(random() % 256);
                picture.setPixel(x, y,
                    qRgba(int(random() % (a + 1)), int(random() % (a + 1)), int(random() % (a + 1)),
                        a));
            }
        }
        QImage whole = picture;
        blurImage(whole, sigma);
        for (const QRect part : { QRect(30, 20, 17, 9), QRect(0, 0, 12, 40), QRect(80, 50, 40, 40),
                 QRect(5, 58, 90, 3), picture.rect() }) {
            QImage target(picture.size(), QImage::Format_ARGB32_Premultiplied);
            target.fill(qRgba(1, 2, 3, 4));
            blurImageRect(picture, target, part, sigma);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb expected
                        = part.contains(x, y) ? whole.pixel(x, y) : qRgba(1, 2, 3, 4);
                    ASSERT_EQ(target.pixel(x, y), expected)
                        << "sigma " << sigma << " at " << x << "," << y;
                }
            }
        }
    }
}
