#pragma once

// Unit EncodeDetect: tells from byte statistics which Japanese or Unicode
// encoding a block of bytes is most likely in.

#include <QByteArrayView>

#include <cstdint>
#include <initializer_list>

class QIODevice;

namespace EncodeDetect {

enum TBOMType
{
    btNone,
    btUTF8,
    bt16LE,
    bt16BE,
    bt32LE,
    bt32BE
};

enum TIgnoreEncode
{
    ieSJIS,
    ieEUC,
    ieUTF8,
    ieJIS,
    ieBOM,
    ieUTF7
};

// A set of detectors to skip: bit n stands for the member of ordinal n.
class TIgnoreEncodes final
{
public:
    constexpr TIgnoreEncodes() = default;
    constexpr TIgnoreEncodes(std::initializer_list<TIgnoreEncode> members)
    {
        for (TIgnoreEncode m : members)
            FBits |= Bit(m);
    }

    // The set as stored: bit n for the member of ordinal n.
    static constexpr TIgnoreEncodes FromBits(std::uint8_t bits)
    {
        TIgnoreEncodes set;
        set.FBits = bits & 0x3F;
        return set;
    }

    constexpr bool Contains(TIgnoreEncode m) const { return (FBits & Bit(m)) != 0; }
    constexpr std::uint8_t Bits() const { return FBits; }

private:
    static constexpr std::uint8_t Bit(TIgnoreEncode m) { return static_cast<std::uint8_t>(1u << m); }
    std::uint8_t FBits = 0;
};

// Result indexes of CheckEncoding.
enum TEncodeIndex
{
    eiNone = -1,
    eiSJIS = 0,
    eiEUC = 1,
    eiJIS = 2,
    eiUTF16LE = 3,
    eiUTF16BE = 4,
    eiUTF8 = 5,
    eiUTF8BOM = 6,
    eiUTF32LE = 7,
    eiUTF32BE = 8,
    eiUTF7 = 9,
};

TBOMType BOMCheck(QByteArrayView Bytes, TIgnoreEncodes Ignore = {});
bool IsASCII(std::uint8_t b);
bool IsJIS(QByteArrayView Bytes, TIgnoreEncodes Ignore = {});

// Each adds its score to Score, also when it answers false part of the way.
bool IsSJIS(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore = {});
bool IsEUC(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore = {});
bool IsUTF8(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore = {});
bool IsUTF7(QByteArrayView Bytes, std::int32_t &Score, TIgnoreEncodes Ignore = {});

// One of the TEncodeIndex values; -1 when nothing is clear.
int CheckEncoding(QByteArrayView Bytes, TIgnoreEncodes Ignore = {});

// Reads Size bytes from the start of Stream (the whole stream when Size is 0
// or less or larger than the stream) and detects them. The stream is left
// after the bytes read. A read error raises EStreamError.
int CheckEncoding(QIODevice *Stream, int Size, TIgnoreEncodes Ignore = {});

} // namespace EncodeDetect
