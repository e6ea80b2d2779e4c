/*
 * Turns INI text into sections of keys and values, and reads single values as numbers or switches.
 * loadIniFile checks and decodes a file, then IniDocument::parse joins continued lines, gathers
 * the sections as written and folds their names into the document. A failure at either stage ends
 * the load with a reason and no document. The value readers take the optional that iniLookup
 * returns, so a missing key needs no check of its own before them.
 */
#include "core/IniDocument.h"

#include <cmath>
#include <limits>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>

QString iniFoldName(const QString &name) { return name.trimmed().toLower(); }

// The pointer leads into m_entries, so it holds only until set adds a key, which may move the
// entries.
const QString *IniKeyMap::find(const QString &foldedKey) const
{
    const auto at = m_index.constFind(foldedKey);
    return at == m_index.cend() ? nullptr : &m_entries[*at].second;
}

// A known key gets the new value but keeps its place, so the entries stay in the order in which
// their keys first came.
void IniKeyMap::set(const QString &foldedKey, const QString &value)
{
    if (const auto at = m_index.constFind(foldedKey); at != m_index.cend()) {
        m_entries[*at].second = value;
        return;
    }
    // The size before the append is the position the new entry gets, so the index must be written
    // first.
    m_index.insert(foldedKey, m_entries.size());
    m_entries.emplace_back(foldedKey, value);
}

std::optional<QString> IniSection::iniLookup(const QString &key) const
{
    if (!m_entries) {
        return std::nullopt;
    }
    // Just the case is folded here, while parse also trims: a key passed with spaces around it
    // does not match a parsed one.
    const QString *value = m_entries->find(key.toLower());
    return value ? std::optional<QString>(*value) : std::nullopt;
}

// Without a key map behind the section, the value is dropped silently.
void IniSection::iniStore(const QString &key, const QString &value)
{
    if (m_entries) {
        m_entries->set(key.toLower(), value);
    }
}

bool IniSection::iniContainsKey(const QString &key) const
{
    return m_entries && m_entries->find(key.toLower()) != nullptr;
}

const std::vector<IniKeyMap::Entry> &IniSection::entries() const
{
    // Returned by reference, so the empty list has to outlive the call.
    static const std::vector<IniKeyMap::Entry> none;
    return m_entries ? m_entries->entries() : none;
}

IniSection IniDocument::iniSection(const QString &name) const
{
    const auto at = m_sectionIndex.constFind(iniFoldName(name));
    return at == m_sectionIndex.cend() ? IniSection() : IniSection(m_sections[*at].second);
}

std::vector<QString> IniDocument::sectionNames() const
{
    std::vector<QString> names;
    names.reserve(m_sections.size());
    for (const auto &section : m_sections) {
        names.push_back(section.first);
    }
    return names;
}

// Quotes are removed before the semicolon is looked for, so they do not shield it: "Blue" ; note
// becomes Blue, and "a;b" becomes a. Spaces inside quotes survive when no semicolon follows,
// because the trim comes before the quotes go.
QString iniCleanValue(const QString &raw)
{
    QString value = raw.trimmed();
    value.remove(u'"');
    const qsizetype semicolon = value.indexOf(u';');
    if (semicolon >= 0) {
        value = value.left(semicolon).trimmed();
    }
    return value;
}

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c.isSpace(); }

struct ParsedSection
{
    QString name; // as written (trimmed)
    std::vector<std::pair<QString, QString>> keys; // raw keys and values in file order
    QHash<QString, size_t> keyIndex; // raw key -> position in keys
};

} // namespace

std::optional<IniDocument> IniDocument::parse(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) {
            *error = why;
        }
        return std::optional<IniDocument>();
    };

    // Steps 1 to 3: lines, without blank and comment lines, continuations joined.
    QString normalized = text;
    // The pairs go first: replacing a lone carriage return first would turn each Windows line end
    // into two and put the line numbers in the messages out.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QStringList rawLines = normalized.split(u'\n');
    std::vector<std::pair<QString, int>> lines; // text and 1-based line number
    int lineNumber = 0;
    for (const QString &raw : rawLines) {
        ++lineNumber;
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')) {
            continue;
        }
        // An indented line belongs to the last kept line, even if it looks like a header or a key.
        // It is joined without a space: "path=ab" followed by "  cd" gives "path=abcd". Blank and
        // comment lines between the two do not part them, and messages name the number of the
        // first. An indented line with nothing before it stands for itself.
        if (!raw.isEmpty() && isBlank(raw.front()) && !lines.empty()) {
            lines.back().first
                += trimmed.isEmpty() ? QString() : raw.mid(raw.indexOf(trimmed.front()));
            continue;
        }
        lines.emplace_back(raw, lineNumber);
    }

    std::vector<ParsedSection> parsed;
    QSet<QString> seenNames;
    bool inSection = false;
    for (const auto &[line, number] : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const qsizetype open = trimmed.indexOf(u'[');
            const qsizetype close = trimmed.lastIndexOf(u']');
            const QString name = trimmed.mid(open + 1, close - open - 1).trimmed();
            if (name.isEmpty()) {
                return fail(QStringLiteral("line %1: a section header without a name").arg(number));
            }
            if (name.compare(QStringLiteral("default"), Qt::CaseInsensitive) == 0) {
                return fail(QStringLiteral("line %1: a section may not be named \"%2\"")
                                .arg(number)
                                .arg(name));
            }
            // Names are compared here as written: [Main] twice is an error, while [Main] and
            // [main] both pass and meet under one folded name below. With a=1 in the first and b=2
            // in the second, a is then not found.
            if (seenNames.contains(name)) {
                return fail(
                    QStringLiteral("line %1: section [%2] appears twice").arg(number).arg(name));
            }
            seenNames.insert(name);
            parsed.push_back(ParsedSection { name, {}, {} });
            inSection = true;
            continue;
        }
        // The first equals sign divides the line, so "a=b=c" is the key a with the value b=c. This
        // check precedes the one for a section, so a malformed line fails the parse even before
        // the first header.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            return fail(QStringLiteral("line %1: neither a section header nor a key line: \"%2\"")
                            .arg(number)
                            .arg(trimmed.left(80)));
        }
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty()) {
            return fail(QStringLiteral("line %1: a key line without a key").arg(number));
        }
        if (!inSection) {
            continue; // key lines before the first header belong to no section
        }
        ParsedSection &section = parsed.back();
        const QString value = line.mid(equals + 1).trimmed();
        // A key repeated in the same spelling keeps its first place and takes the last value.
        // Spellings that differ in case stay apart here and are merged by IniKeyMap::set, where
        // again the last one set counts.
        if (const auto at = section.keyIndex.constFind(key); at != section.keyIndex.cend()) {
            section.keys[*at].second = value;
        } else {
            section.keyIndex.insert(key, section.keys.size());
            section.keys.emplace_back(key, value);
        }
    }

    IniDocument document;
    for (const ParsedSection &section : parsed) {
        auto map = std::make_shared<IniKeyMap>();
        for (const auto &[key, value] : section.keys) {
            map->set(iniFoldName(key), iniCleanValue(value));
        }
        const QString folded = iniFoldName(section.name);
        if (const auto at = document.m_sectionIndex.constFind(folded);
            at != document.m_sectionIndex.cend()) {
            document.m_sections[*at].second = map; // the last section of a folded name counts whole
        } else {
            document.m_sectionIndex.insert(folded, document.m_sections.size());
            document.m_sections.emplace_back(folded, map);
        }
    }
    return document;
}

IniLoadResult loadIniFile(const QString &path)
{
    IniLoadResult result;
    // A link whose target is gone counts as missing too. A file that vanishes after this check
    // fails to open and is rejected instead.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        result.status = IniLoadResult::Status::Missing;
        return result;
    }
    const auto reject = [&](const QString &why) {
        result.status = IniLoadResult::Status::Rejected;
        // Both texts are filled in by one call, so a "%2" inside the path is not taken for a
        // placeholder.
        result.error = QStringLiteral("\"%1\" %2").arg(path, why);
        return result;
    };
    // Opened without blocking and checked on the open file, so a FIFO cannot hang the
    // start and nothing can be swapped in between the check and the read.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return reject(
            QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return reject(QStringLiteral("is not a regular file"));
    }
    if (info.st_size > iniFileSizeLimit) {
        ::close(fd);
        return reject(QStringLiteral("is larger than %1 bytes").arg(iniFileSizeLimit));
    }
    QFile file;
    // Once this succeeds, the QFile closes the descriptor on every return below; when it fails,
    // that is still to be done by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return reject(QStringLiteral("cannot be read: ") + file.errorString());
    }
    // One byte more than the limit is asked for, which reveals a file that grew after its size was
    // checked.
    QByteArray bytes = file.read(iniFileSizeLimit + 1);
    if (bytes.size() > iniFileSizeLimit) {
        return reject(QStringLiteral("is larger than %1 bytes").arg(iniFileSizeLimit));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // The whole file is decoded in one call, so a character cut off at its end counts as an error
    // instead of waiting for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        result.status = IniLoadResult::Status::Rejected;
        result.error = QStringLiteral("\"%1\" is not UTF-8 text").arg(path);
        return result;
    }
    QString error;
    std::optional<IniDocument> document = IniDocument::parse(text, &error);
    if (!document) {
        result.status = IniLoadResult::Status::Rejected;
        result.error = QStringLiteral("\"%1\": %2").arg(path, error);
        return result;
    }
    result.status = IniLoadResult::Status::Loaded;
    result.document = std::move(document);
    return result;
}

namespace {

bool isOffWord(const QString &text)
{
    const QString lower = text.toLower();
    return lower == QStringLiteral("disabled") || lower == QStringLiteral("off");
}

} // namespace

// Gives -1 for a missing value, an off word, text that is no whole number and a number out of
// range, so a caller cannot tell these from a written -1. "-0x10" gives -16 and "12px" gives -1.
long long iniInt(const std::optional<QString> &value)
{
    if (!value || isOffWord(*value)) {
        return -1;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))\\s*$"));
    const QRegularExpressionMatch match = pattern.match(*value);
    if (!match.hasMatch()) {
        return -1;
    }
    const bool negative = match.captured(1) == QStringLiteral("-");
    bool ok = false;
    // Group 2 holds digits only after 0x: "0x1F" is read in base 16 as 31. A leading zero alone
    // does not mean octal, so "010" is 10.
    qulonglong magnitude = match.capturedLength(2) > 0 ? match.captured(2).toULongLong(&ok, 16)
                                                       : match.captured(3).toULongLong(&ok, 10);
    if (!ok) {
        return -1;
    }
    constexpr qulonglong maxPositive
        = static_cast<qulonglong>(std::numeric_limits<long long>::max());
    // The lowest long long has a magnitude one above the highest, so it is returned directly: that
    // magnitude would not fit the cast before the minus sign.
    if (negative) {
        if (magnitude > maxPositive + 1) {
            return -1;
        }
        return magnitude == maxPositive + 1 ? std::numeric_limits<long long>::min()
                                            : -static_cast<long long>(magnitude);
    }
    if (magnitude > maxPositive) {
        return -1;
    }
    return static_cast<long long>(magnitude);
}

double iniReal(const std::optional<QString> &value)
{
    if (!value || isOffWord(*value)) {
        return -1.0;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\s*$"));
    if (!pattern.match(*value).hasMatch()) {
        return -1.0;
    }
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);
    // A number such as "1e999" fits the pattern but not a double, and ends here.
    if (!ok || !std::isfinite(number)) {
        return -1.0;
    }
    return number;
}

// Anything but the three words, in whatever case, is false, including "yes" and "on".
bool iniBool(const std::optional<QString> &value)
{
    if (!value) {
        return false;
    }
    const QString text = value->trimmed().toLower();
    return text == QStringLiteral("true") || text == QStringLiteral("1")
        || text == QStringLiteral("enabled");
}
