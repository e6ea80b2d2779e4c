/*
 * Turns JSON text into a tree of JsonValue and back, keeping member order and the spelling of
 * numbers. Parser reads UTF-8 bytes by recursive descent: parseValue picks a rule from the next
 * byte, and objects and arrays call it again one level deeper. A failure travels up as nullopt
 * while its message and offset wait in the parser until run hands them out. The write functions
 * append to one shared byte array and reuse a number's stored literal when it has one. The file
 * functions at the end wrap both directions and report what went wrong as text.
 */
#include "core/OrderedJson.h"

#include <charconv>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/FileUtils.h"

JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = value;
    return v;
}

// No literal is set, so writeValue prints the digits from m_integer. m_real is filled as well,
// though toReal converts m_integer again for this kind.
JsonValue JsonValue::integer(qint64 value)
{
    JsonValue v;
    v.m_kind = Kind::Integer;
    v.m_integerLiteral = true;
    v.m_integer = value;
    v.m_real = static_cast<double>(value);
    return v;
}

// m_integerLiteral stays false even for a whole number, so real(80) is written as 80.0 and not as
// 80.
JsonValue JsonValue::real(double value)
{
    JsonValue v;
    v.m_kind = Kind::Real;
    v.m_real = value;
    return v;
}

JsonValue JsonValue::string(QString value)
{
    JsonValue v;
    v.m_kind = Kind::String;
    v.m_string = std::move(value);
    return v;
}

JsonValue JsonValue::array(std::vector<JsonValue> items)
{
    JsonValue v;
    v.m_kind = Kind::Array;
    v.m_items = std::move(items);
    return v;
}

JsonValue JsonValue::object() { return object(std::vector<JsonMember>()); }

JsonValue JsonValue::object(std::vector<JsonMember> members)
{
    JsonValue v;
    v.m_kind = Kind::Object;
    v.m_members = std::move(members);
    return v;
}

// The optional alone picks the kind; integerLiteral is only recorded. For 9223372036854775808 the
// parser passes true and no integer, which gives a Real whose isIntegerLiteral is still true. The
// factories set m_real and m_integerLiteral their own way, so both are overwritten afterwards.
JsonValue JsonValue::number(
    QByteArray literal, bool integerLiteral, std::optional<qint64> integerValue, double realValue)
{
    JsonValue v = integerValue ? integer(*integerValue) : real(realValue);
    v.m_real = realValue;
    v.m_integerLiteral = integerLiteral;
    v.m_literal = std::move(literal);
    return v;
}

// Gives 0.0 for kinds that are not numbers, because m_real keeps its default there. Integers
// beyond 2^53 in size may be rounded by the conversion.
double JsonValue::toReal() const
{
    return m_kind == Kind::Integer ? static_cast<double>(m_integer) : m_real;
}

// The result points into m_members: it goes stale when setMember appends and the vector moves its
// storage, or when this value is assigned or destroyed.
const JsonValue *JsonValue::member(QStringView name) const
{
    for (const JsonMember &m : m_members) {
        if (m.name == name) {
            return &m.value;
        }
    }
    return nullptr;
}

// Searches before it appends, so an object built only through here holds each name once. The kind
// is left as it is and writeValue looks at members only for an Object, so call this on a value
// made by object().
void JsonValue::setMember(const QString &name, JsonValue value)
{
    for (JsonMember &m : m_members) {
        if (m.name == name) {
            m.value = std::move(value);
            return;
        }
    }
    m_members.push_back({ name, std::move(value) });
}

QString JsonValue::kindName() const
{
    switch (m_kind) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return QStringLiteral("boolean");
    case Kind::Integer:
        return QStringLiteral("integer");
    case Kind::Real:
        return QStringLiteral("real number");
    case Kind::String:
        return QStringLiteral("text");
    case Kind::Array:
        return QStringLiteral("list");
    case Kind::Object:
        return QStringLiteral("object");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind has no name here.
    return QString();
}

namespace {

// Reads one text, once: the position and the first error stay in the object, so each text needs a
// new Parser. A parse function starts with m_pos on the first byte of its token and, on success,
// leaves it just past the last one.
class Parser
{
public:
    Parser(QByteArrayView text, JsonLimits limits)
        : m_text(text)
        , m_limits(limits)
    {
    }

    // The size is checked first, so an oversized text costs no decoding. UTF-8 is verified for the
    // whole text before parsing, which lets parseString copy bytes unchecked. After that exactly
    // one value may stand between optional spaces: "1 2" fails at offset 2.
    JsonParseResult run()
    {
        JsonParseResult result;
        if (m_text.size() > m_limits.maxBytes) {
            result.error = QStringLiteral("text too large (%1 bytes, at most %2)")
                               .arg(m_text.size())
                               .arg(m_limits.maxBytes);
            result.offset = 0;
            return result;
        }
        // The mark is stepped over, not cut off, so error offsets still count from the start of
        // the text.
        if (m_text.startsWith("\xEF\xBB\xBF")) {
            m_pos = 3;
        }
        // validUtf8 gives no position, so the offset is 0 wherever the bad bytes are.
        if (!validUtf8()) {
            return fail(QStringLiteral("the text is not valid UTF-8"), 0);
        }
        skipSpace();
        std::optional<JsonValue> value = parseValue(0);
        if (!value) {
            return fail(m_error, m_errorOffset);
        }
        skipSpace();
        if (m_pos != m_text.size()) {
            return fail(QStringLiteral("unexpected text after the value"), m_pos);
        }
        result.value = std::move(value);
        return result;
    }

private:
    static JsonParseResult fail(const QString &error, qsizetype offset)
    {
        JsonParseResult result;
        result.error = error;
        result.offset = offset;
        return result;
    }

    bool validUtf8() const
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode returns a lazy object, and converting it to QString is what runs the decoder;
        // hasError tells nothing before that. With Stateless a sequence cut off at the end counts
        // as an error instead of being kept for a next call.
        const QString decoded = decoder.decode(m_text);
        return !decoder.hasError();
    }

    // Keeps only the first message and its offset, so an outer function cannot cover the more
    // exact inner one. The nullopt result converts to an optional of whatever type the caller
    // returns.
    std::nullopt_t error(const QString &text)
    {
        if (m_error.isEmpty()) {
            m_error = text;
            m_errorOffset = m_pos;
        }
        return std::nullopt;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' at the end matches no token, so most tests need no atEnd of their own. A real zero
    // byte looks the same, which is why parseValue and parseString ask atEnd first.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++m_pos;
        }
    }

    // Moves m_pos only on a full match. What follows the word is not looked at: for "truex" this
    // accepts true, and the x is refused later by whoever expects the next token.
    bool consumeWord(const char *word)
    {
        const QByteArrayView w(word);
        if (m_text.sliced(m_pos).startsWith(w)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    // depth counts the containers already open. The top call passes 0 and each bracket adds one,
    // so with maxDepth 64 the 65th nested container is refused.
    std::optional<JsonValue> parseValue(int depth)
    {
        if (atEnd()) {
            return error(QStringLiteral("unexpected end of the text"));
        }
        switch (peek()) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"': {
            std::optional<QString> s = parseString();
            if (!s) {
                return std::nullopt;
            }
            return JsonValue::string(std::move(*s));
        }
        case 't':
            if (consumeWord("true")) {
                return JsonValue::boolean(true);
            }
            break;
        case 'f':
            if (consumeWord("false")) {
                return JsonValue::boolean(false);
            }
            break;
        case 'n':
            if (consumeWord("null")) {
                return JsonValue();
            }
            break;
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
                return parseNumber();
            }
            break;
        }
        // The breaks above also lead here, as for "nul". consumeWord has not moved m_pos then, so
        // the offset points at the word's first letter.
        return error(QStringLiteral("unexpected character"));
    }

    std::optional<JsonValue> parseObject(int depth)
    {
        // Tested before any member is parsed, so the limit bounds the recursion itself and not
        // just the finished tree.
        if (depth > m_limits.maxDepth) {
            return error(QStringLiteral("nested deeper than %1 levels").arg(m_limits.maxDepth));
        }
        ++m_pos;
        JsonValue object = JsonValue::object();
        skipSpace();
        // An empty object is accepted only here. Inside the loop a name must come next, so
        // {"a":1,} fails after its comma.
        if (peek() == '}') {
            ++m_pos;
            return object;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') {
                return error(QStringLiteral("a member name in double quotes expected"));
            }
            std::optional<QString> name = parseString();
            if (!name) {
                return std::nullopt;
            }
            skipSpace();
            if (peek() != ':') {
                return error(QStringLiteral("':' expected after a member name"));
            }
            ++m_pos;
            skipSpace();
            std::optional<JsonValue> value = parseValue(depth);
            if (!value) {
                return std::nullopt;
            }
            // A repeated name is settled by setMember: {"a":1,"b":2,"a":3} becomes a = 3, b = 2,
            // in that order.
            object.setMember(*name, std::move(*value));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return object;
            }
            return error(QStringLiteral("',' or '}' expected"));
        }
    }

    // Same shape as parseObject. In [1,] the loop asks parseValue for another item, which meets
    // the ']' and reports an unexpected character.
    std::optional<JsonValue> parseArray(int depth)
    {
        if (depth > m_limits.maxDepth) {
            return error(QStringLiteral("nested deeper than %1 levels").arg(m_limits.maxDepth));
        }
        ++m_pos;
        JsonValue array = JsonValue::array();
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return array;
        }
        for (;;) {
            skipSpace();
            std::optional<JsonValue> value = parseValue(depth);
            if (!value) {
                return std::nullopt;
            }
            array.items().push_back(std::move(*value));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return array;
            }
            return error(QStringLiteral("',' or ']' expected"));
        }
    }

    // Reads four hex digits, each shifting the earlier ones up by four bits: 00e9 goes 0, 0, 14,
    // 233. On failure m_pos does not move and no error is recorded; parseString does that, since
    // it knows which message fits.
    std::optional<int> hex4()
    {
        if (m_pos + 4 > m_text.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos + i];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                value |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                value |= c - 'A' + 10;
            } else {
                return std::nullopt;
            }
        }
        m_pos += 4;
        return value;
    }

    // Gathers UTF-8 bytes and decodes them together at the closing quote, because a character of
    // several bytes arrives one byte at a time and cannot be decoded piece by piece.
    std::optional<QString> parseString()
    {
        ++m_pos; // the opening quote
        QByteArray bytes;
        for (;;) {
            if (atEnd()) {
                error(QStringLiteral("unterminated text"));
                return std::nullopt;
            }
            const char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                return QString::fromUtf8(bytes);
            }
            // The cast matters where char is signed: bytes of non-ASCII characters would be
            // negative and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                error(QStringLiteral("control character inside a text"));
                return std::nullopt;
            }
            if (c != '\\') {
                bytes.append(c);
                ++m_pos;
                continue;
            }
            ++m_pos;
            const char e = peek();
            ++m_pos;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                bytes.append(e);
                break;
            case 'b':
                bytes.append('\b');
                break;
            case 'f':
                bytes.append('\f');
                break;
            case 'n':
                bytes.append('\n');
                break;
            case 'r':
                bytes.append('\r');
                break;
            case 't':
                bytes.append('\t');
                break;
            case 'u': {
                std::optional<int> unit = hex4();
                if (!unit) {
                    error(QStringLiteral("invalid \\u escape"));
                    return std::nullopt;
                }
                char32_t codePoint = static_cast<char32_t>(*unit);
                if (QChar::isHighSurrogate(codePoint)) {
                    std::optional<int> low;
                    if (consumeWord("\\u")) {
                        low = hex4();
                    }
                    if (!low || !QChar::isLowSurrogate(static_cast<char32_t>(*low))) {
                        error(QStringLiteral("unpaired surrogate in a \\u escape"));
                        return std::nullopt;
                    }
                    codePoint = QChar::surrogateToUcs4(
                        static_cast<char16_t>(*unit), static_cast<char16_t>(*low));
                } else if (QChar::isLowSurrogate(codePoint)) {
                    error(QStringLiteral("unpaired surrogate in a \\u escape"));
                    return std::nullopt;
                }
                bytes.append(QString::fromUcs4(&codePoint, 1).toUtf8());
                break;
            }
            default:
                // Puts the offset on the byte after the backslash. If the text ended there, this
                // also takes back the step beyond its end.
                m_pos -= 1;
                error(QStringLiteral("invalid escape"));
                return std::nullopt;
            }
        }
    }

    // Walks the JSON grammar by hand before converting, because from_chars alone would also take
    // forms that JSON forbids, such as "1." or "01".
    std::optional<JsonValue> parseNumber()
    {
        const qsizetype start = m_pos;
        auto digits = [this] {
            const qsizetype from = m_pos;
            while (!atEnd() && peek() >= '0' && peek() <= '9') {
                ++m_pos;
            }
            return m_pos - from;
        };
        if (peek() == '-') {
            ++m_pos;
        }
        // A leading 0 stands alone: for 01 the token ends after the 0, and the caller then refuses
        // the 1.
        if (peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            return error(QStringLiteral("digits expected"));
        }
        bool integerLiteral = true;
        if (peek() == '.') {
            integerLiteral = false;
            ++m_pos;
            if (digits() == 0) {
                return error(QStringLiteral("digits expected after the decimal point"));
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            integerLiteral = false;
            ++m_pos;
            if (peek() == '+' || peek() == '-') {
                ++m_pos;
            }
            if (digits() == 0) {
                return error(QStringLiteral("digits expected in the exponent"));
            }
        }
        const QByteArrayView token = m_text.sliced(start, m_pos - start);
        const char *first = token.data();
        const char *last = token.data() + token.size();
        double real = 0.0;
        const auto realParse = std::from_chars(first, last, real);
        // A number such as 1e999 has no finite double. m_pos goes back so that the offset names
        // the number's first byte and not its end.
        if (realParse.ec != std::errc() || !std::isfinite(real)) {
            m_pos = start;
            return error(QStringLiteral("number out of range"));
        }
        qint64 integer = 0;
        bool fits = false;
        // Only a token without a point or exponent is tried, so 80 becomes an Integer while 80.0
        // and 8e1 stay Real. 9223372036854775807 still fits; one more does not.
        if (integerLiteral) {
            const auto intParse = std::from_chars(first, last, integer);
            fits = intParse.ec == std::errc() && intParse.ptr == last;
        }
        // Digits beyond 64 bits make a real that still writes back as it was written.
        return JsonValue::number(token.toByteArray(), integerLiteral,
            fits ? std::optional<qint64>(integer) : std::nullopt, real);
    }

    // A view, not a copy: the caller's bytes must outlive the parser. Literals and strings are
    // copied out of it, so the resulting value does not depend on them.
    QByteArrayView m_text;
    JsonLimits m_limits;
    qsizetype m_pos = 0;
    // Empty means no error so far, so a message given to error must not be empty.
    QString m_error;
    qsizetype m_errorOffset = -1;
};

void writeString(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out.append(QByteArray("\\u00")
                    + QByteArray::number(static_cast<int>(c), 16).rightJustified(2, '0'));
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void writeReal(QByteArray &out, double value)
{
    // JSON has no notation for infinity or NaN. This must come first, since the test for a missing
    // point below would turn "inf" into "inf.0".
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[64];
    // Without a precision to_chars gives the shortest digits that read back as the same double,
    // whatever the locale; 64 bytes are ample for that.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, written.ptr - buffer);
    // 80.0 comes out as "80" and would be read back as an integer, so it gets ".0". A text such as
    // "1e+30" already reads as a real and stays.
    if (!text.contains('.') && !text.contains('e')) {
        text.append(".0");
    }
    out.append(text);
}

// Recurses through the tree with no depth limit of its own; JsonLimits bounds only what the parser
// builds.
void writeValue(QByteArray &out, const JsonValue &value)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null:
        out.append("null");
        return;
    case JsonValue::Kind::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case JsonValue::Kind::Integer:
        // A literal is there only for numbers that came through number(). It wins over the stored
        // value, so -0 is written back as -0 although m_integer is 0.
        if (!value.literal().isEmpty()) {
            out.append(value.literal());
        } else {
            out.append(QByteArray::number(value.toInteger()));
        }
        return;
    case JsonValue::Kind::Real:
        if (!value.literal().isEmpty()) {
            out.append(value.literal());
        } else {
            writeReal(out, value.toReal());
        }
        return;
    case JsonValue::Kind::String:
        writeString(out, value.toString());
        return;
    case JsonValue::Kind::Array: {
        out.append('[');
        bool first = true;
        for (const JsonValue &item : value.items()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeValue(out, item);
        }
        out.append(']');
        return;
    }
    case JsonValue::Kind::Object: {
        out.append('{');
        bool first = true;
        for (const JsonMember &member : value.members()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            writeString(out, member.name);
            out.append(':');
            writeValue(out, member.value);
        }
        out.append('}');
        return;
    }
    }
}

} // namespace

JsonParseResult parseOrderedJson(QByteArrayView text, JsonLimits limits)
{
    return Parser(text, limits).run();
}

QByteArray writeOrderedJson(const JsonValue &value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

// Checks in the order missing, too large, unreadable, malformed, and the first that applies sets
// the status. Status starts as Ok, so the last lines only have to move the value in. An empty file
// is Malformed, as it holds no value.
JsonFileRead readOrderedJsonFile(const QString &path, JsonLimits limits)
{
    JsonFileRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = JsonFileStatus::Missing;
        result.error = QStringLiteral("file not found");
        return result;
    }
    if (info.size() > limits.maxBytes) {
        result.status = JsonFileStatus::TooLarge;
        result.error = QStringLiteral("file too large (%1 bytes, at most %2)")
                           .arg(info.size())
                           .arg(limits.maxBytes);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = JsonFileStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    // The file may have grown since it was measured: read one byte more than allowed.
    const QByteArray bytes = file.read(limits.maxBytes + 1);
    // With a limit of 1048576 up to 1048577 bytes are read; getting that extra byte proves the
    // file is too large without reading the rest, so the message cannot give its full size.
    if (bytes.size() > limits.maxBytes) {
        result.status = JsonFileStatus::TooLarge;
        result.error = QStringLiteral("file too large (more than %1 bytes)").arg(limits.maxBytes);
        return result;
    }
    JsonParseResult parsed = parseOrderedJson(bytes, limits);
    if (!parsed.value) {
        result.status = JsonFileStatus::Malformed;
        result.error
            = QStringLiteral("JSON error at byte %1: %2").arg(parsed.offset).arg(parsed.error);
        return result;
    }
    result.value = std::move(parsed.value);
    return result;
}

// writeFileSafely returns the reason on failure and nothing on success, hence the inverted result.
// error may be null and is left untouched on success.
bool writeOrderedJsonFile(const QString &path, const JsonValue &value, QString *error)
{
    const std::optional<QString> failed = writeFileSafely(path, writeOrderedJson(value));
    if (failed && error) {
        *error = *failed;
    }
    return !failed;
}
