#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

namespace TagLib {
class FileStream;
}

// A media file as the native tag library reads it, under the tag read's budget: a read past
// the budget comes back empty, which the library takes for the end of the file.
//
// The library's own file stream goes through the C library's buffered file calls, which turn
// every seek, position and length into system calls of their own (about twenty for a small
// MP3 file). A regular file is read here by position instead: the reads come from a small
// buffer filled a block at a time, a seek only moves the position, and the length is the
// file's size as the system tells it at that moment. The library asks for the same bytes and
// gets the same bytes; only the calls that fetch them are fewer. Any other kind of file (a
// device, a pipe) goes through the library's own stream as before.
class NativeTagStream : public TagLib::IOStream
{
public:
    explicit NativeTagStream(const QString &path);
    ~NativeTagStream() override;
    NativeTagStream(const NativeTagStream &) = delete;
    NativeTagStream &operator=(const NativeTagStream &) = delete;

    // The size of the open file now, as QFileInfo tells it of its path.
    qint64 fileSize();

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(
        const TagLib::ByteVector &data, unsigned long start, unsigned long replace) override;
    void removeBlock(unsigned long start, unsigned long length) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p) override;
    void clear() override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    // The buffer is filled this many bytes at a time, from a multiple of it.
    static constexpr long blockSize = 4096;

private:
    // Reads count bytes at offset, fewer at the end of the file or on an error.
    TagLib::ByteVector readAt(long offset, unsigned long count);

    QString m_path;
    QByteArray m_name; // the path as the file system spells it
    int m_fd = -1; // a regular file read by position
    std::unique_ptr<TagLib::FileStream> m_other; // any other kind of file
    long m_position = 0;
    TagLib::ByteVector m_buffer; // the bytes from m_bufferStart, as last read
    long m_bufferStart = 0;
};
