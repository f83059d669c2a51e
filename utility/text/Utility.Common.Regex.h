#pragma once

// Part of unit Utility.Common; include "utility/Utility.Common.h".

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

namespace Utility::Common {

using TStringDynArray = QStringList;

// Ordinal n is bit n of the option byte.
enum TRegExOption : std::uint8_t
{
    roNone,
    roIgnoreCase,
    roMultiLine,
    roExplicitCapture,
    roCompiled,
    roSingleLine,
    roIgnorePatternSpace,
    roNotEmpty,
};

// A set of TRegExOption, small enough to pass by value.
class TRegExOptions final
{
public:
    constexpr TRegExOptions() = default;
    constexpr TRegExOptions(TRegExOption option) : FBits(Bit(option)) {}
    constexpr TRegExOptions(std::initializer_list<TRegExOption> options)
    {
        for (TRegExOption option : options)
            FBits |= Bit(option);
    }

    static constexpr TRegExOptions FromByte(std::uint8_t bits)
    {
        TRegExOptions result;
        result.FBits = bits;
        return result;
    }
    constexpr std::uint8_t ToByte() const { return FBits; }

    constexpr bool Contains(TRegExOption option) const { return (FBits & Bit(option)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

    // The set with the option added or removed; the set itself is unchanged.
    constexpr TRegExOptions operator<<(TRegExOption option) const { return FromByte(FBits | Bit(option)); }
    constexpr TRegExOptions operator>>(TRegExOption option) const
    {
        return FromByte(static_cast<std::uint8_t>(FBits & ~Bit(option)));
    }

    friend constexpr bool operator==(TRegExOptions, TRegExOptions) = default;

private:
    static constexpr std::uint8_t Bit(TRegExOption option) { return static_cast<std::uint8_t>(1u << option); }

    std::uint8_t FBits = 0;
};

// The two ways the program matches regular expressions: PCRE in UTF mode with
// any line break ending a line. Patterns are compiled once per process and
// shared between threads. A pattern that does not compile, and a match that
// runs into the engine's limits, raise ERegularExpressionError.
class TRegexUtility final
{
public:
    TRegexUtility() = delete;

    // Group 1 of the first match of Regex in S; "" for an empty S or Regex, no
    // match, or a match that reports no group.
    static QString GetRegexText(const QString &S, const QString &Regex, TRegExOptions Options = {});

    // Groups 1 .. n of the first non-empty match, n being the highest group
    // that took part; the empty array for an empty S or Regex or no match.
    static TStringDynArray GetRegexTextList(const QString &S, const QString &Regex);

    // Whether Regex matches somewhere in S (never with an empty match when
    // Options hold roNotEmpty); a pattern that does not compile raises.
    static bool IsMatch(const QString &S, const QString &Regex, TRegExOptions Options = {});
};

} // namespace Utility::Common
