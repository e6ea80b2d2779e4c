// The ordered JSON reader and writer: member order and number kinds survive a round
// trip, and bad or oversized input is refused with a reason instead of a crash.
#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QTemporaryDir>

#include "core/OrderedJson.h"

namespace {

JsonValue parsed(const QByteArray &text)
{
    JsonParseResult result = parseOrderedJson(text);
    EXPECT_TRUE(result.value.has_value())
        << text.toStdString() << ": " << result.error.toStdString();
    return result.value.value_or(JsonValue());
}

} // namespace

TEST(OrderedJson, CompactTextRoundTripsByteForByte)
{
    const QByteArray texts[] = {
        R"({"zeta":1,"alpha":2.50,"mid":{"b":true,"a":null},"list":[1,-0,1e3,"x"]})",
        R"({"big":123456789012345678901234,"neg":-9223372036854775808,"e":1E-7})",
        R"(["tab\tquote\"back\\slash\u0001","h\u00e9\u20ac\ud83d\ude00"])",
        R"({})",
        R"([])",
    };
    for (const QByteArray &text : texts) {
        const JsonValue value = parsed(text);
        // Escapes are written in their short form where one exists; the rest is as read.
        JsonValue again = parsed(writeOrderedJson(value));
        EXPECT_EQ(writeOrderedJson(again), writeOrderedJson(value)) << text.toStdString();
    }
    const QByteArray ordered
        = R"({"zeta":1,"alpha":2.50,"mid":{"b":true,"a":null},"list":[1,-0,1e3,"x"]})";
    EXPECT_EQ(writeOrderedJson(parsed(ordered)), ordered);
}

TEST(OrderedJson, NumbersKeepTheirKind)
{
    const JsonValue v
        = parsed(R"({"i":10,"r":10.0,"e":1e1,"big":123456789012345678901234,"n":-7})");
    EXPECT_TRUE(v.member(u"i")->isInteger());
    EXPECT_EQ(v.member(u"i")->toInteger(), 10);
    EXPECT_EQ(v.member(u"r")->kind(), JsonValue::Kind::Real);
    EXPECT_DOUBLE_EQ(v.member(u"r")->toReal(), 10.0);
    EXPECT_EQ(v.member(u"e")->kind(), JsonValue::Kind::Real);
    // Digits beyond 64 bits: a real that still knows it was written as an integer.
    EXPECT_EQ(v.member(u"big")->kind(), JsonValue::Kind::Real);
    EXPECT_TRUE(v.member(u"big")->isIntegerLiteral());
    EXPECT_EQ(v.member(u"n")->toInteger(), -7);

    // Values made by the program: reals always show a point or an exponent.
    EXPECT_EQ(writeOrderedJson(JsonValue::real(15.0)), "15.0");
    EXPECT_EQ(writeOrderedJson(JsonValue::real(0.5)), "0.5");
    EXPECT_EQ(writeOrderedJson(JsonValue::real(-0.001)), "-0.001");
    EXPECT_EQ(writeOrderedJson(JsonValue::real(1e20)), "1e+20");
    EXPECT_EQ(writeOrderedJson(JsonValue::real(std::nan(""))), "null");
    EXPECT_EQ(writeOrderedJson(JsonValue::integer(80)), "80");
}

TEST(OrderedJson, MembersKeepTheirOrderAndAReplacedMemberItsPlace)
{
    JsonValue v = parsed(R"({"random":1,"lines":2,"random":3})");
    // A repeated name keeps the first place and the last value.
    EXPECT_EQ(writeOrderedJson(v), R"({"random":3,"lines":2})");
    v.setMember(QStringLiteral("random"), JsonValue::string(QStringLiteral("x")));
    v.setMember(QStringLiteral("maze"), JsonValue::boolean(false));
    EXPECT_EQ(writeOrderedJson(v), R"({"random":"x","lines":2,"maze":false})");
    EXPECT_EQ(v.member(u"none"), nullptr);
}

TEST(OrderedJson, RefusesMalformedInputWithAReason)
{
    const QByteArray bad[] = {
        R"({"a":1)", // truncated
        R"({"a":1,})", // trailing comma
        R"([01])", // leading zero
        R"([1.])",
        R"([.5])",
        R"([1e])",
        R"(["a)",
        "[\"a\nb\"]", // raw control character
        R"(["\x"])",
        R"(["\ud800"])", // unpaired surrogate
        R"([1e400])", // beyond double
        R"({a:1})",
        R"([tru])",
        R"({"a":1} x)",
        "[\"\xC3\x28\"]", // invalid UTF-8
        "",
    };
    for (const QByteArray &text : bad) {
        const JsonParseResult result = parseOrderedJson(text);
        EXPECT_FALSE(result.value.has_value()) << text.toStdString();
        EXPECT_FALSE(result.error.isEmpty()) << text.toStdString();
    }
    EXPECT_TRUE(parseOrderedJson("\xEF\xBB\xBF{\"a\":1}").value.has_value()); // BOM
}

TEST(OrderedJson, DepthAndSizeAreCapped)
{
    JsonLimits limits;
    limits.maxDepth = 8;
    EXPECT_TRUE(parseOrderedJson(QByteArray(8, '[') + QByteArray(8, ']'), limits).value);
    const JsonParseResult deep = parseOrderedJson(QByteArray(9, '[') + QByteArray(9, ']'), limits);
    EXPECT_FALSE(deep.value);
    EXPECT_TRUE(deep.error.contains(QStringLiteral("nested")));
    // Far deeper than any stack would survive with an unbounded recursive reader.
    EXPECT_FALSE(parseOrderedJson(QByteArray(200000, '['), JsonLimits {}).value);

    limits.maxBytes = 10;
    EXPECT_FALSE(parseOrderedJson(R"({"a":12345})", limits).value);
}

TEST(OrderedJson, FilesAreReadWithinTheCapAndReplacedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    EXPECT_EQ(readOrderedJsonFile(path).status, JsonFileStatus::Missing);

    JsonValue v = JsonValue::object({ { QStringLiteral("b"), JsonValue::integer(1) },
        { QStringLiteral("a"), JsonValue::real(2.0) } });
    ASSERT_TRUE(writeOrderedJsonFile(path, v));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), R"({"b":1,"a":2.0})");
    file.close();
    const JsonFileRead read = readOrderedJsonFile(path);
    ASSERT_EQ(read.status, JsonFileStatus::Ok);
    EXPECT_EQ(writeOrderedJson(*read.value), R"({"b":1,"a":2.0})");

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"b":1,"a")");
    file.close();
    const JsonFileRead broken = readOrderedJsonFile(path);
    EXPECT_EQ(broken.status, JsonFileStatus::Malformed);
    EXPECT_TRUE(broken.error.startsWith(QStringLiteral("JSON error at byte")));

    JsonLimits small;
    small.maxBytes = 4;
    EXPECT_EQ(readOrderedJsonFile(path, small).status, JsonFileStatus::TooLarge);

    // A write into a folder that does not exist fails and says why.
    QString error;
    EXPECT_FALSE(
        writeOrderedJsonFile(dir.filePath(QStringLiteral("no/such/file.json")), v, &error));
    EXPECT_FALSE(error.isEmpty());
}
