/*
 * Checks the lower layers that tag reading rests on: bounded reads from a byte view, decoding of
 * bytes into text, and the tidying of tag texts and keys. Failure takes a different form by layer.
 * Reads outside the view and odd-length input to the UTF-16 codecs throw TagReadError, the strict
 * decoders and the parsers return an empty optional, and a terminator that is not found gives -1.
 */
#include "ByteBuilder.h"

#include "tagreader/ByteView.h"
#include "tagreader/TagText.h"
#include "tagreader/TextDecoding.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

TEST(TagBufferByteView, ReadsBothByteOrdersAndSynchsafe)
{
    // The parts start at offsets 0, 4, 8 and 12, which the reads below rely on.
    const QByteArray bytes = ByteBuilder()
                                 .u32be(0x01020304)
                                 .u32le(0x01020304)
                                 .synchsafe(300)
                                 .u64be(0xFFFFFFFFFFFFFFF6ull);
    const ByteView view(bytes);
    EXPECT_EQ(view.u32be(0), 0x01020304u);
    EXPECT_EQ(view.u32le(4), 0x01020304u);
    EXPECT_EQ(view.u16be(0), 0x0102u);
    EXPECT_EQ(view.u24be(1), 0x020304u);
    // Synchsafe numbers use 7 bits per byte: 300 is 2 * 128 + 44, stored as 00 00 02 2C.
    EXPECT_EQ(view.synchsafe32(8), 300u);
    EXPECT_EQ(view.u64be(12), 0xFFFFFFFFFFFFFFF6ull);
    // Offsets in a sub-view count from its own start, so this reads bytes 16 to 19, FFFFFFF6,
    // which is -10 when signed.
    EXPECT_EQ(view.sub(12, 8).s32be(4), -10);
}

TEST(TagBufferByteView, EveryReadOutsideTheViewIsATagReadError)
{
    const QByteArray bytes(6, 'x');
    const ByteView view(bytes);
    // Four bytes from offset 3 would end at 7, one past the six that exist.
    EXPECT_THROW(view.u32be(3), TagReadError);
    EXPECT_THROW(view.u8(-1), TagReadError);
    // The offset plus 8 does not fit in qint64, so a bounds check that simply added them could
    // wrap and let the read through.
    EXPECT_THROW(view.u64be(std::numeric_limits<qint64>::max() - 2), TagReadError);
    EXPECT_THROW(view.sub(2, 5), TagReadError);
    EXPECT_THROW(view.sub(1, -1), TagReadError);
    // An empty view right at the end is still inside the bounds.
    EXPECT_NO_THROW(view.sub(6, 0));
    EXPECT_FALSE(view.has(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()));
    // clamped shortens where sub throws: from offset 4 only 2 bytes are left, and an offset past
    // the end gives an empty view.
    EXPECT_EQ(view.clamped(4, 100).size(), 2);
    EXPECT_EQ(view.clamped(9, 1).size(), 0);
    EXPECT_THROW(checkedAdd(std::numeric_limits<qint64>::max(), 1), TagReadError);
    EXPECT_THROW(checkedMul(std::numeric_limits<qint64>::max() / 2, 3), TagReadError);
    // The two bytes left do match, but a partial match at the end does not count.
    EXPECT_FALSE(view.matches(4, "xxx"));
}

TEST(TagBufferTextDecoding, StrictUtf8RejectsMalformedOverlongAndSurrogates)
{
    const QByteArray good = "Caf\xC3\xA9";
    EXPECT_EQ(decodeUtf8Strict(ByteView(good)), QString::fromUtf8(good));
    // In order: a lead byte without its continuation, an overlong slash, the surrogate D800, and a
    // four-byte sequence cut after three.
    for (const QByteArray &bad : { QByteArray("\xE9"), QByteArray("\xC0\xAF"),
             QByteArray("\xED\xA0\x80"), QByteArray("a\xF0\x9F\x98") }) {
        EXPECT_FALSE(decodeUtf8Strict(ByteView(bad))) << bad.toHex().constData();
    }
    // A byte-order mark in UTF-8 is not stripped here; it stays as the first character.
    EXPECT_EQ(
        decodeUtf8Strict(ByteView(QByteArray("\xEF\xBB\xBFx"))), QString(QChar(0xFEFF)) + u'x');
    EXPECT_EQ(decodeUtf8Lenient(ByteView(QByteArray("a\xE9"))), u"a\uFFFD"_s);
    EXPECT_EQ(decodeUtf8OrBase64(ByteView(QByteArray("\xE9"))), u"6Q=="_s);
}

TEST(TagBufferTextDecoding, Utf16FormsAndCodecs)
{
    EXPECT_EQ(Utf16LeCodec().decode(ByteView(QByteArray("A\0", 2))), u"A"_s);
    EXPECT_EQ(Utf16BeCodec().decode(ByteView(QByteArray("\0A", 2))), u"A"_s);
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand, and FAIL()
    // covers the case that nothing is thrown.
    try {
        Utf16LeCodec().decode(ByteView(QByteArray("abc")));
        FAIL();
    } catch (const TagReadError &e) {
        EXPECT_STREQ(e.what(), "UTF-16LE bytes length must be even");
    }
    EXPECT_THROW(Utf16BeCodec().decode(ByteView(QByteArray("abc"))), TagReadError);
    // The raw decoders keep a byte-order mark; the BOM-aware one honours it.
    EXPECT_EQ(decodeUtf16Le(ByteView(QByteArray("\xFF\xFE"
                                                "A\0",
                                4)))
                  ->size(),
        2);
    EXPECT_EQ(decodeUtf16WithBom(ByteView(QByteArray("\xFE\xFF\0A", 4))), u"A"_s);
    EXPECT_EQ(decodeUtf16WithBom(ByteView(QByteArray("\xFF\xFE"
                                                     "A\0",
                  4))),
        u"A"_s);
    // Without a mark the bytes are taken as little-endian.
    EXPECT_EQ(decodeUtf16WithBom(ByteView(QByteArray("A\0", 2))), u"A"_s);
    // One byte is left after the mark, which is half a code unit, so there is no text.
    EXPECT_FALSE(decodeUtf16WithBom(ByteView(QByteArray("\xFE\xFF\0", 3))));
    EXPECT_EQ(decodeText(ByteView(QByteArray("\xE9")), TextEncoding::Latin1), u"\u00E9"_s);
}

TEST(TagBufferTextDecoding, TerminatorsKeepTheirUnitAndParity)
{
    const QByteArray bytes("a\0\0b\0\0", 6);
    EXPECT_EQ(findTerminator(ByteView(bytes), 0, TextEncoding::Latin1), 1);
    // A negative start is treated as the start of the buffer.
    EXPECT_EQ(findTerminator(ByteView(bytes), -5, TextEncoding::Utf8), 1);
    EXPECT_EQ(findTerminator(ByteView(bytes), 0, TextEncoding::Utf16), 4); // pairs at 0,2,4
    // Pairs are counted from the given start, not from offset 0, so the two NULs at 1 and 2 form a
    // terminator here.
    EXPECT_EQ(findTerminator(ByteView(bytes), 1, TextEncoding::Utf16Be), 1);
    EXPECT_EQ(findTerminator(ByteView(QByteArray("ab")), 0, TextEncoding::Utf16Le), -1);
    EXPECT_EQ(findTerminator(ByteView(QByteArray("ab")), 0, TextEncoding::Latin1), -1);
}

TEST(TagBufferTextOps, CleanTagText)
{
    // One pair of quotes is removed only if both ends carry the same quote character and nothing
    // lies outside them. In the case with outer spaces the quotes therefore survive, and only the
    // spaces go.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { u"\""_s, u"\""_s },
        { u"\"Hello\""_s, u"Hello"_s },
        { u"\"Hello'"_s, u"\"Hello'"_s },
        { u"'x'"_s, u"x"_s },
        { u" \"x\" "_s, u"\"x\""_s },
        { u"a\u00A0b"_s, u"a b"_s },
        { QString(u"ab"_s) + QChar(0) + QChar(0), u"ab"_s },
        { QString(QChar(0xFEFF)) + u" t\u3000"_s, u"t"_s },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cleanTagText(c.in), c.out) << c.in.toStdString();
    }
    EXPECT_EQ(cleanTagText(QVariant()), QString());
    EXPECT_EQ(cleanTagText(QVariant(12)), u"12"_s);
}

TEST(TagBufferTextOps, DigitsAndKeys)
{
    // The digits on both sides of the slash run together, so a number with a total has to be split
    // before this call.
    EXPECT_EQ(keepDigits(u"12/15"_s), u"1215"_s);
    EXPECT_EQ(parseDigits(u"\"05\""_s), 5);
    EXPECT_FALSE(parseDigits(u"none"_s));
    // A number too large for the result gives no value instead of a wrapped one.
    EXPECT_FALSE(parseDigits(u"99999999999999999999999"_s));
    EXPECT_EQ(normaliseTagKey(u"Album Artist Sort"_s), u"albumArtistSort"_s);
    // The first word is put in lower case; later words only get a capital first letter and
    // otherwise keep their case, hence TRACKGAIN.
    EXPECT_EQ(normaliseTagKey(u"REPLAYGAIN_TRACK_GAIN"_s), u"replaygainTRACKGAIN"_s);
    // The leading space leaves an empty first word, which is accepted, so x counts as a later word
    // and is capitalised. An empty last word, as in the final check, is refused.
    EXPECT_EQ(normaliseTagKey(u" x"_s), u"X"_s);
    EXPECT_FALSE(normaliseTagKey(u"a - b"_s));
    EXPECT_FALSE(normaliseTagKey(u"a "_s));
}
