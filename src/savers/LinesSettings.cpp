/*
 * Moves one lines-saver record between three forms: the struct, the in-memory globals and a JSON
 * object. Reading JSON starts from a default record and lets a small reader overwrite the members
 * it finds; the first wrong type is remembered, turns the remaining reads into no-ops and discards
 * the whole record. The globals are narrower than the record, so integers are clamped on the way
 * out, and values such as reversed bounds pass through as they are. The field lists here are
 * written by hand and have to be kept in step with one another.
 */
#include "savers/LinesSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHash>

#include "settings/SaverSettings.h"

namespace {

// Clamps instead of casting directly, so that a count of 3,000,000,000 becomes 2,147,483,647 and
// not a wrapped negative number.
int toGlobal(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(
        value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Toward zero, and within 64 bits for numbers too large to truncate.
qint64 truncatedReal(double value)
{
    // A double holds 2^63 exactly but not the largest qint64, 2^63 - 1, so the bound is 2^63
    // itself and the comparison must be >=. Casting a double outside the range of qint64 is
    // undefined, which is why both ends are cut off before the cast.
    constexpr double limit = 9.2233720368547748e18; // 2^63
    if (value >= limit) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(std::trunc(value));
}

// Reads typed members of one object and holds at most one error, the first. It keeps a reference
// to the object, which must outlive it.
class Reader
{
public:
    explicit Reader(const JsonValue &object)
        : m_object(object)
    {
    }

    // Each reader leaves the target alone when the member is missing or null.
    void integer(const char *name, qint64 &target)
    {
        if (const JsonValue *v = present(name)) {
            if (v->isInteger()) {
                target = v->toInteger();
            } else if (v->isNumber() && v->isIntegerLiteral()) {
                // The number was written as an integer yet isInteger() refused it, so it is too
                // large; the message says so, where 2.5 gets the plain "an integer" below.
                fail(name, QStringLiteral("an integer within 64 bits"), *v);
            } else {
                fail(name, QStringLiteral("an integer"), *v);
            }
        }
    }
    void boolean(const char *name, bool &target)
    {
        if (const JsonValue *v = present(name)) {
            if (v->isBool()) {
                target = v->toBool();
            } else {
                fail(name, QStringLiteral("true or false"), *v);
            }
        }
    }
    void real(const char *name, double &target)
    {
        if (const JsonValue *v = present(name)) {
            if (v->isNumber()) {
                target = v->toReal();
            } else {
                fail(name, QStringLiteral("a number"), *v);
            }
        }
    }
    void truncated(const char *name, qint64 &target)
    {
        // Integers are taken directly, because a trip through double would lose digits above 2^53.
        // Other numbers drop their fraction: 3.9 gives 3 and -3.9 gives -3.
        if (const JsonValue *v = present(name)) {
            if (v->isInteger()) {
                target = v->toInteger();
            } else if (v->isNumber()) {
                target = truncatedReal(v->toReal());
            } else {
                fail(name, QStringLiteral("a number"), *v);
            }
        }
    }

    const QString &error() const { return m_error; }

private:
    const JsonValue *present(const char *name) const
    {
        // Once a read has failed, later members count as absent, so the first error is not
        // overwritten and the caller needs to check only once, at the end.
        if (!m_error.isEmpty()) {
            return nullptr;
        }
        const JsonValue *v = m_object.member(QString::fromLatin1(name));
        return v && !v->isNull() ? v : nullptr;
    }
    void fail(const char *name, const QString &wanted, const JsonValue &found)
    {
        QString shown = QString::fromUtf8(writeOrderedJson(found));
        // The offending value may be a whole nested array or object, so the message shows its
        // first 40 characters.
        if (shown.size() > 40) {
            shown = shown.left(40) + QStringLiteral("...");
        }
        // The four texts go into a single arg() call, which substitutes them in one pass; with
        // chained calls a "%2" inside the user's value would be taken for a placeholder.
        m_error = QStringLiteral("Type error: \"%1\" must be %2, not the %3 %4")
                      .arg(QLatin1StringView(name), wanted, found.kindName(), shown);
    }

    const JsonValue &m_object;
    QString m_error;
};

} // namespace

size_t qHash(const LinesSettings &s, size_t seed)
{
    // -0.0 equals 0.0, so both must hash alike.
    auto real = [](double v) { return v == 0.0 ? 0.0 : v; };
    // A field added to the record belongs here too: leaving it out keeps equal records hashing
    // alike, but records that differ only in that field would collide.
    return qHashMulti(seed, s.lineCount, s.tailLength, s.enableRotation, real(s.rotationSpeed),
        s.useKaleidoscope, s.kaleidoscopeSegments, s.useQuadrantMirror, s.useRainbowColors,
        real(s.minSpeed), real(s.maxSpeed), s.minRed, s.maxRed, s.minGreen, s.maxGreen, s.minBlue,
        s.maxBlue, s.colorStep);
}

LinesSettings defaultLinesSettings()
{
    // Fields not set below keep their initialisers, for instance colour bounds 0 to 255 and a
    // colorStep of 10.
    LinesSettings s;
    s.lineCount = 1;
    s.tailLength = 80;
    s.minSpeed = 0.5;
    s.maxSpeed = 15.0;
    return s;
}

LinesSettings linesSettingsFromGlobals()
{
    LinesSettings s;
    // This pair crosses over: linesLineCount holds the trail length, not the number of lines.
    // Matching by name would turn 10 lines with a trail of 100 into 100 lines with a trail of 10.
    s.lineCount = linesLineQuantity;
    s.tailLength = linesLineCount;
    s.enableRotation = linesEnableRotation;
    s.rotationSpeed = linesRotationSpeed;
    s.useKaleidoscope = linesFullKaleidoscope;
    s.kaleidoscopeSegments = linesKaleidoscopeSegments;
    s.useQuadrantMirror = linesCornerMirror;
    s.useRainbowColors = linesUseRainbowColor;
    s.minSpeed = linesMinSpeed;
    s.maxSpeed = linesMaxSpeed;
    s.minRed = linesMinRed;
    s.maxRed = linesMaxRed;
    s.minGreen = linesMinGreen;
    s.maxGreen = linesMaxGreen;
    s.minBlue = linesMinBlue;
    s.maxBlue = linesMaxBlue;
    s.colorStep = linesColorStep;
    return s;
}

// The mirror of linesSettingsFromGlobals(), with the same crossed pair at the top. A record whose
// integers fit an int comes back unchanged through the two; larger ones come back clamped.
void applyLinesSettings(const LinesSettings &s)
{
    linesLineQuantity = toGlobal(s.lineCount);
    linesLineCount = toGlobal(s.tailLength);
    linesEnableRotation = s.enableRotation;
    linesRotationSpeed = s.rotationSpeed;
    linesFullKaleidoscope = s.useKaleidoscope;
    linesKaleidoscopeSegments = toGlobal(s.kaleidoscopeSegments);
    linesCornerMirror = s.useQuadrantMirror;
    linesUseRainbowColor = s.useRainbowColors;
    linesMinSpeed = s.minSpeed;
    linesMaxSpeed = s.maxSpeed;
    linesMinRed = toGlobal(s.minRed);
    linesMaxRed = toGlobal(s.maxRed);
    linesMinGreen = toGlobal(s.minGreen);
    linesMaxGreen = toGlobal(s.maxGreen);
    linesMinBlue = toGlobal(s.minBlue);
    linesMaxBlue = toGlobal(s.maxBlue);
    linesColorStep = toGlobal(s.colorStep);
}

LinesSettingsRead linesSettingsFromJson(const JsonValue &object)
{
    LinesSettings s;
    // The reads run in the order of the fields, so with several bad members the error names the
    // first in this order, not the first in the file.
    Reader read(object);
    read.integer("lineCount", s.lineCount);
    read.integer("tailLength", s.tailLength);
    read.boolean("enableRotation", s.enableRotation);
    read.real("rotationSpeed", s.rotationSpeed);
    read.boolean("useKaleidoscope", s.useKaleidoscope);
    read.integer("kaleidoscopeSegments", s.kaleidoscopeSegments);
    read.boolean("useQuadrantMirror", s.useQuadrantMirror);
    read.boolean("useRainbowColors", s.useRainbowColors);
    read.real("minSpeed", s.minSpeed);
    read.real("maxSpeed", s.maxSpeed);
    read.truncated("minRed", s.minRed);
    read.truncated("maxRed", s.maxRed);
    read.truncated("minGreen", s.minGreen);
    read.truncated("maxGreen", s.maxGreen);
    read.truncated("minBlue", s.minBlue);
    read.truncated("maxBlue", s.maxBlue);
    read.truncated("colorStep", s.colorStep);
    // All or nothing: s may be half filled at this point, so on an error it is dropped, not
    // returned with defaults in the gaps.
    if (!read.error().isEmpty()) {
        return { std::nullopt, read.error() };
    }
    return { s, QString() };
}

// The names must match those in linesSettingsFromJson() letter for letter. A name that differs
// would raise no error on loading; the member would count as missing and silently fall back to its
// default.
JsonValue linesSettingsToJson(const LinesSettings &s)
{
    auto i = [](qint64 v) { return JsonValue::integer(v); };
    auto r = [](double v) { return JsonValue::real(v); };
    auto b = [](bool v) { return JsonValue::boolean(v); };
    return JsonValue::object({
        { QStringLiteral("lineCount"), i(s.lineCount) },
        { QStringLiteral("tailLength"), i(s.tailLength) },
        { QStringLiteral("enableRotation"), b(s.enableRotation) },
        { QStringLiteral("rotationSpeed"), r(s.rotationSpeed) },
        { QStringLiteral("useKaleidoscope"), b(s.useKaleidoscope) },
        { QStringLiteral("kaleidoscopeSegments"), i(s.kaleidoscopeSegments) },
        { QStringLiteral("useQuadrantMirror"), b(s.useQuadrantMirror) },
        { QStringLiteral("useRainbowColors"), b(s.useRainbowColors) },
        { QStringLiteral("minSpeed"), r(s.minSpeed) },
        { QStringLiteral("maxSpeed"), r(s.maxSpeed) },
        { QStringLiteral("minRed"), i(s.minRed) },
        { QStringLiteral("maxRed"), i(s.maxRed) },
        { QStringLiteral("minGreen"), i(s.minGreen) },
        { QStringLiteral("maxGreen"), i(s.maxGreen) },
        { QStringLiteral("minBlue"), i(s.minBlue) },
        { QStringLiteral("maxBlue"), i(s.maxBlue) },
        { QStringLiteral("colorStep"), i(s.colorStep) },
    });
}
