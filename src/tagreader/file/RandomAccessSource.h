#pragma once

#include <memory>

#include <QByteArray>
#include <QFile>
#include <QString>

// Where the file tag readers take their bytes from: a file opened read-only, or bytes in
// memory (tests and fuzzing). Reads are positional, so a source holds no read position.
class RandomAccessSource
{
public:
    virtual ~RandomAccessSource() = default;

    // The path the extension dispatch looks at.
    virtual QString path() const = 0;
    virtual qint64 length() const = 0;
    // Copies up to count bytes from offset into dest (fewer at the end); -1 on a read error.
    virtual qint64 readAt(qint64 offset, char *dest, qint64 count) = 0;
};

class FileSource : public RandomAccessSource
{
public:
    // Null when the file cannot be opened for reading; error then says why.
    static std::unique_ptr<FileSource> open(const QString &path, QString *error = nullptr);

    QString path() const override { return m_path; }
    qint64 length() const override { return m_length; }
    qint64 readAt(qint64 offset, char *dest, qint64 count) override;

private:
    explicit FileSource(const QString &path)
        : m_path(path)
        , m_file(path)
    {
    }

    QString m_path;
    QFile m_file;
    qint64 m_length = 0;
};

class MemorySource : public RandomAccessSource
{
public:
    MemorySource(QByteArray bytes, QString path)
        : m_bytes(std::move(bytes))
        , m_path(std::move(path))
    {
    }

    QString path() const override { return m_path; }
    qint64 length() const override { return m_bytes.size(); }
    qint64 readAt(qint64 offset, char *dest, qint64 count) override;

private:
    QByteArray m_bytes;
    QString m_path;
};
