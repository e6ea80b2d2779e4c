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
// MP3 file), and a scan reads a hundred thousand files on every core. A regular file is read
// here by position instead: the reads come from a buffer filled a block at a time, a seek
// only moves the position, and the length is the size the file had when it was opened, asked
// again whenever a read finds the file shorter or longer. A small MP3 file then costs an
// open, its size, two reads (the second finds the end) and the close. The library asks for the same
// bytes and gets the same bytes; only the calls that fetch them are fewer. Any other kind of file
// (a device, a pipe) goes through the library's own stream.
class NativeTagStream : public TagLib::IOStream
{
public:
    explicit NativeTagStream(const QString &path);
    ~NativeTagStream() override;
    NativeTagStream(const NativeTagStream &) = delete;
    NativeTagStream &operator=(const NativeTagStream &) = delete;

    // The size of the file as the stream knows it, as QFileInfo tells it of its path.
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
    // Reads into data at offset until at least wanted of count bytes are there, or the file
    // ends; the bytes read. A read that ends before the known size asks the size again.
    long readAt(char *data, long offset, long count, long wanted);

    QString m_path;
    QByteArray m_name; // the path as the file system spells it
    int m_fd = -1; // a regular file read by position
    std::unique_ptr<TagLib::FileStream> m_other; // any other kind of file
    long m_size = 0;
    long m_position = 0;
    // The bytes from m_bufferStart as last read.
    char m_buffer[2 * blockSize];
    long m_bufferStart = 0;
    long m_bufferSize = 0;
};
