#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Bytes that may record the code page they are in (0 when none is recorded).
// No implicit conversion to or from text: decoding is always explicit.
struct RawByteString
{
    QByteArray bytes;
    int codePage = 0;

    RawByteString() = default;
    explicit RawByteString(QByteArray b, int cp = 0) : bytes(std::move(b)), codePage(cp) {}

    bool IsEmpty() const { return bytes.isEmpty(); }
    qsizetype Length() const { return bytes.size(); }

    friend bool operator==(const RawByteString &a, const RawByteString &b) { return a.bytes == b.bytes; }
};

// A dynamic array of bytes.
using TBytes = QByteArray;

// Code points, the last element 0 as terminator; the empty text is the empty array.
using UCS4String = std::vector<std::uint32_t>;
