#pragma once

// Unit Base64: Base64 of byte strings (RFC 4648 alphabet, optional 76-column
// lines with CR LF as mail bodies use), and a stream over a caller's memory.

#include "platform/RawByteString.h"

#include <QIODevice>
#include <QString>

// A byte string in code page 932.
using SJISString = RawByteString;

struct TBase64 final
{
    TBase64() = delete;

    // With Format true, CR LF follows every 76th output character.
    static RawByteString Encode(const RawByteString &S, bool Format);
    // The whole content of Stream, from its start, without line breaks.
    static RawByteString Encode(QIODevice *Stream);

    // Decoding skips every byte outside the alphabet and "=", so line breaks
    // and blanks anywhere are harmless; it never raises. Trailing alphabet
    // characters that do not fill a group of four give the bytes they hold
    // whole (two characters one byte, three characters two bytes).
    static RawByteString Decode(const RawByteString &S);
    // S is first converted to the ANSI code page.
    static RawByteString Decode(const QString &S);
    // Writes the decoded bytes of S to Stream; a failing write raises
    // EStreamError with the stream's message.
    static void Decode(QIODevice *Stream, const RawByteString &S);

    // Whether the byte at the 1-based Index is part of a double-byte
    // character of code page 932; false for an index outside S.
    static bool IsKanji(const SJISString &S, int Index);
};

// A read-write stream over a memory block that the caller owns; the stream
// never frees or resizes it. Writing past the block's end fails with
// the message "メモリーストリームを拡張しているときにメモリーが不足しました"
// (QIODevice::write returns -1 and errorString() holds the message).
class TPointerStream final : public QIODevice
{
public:
    TPointerStream(void *P, qint64 Size);
    ~TPointerStream() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return FSize; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    char *FMemory;
    qint64 FSize;
};
