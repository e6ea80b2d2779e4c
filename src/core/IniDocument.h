#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>

// INI files of the jukebox: jukebox.ini, the skin files and the key-bindings file.
// Section and key names are folded (trimmed, lower case), so every lookup ignores case;
// values are cleaned of double quotes and of everything from the first ';'.

QString iniFoldName(const QString &name);

// An insertion-ordered map from folded key to cleaned value.
class IniKeyMap
{
public:
    using Entry = std::pair<QString, QString>;

    const QString *find(const QString &foldedKey) const;
    void set(const QString &foldedKey, const QString &value); // keeps the first position
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
    QHash<QString, size_t> m_index; // folded key -> position in m_entries
};

// A view of one section. A section that the document does not hold is an empty,
// read-only view: every lookup gives no value and stores are ignored.
class IniSection
{
public:
    IniSection() = default;
    explicit IniSection(std::shared_ptr<IniKeyMap> entries)
        : m_entries(std::move(entries))
    {
    }

    std::optional<QString> iniLookup(const QString &key) const;
    void iniStore(const QString &key, const QString &value);
    bool iniContainsKey(const QString &key) const;
    bool isEmptyView() const { return !m_entries; }
    // The entries in file order (empty for the empty view).
    const std::vector<IniKeyMap::Entry> &entries() const;

private:
    std::shared_ptr<IniKeyMap> m_entries;
};

class IniDocument
{
public:
    IniSection iniSection(const QString &name) const;
    IniSection operator[](const QString &name) const { return iniSection(name); }
    // Folded section names in file order.
    std::vector<QString> sectionNames() const;

    // Builds a document from the text of a file. Returns no document and sets error when
    // the text breaks the line syntax.
    static std::optional<IniDocument> parse(const QString &text, QString *error);

private:
    std::vector<std::pair<QString, std::shared_ptr<IniKeyMap>>> m_sections;
    QHash<QString, size_t> m_sectionIndex; // folded name -> position in m_sections
};

struct IniLoadResult
{
    enum class Status { Loaded, Missing, Rejected };
    Status status = Status::Missing;
    std::optional<IniDocument> document;
    QString error; // why a file was rejected
};

// Reads and parses the file. A missing file gives Missing; a file that is not UTF-8 text
// or breaks the syntax gives Rejected with the reason; never a partial document. Only a
// regular file (or a link to one) of at most iniFileSizeLimit bytes is read: a FIFO, a
// device or a larger file is Rejected without being read.
IniLoadResult loadIniFile(const QString &path);
inline constexpr qint64 iniFileSizeLimit = 4 * 1024 * 1024;

// Value readers. Missing, "disabled", "off" and unreadable text give -1 (or -1.0);
// iniBool is true only for "true", "1" and "enabled".
long long iniInt(const std::optional<QString> &value);
double iniReal(const std::optional<QString> &value);
bool iniBool(const std::optional<QString> &value);

// A cleaned value: trimmed, double quotes removed, cut before the first ';'.
QString iniCleanValue(const QString &raw);
