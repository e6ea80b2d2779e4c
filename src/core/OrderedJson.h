#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

struct JsonMember;

// A JSON value that keeps what QJsonObject loses: the order of an object's members, and
// whether a number was written as an integer (80) or as a real (80.0, 8e1). Numbers read
// from a text keep their literal, so a value written back reads the same as it was.
class JsonValue
{
public:
    enum class Kind { Null, Bool, Integer, Real, String, Array, Object };

    // Defined below JsonMember: a vector of an incomplete type cannot be destroyed here.
    JsonValue();
    ~JsonValue();
    JsonValue(const JsonValue &);
    JsonValue(JsonValue &&) noexcept;
    JsonValue &operator=(const JsonValue &);
    JsonValue &operator=(JsonValue &&) noexcept;
    static JsonValue boolean(bool value);
    static JsonValue integer(qint64 value);
    static JsonValue real(double value);
    static JsonValue string(QString value);
    static JsonValue array(std::vector<JsonValue> items = {});
    // Two overloads, not a default argument, for the same reason.
    static JsonValue object();
    static JsonValue object(std::vector<JsonMember> members);
    // A number token as it was read: an integer that fits 64 bits is an Integer, every
    // other number a Real; the literal is written back unchanged.
    static JsonValue number(QByteArray literal, bool integerLiteral,
        std::optional<qint64> integerValue, double realValue);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isInteger() const { return m_kind == Kind::Integer; }
    bool isNumber() const { return m_kind == Kind::Integer || m_kind == Kind::Real; }
    bool isString() const { return m_kind == Kind::String; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isObject() const { return m_kind == Kind::Object; }
    // Whether the number was written as an integer (digits only), whatever its size.
    bool isIntegerLiteral() const { return m_integerLiteral; }

    bool toBool() const { return m_bool; }
    qint64 toInteger() const { return m_integer; }
    // Integers and reals alike.
    double toReal() const;
    const QString &toString() const { return m_string; }
    const QByteArray &literal() const { return m_literal; }

    const std::vector<JsonValue> &items() const { return m_items; }
    std::vector<JsonValue> &items() { return m_items; }
    const std::vector<JsonMember> &members() const { return m_members; }

    // The first member of that name, or nullptr (also when this is no object).
    const JsonValue *member(QStringView name) const;
    // Replaces the value of an existing member in its place, or appends a new member.
    void setMember(const QString &name, JsonValue value);

    // A short name of the kind for error texts ("integer", "text", ...).
    QString kindName() const;

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    bool m_integerLiteral = false;
    qint64 m_integer = 0;
    double m_real = 0.0;
    QString m_string;
    QByteArray m_literal;
    std::vector<JsonValue> m_items;
    std::vector<JsonMember> m_members;
};

struct JsonMember
{
    QString name;
    JsonValue value;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::~JsonValue() = default;
inline JsonValue::JsonValue(const JsonValue &) = default;
inline JsonValue::JsonValue(JsonValue &&) noexcept = default;
inline JsonValue &JsonValue::operator=(const JsonValue &) = default;
inline JsonValue &JsonValue::operator=(JsonValue &&) noexcept = default;

// Bounds on what the reader accepts, so a huge or deeply nested text is refused instead of
// exhausting memory or the stack.
struct JsonLimits
{
    qsizetype maxBytes = 1 << 20;
    int maxDepth = 64;
};

struct JsonParseResult
{
    std::optional<JsonValue> value;
    QString error; // empty on success
    qsizetype offset = -1; // byte offset of the error
};

// Strict JSON (RFC 8259) in UTF-8; a leading byte-order mark is skipped. Of two members
// with the same name the first keeps its place and the last value wins.
JsonParseResult parseOrderedJson(QByteArrayView text, JsonLimits limits = {});
// Compact JSON: no spaces, no line breaks. Reals always show a decimal point or an
// exponent; a real that is not finite is written as null.
QByteArray writeOrderedJson(const JsonValue &value);

enum class JsonFileStatus { Ok, Missing, Unreadable, TooLarge, Malformed };

struct JsonFileRead
{
    JsonFileStatus status = JsonFileStatus::Ok;
    std::optional<JsonValue> value;
    QString error; // why, for the log and for messages; empty when Ok
};

// Reads and parses a whole file; a file above limits.maxBytes is refused unread.
JsonFileRead readOrderedJsonFile(const QString &path, JsonLimits limits = {});
// Replaces the file with the compact text of value in one step (a crash or a full disk
// leaves the old content whole), as writeFileSafely does. False with the reason in error
// on failure.
bool writeOrderedJsonFile(const QString &path, const JsonValue &value, QString *error = nullptr);
