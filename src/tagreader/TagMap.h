#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

// A text-keyed map that keeps its keys in insertion order: the tag map and the records the
// readers build. Values are QVariants: QString, qint64, double, bool, QByteArray, QDateTime
// (UTC), QVariantList or a nested TagMap. A key stored with an invalid QVariant is present
// without a value.
class TagMap
{
public:
    using Entry = QPair<QString, QVariant>;

    // Replaces the value of an existing key in place, or appends the key.
    void insert(const QString &key, const QVariant &value)
    {
        if (QVariant *existing = find(key)) {
            *existing = value;
        } else {
            m_index.insert(key, m_entries.size());
            m_entries.append({ key, value });
        }
    }
    // Inserts every entry of other (later entries replace earlier ones of the same key).
    void merge(const TagMap &other)
    {
        for (const Entry &entry : other.m_entries) {
            insert(entry.first, entry.second);
        }
    }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    QVariant value(const QString &key) const
    {
        const QVariant *v = find(key);
        return v ? *v : QVariant();
    }
    QVariant *find(const QString &key)
    {
        const auto at = m_index.constFind(key);
        return at == m_index.constEnd() ? nullptr : &m_entries[*at].second;
    }
    const QVariant *find(const QString &key) const { return const_cast<TagMap *>(this)->find(key); }
    void remove(const QString &key)
    {
        if (m_entries.removeIf([&key](const Entry &entry) { return entry.first == key; }) > 0) {
            m_index.clear();
            for (qsizetype i = 0; i < m_entries.size(); ++i) {
                m_index.insert(m_entries[i].first, i);
            }
        }
    }
    QStringList keys() const
    {
        QStringList list;
        for (const Entry &entry : m_entries) {
            list.append(entry.first);
        }
        return list;
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    bool operator==(const TagMap &other) const { return m_entries == other.m_entries; }

private:
    QList<Entry> m_entries;
    QHash<QString, qsizetype>
        m_index; // key to position in m_entries, so a map of many keys stays fast
};
Q_DECLARE_METATYPE(TagMap)

// A nested map as a value of another map.
inline QVariant toVariant(const TagMap &map) { return QVariant::fromValue(map); }
// The value of type T under key, created empty when absent (or of another type), for changes
// in place: repeated frames add to one map or list without copying it each time.
template <typename T> T &valueInPlace(TagMap &map, const QString &key)
{
    QVariant *value = map.find(key);
    if (!value || value->metaType() != QMetaType::fromType<T>()) {
        map.insert(key, QVariant::fromValue(T()));
        value = map.find(key);
    }
    return *static_cast<T *>(value->data());
}

// The nested map held by value; an empty map when it holds none.
inline TagMap toTagMap(const QVariant &value) { return value.value<TagMap>(); }
