#include "utility/text/Utility.Common.h"

#include "platform/Exceptions.h"

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 16
#endif
#include <pcre2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Utility::Common {

namespace {

// Beyond this many distinct patterns the cache starts afresh; the program's
// own patterns are far fewer, so this only bounds memory against misuse.
constexpr std::size_t MaxCachedPatterns = 1000;

QString EngineMessage(int errorCode)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return QStringLiteral("PCRE2 error %1").arg(errorCode);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

PCRE2_SPTR16 Units(const QString &text)
{
    return reinterpret_cast<PCRE2_SPTR16>(text.utf16());
}

class TCompiledPattern final
{
public:
    explicit TCompiledPattern(pcre2_code *code) : FCode(code) {}
    ~TCompiledPattern() { pcre2_code_free(FCode); }
    TCompiledPattern(const TCompiledPattern &) = delete;
    TCompiledPattern &operator=(const TCompiledPattern &) = delete;

    const pcre2_code *Code() const { return FCode; }

private:
    pcre2_code *FCode;
};

uint32_t CompileOptions(TRegExOptions options)
{
    // Subjects may hold lone surrogates (text cut from pages); they never
    // match instead of failing the whole match.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options.Contains(roIgnoreCase))
        flags |= PCRE2_CASELESS;
    if (options.Contains(roMultiLine))
        flags |= PCRE2_MULTILINE;
    if (options.Contains(roSingleLine))
        flags |= PCRE2_DOTALL;
    if (options.Contains(roIgnorePatternSpace))
        flags |= PCRE2_EXTENDED;
    if (options.Contains(roExplicitCapture))
        flags |= PCRE2_NO_AUTO_CAPTURE;
    return flags;
}

std::shared_ptr<const TCompiledPattern> Compile(const QString &pattern, TRegExOptions options)
{
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context)
        throw ERegularExpressionError(EngineMessage(PCRE2_ERROR_NOMEMORY));
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code = pcre2_compile(Units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), CompileOptions(options),
                                     &errorCode, &errorOffset, context.get());
    if (!code) {
        // Users know the offset as a byte count in the UTF-8 form of the pattern.
        const qsizetype units = std::min<qsizetype>(static_cast<qsizetype>(errorOffset), pattern.size());
        const qsizetype bytes = pattern.left(units).toUtf8().size();
        throw ERegularExpressionError(
            QStringLiteral("オフセット %1 で正規表現にエラーがあります: %2").arg(bytes).arg(EngineMessage(errorCode)));
    }
    // Without JIT support the interpreter runs the same pattern.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return std::make_shared<const TCompiledPattern>(code);
}

class TPatternCache final
{
public:
    std::shared_ptr<const TCompiledPattern> Get(const QString &pattern, TRegExOptions options)
    {
        const TKey key{pattern, options.ToByte()};
        {
            std::lock_guard lock(FMutex);
            if (auto found = FPatterns.find(key); found != FPatterns.end())
                return found->second;
        }
        // Compiled outside the lock; two threads racing on one new pattern
        // both compile it and the first one stored wins.
        auto compiled = Compile(pattern, options);
        std::lock_guard lock(FMutex);
        if (FPatterns.size() >= MaxCachedPatterns)
            FPatterns.clear();
        return FPatterns.try_emplace(key, std::move(compiled)).first->second;
    }

private:
    using TKey = std::pair<QString, std::uint8_t>;
    std::mutex FMutex;
    std::map<TKey, std::shared_ptr<const TCompiledPattern>> FPatterns;
};

TPatternCache &PatternCache()
{
    static TPatternCache cache;
    return cache;
}

// The engine's limits, set on every match rather than left to how the
// library was built. The compiled code counts the match limit in its own,
// coarser steps (about one per start position and per return into a group,
// none for the characters a repeat scans), so the limit stops runaway
// backtracking but cannot bound a pattern whose every step rescans the text:
// the program's patterns are written so that none does. The depth and heap
// limits bound the interpreter, which runs when a pattern could not be
// compiled to machine code; there the JIT stack's size is the depth limit.
constexpr uint32_t MatchLimit = 10'000'000;
constexpr uint32_t DepthLimit = 250'000;
constexpr uint32_t HeapLimitKiB = 64 * 1024;
constexpr std::size_t JitStackStart = 32 * 1024;
constexpr std::size_t JitStackMax = 4 * 1024 * 1024;

// One JIT stack per thread: deep patterns on long pages need more than the
// default 32 KB, and a JIT stack must not be shared between threads.
class TThreadMatchContext final
{
public:
    TThreadMatchContext()
        : FContext(pcre2_match_context_create(nullptr)),
          FJitStack(pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr))
    {
        if (!FContext)
            return;
        pcre2_set_match_limit(FContext, MatchLimit);
        pcre2_set_depth_limit(FContext, DepthLimit);
        pcre2_set_heap_limit(FContext, HeapLimitKiB);
        if (FJitStack)
            pcre2_jit_stack_assign(FContext, nullptr, FJitStack);
    }
    ~TThreadMatchContext()
    {
        pcre2_match_context_free(FContext);
        pcre2_jit_stack_free(FJitStack);
    }
    TThreadMatchContext(const TThreadMatchContext &) = delete;
    TThreadMatchContext &operator=(const TThreadMatchContext &) = delete;

    pcre2_match_context *Get() const { return FContext; }

private:
    pcre2_match_context *FContext;
    pcre2_jit_stack *FJitStack;
};

// The groups of the first match, as the engine reports them: group 0 first,
// up to the highest group that took part; the empty list for no match.
QStringList FirstMatch(const QString &subject, const QString &pattern, TRegExOptions options)
{
    const auto compiled = PatternCache().Get(pattern, options);
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
        pcre2_match_data_create_from_pattern(compiled->Code(), nullptr), &pcre2_match_data_free);
    if (!matchData)
        throw ERegularExpressionError(EngineMessage(PCRE2_ERROR_NOMEMORY));

    thread_local TThreadMatchContext matchContext;
    // Without a context the library's built-in limits would apply silently.
    if (!matchContext.Get())
        throw ERegularExpressionError(EngineMessage(PCRE2_ERROR_NOMEMORY));
    const uint32_t matchOptions = options.Contains(roNotEmpty) ? PCRE2_NOTEMPTY : 0;
    const int rc = pcre2_match(compiled->Code(), Units(subject), static_cast<PCRE2_SIZE>(subject.size()), 0,
                               matchOptions, matchData.get(), matchContext.Get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return {};
    // Hitting a limit says nothing about whether the text matches.
    if (rc < 0)
        throw ERegularExpressionError(QStringLiteral("正規表現の照合でエラーがあります: %1").arg(EngineMessage(rc)));

    const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(matchData.get());
    QStringList groups;
    groups.reserve(rc);
    for (int i = 0; i < rc; ++i) {
        const PCRE2_SIZE start = offsets[2 * i];
        const PCRE2_SIZE end = offsets[2 * i + 1];
        if (start == PCRE2_UNSET || end < start)
            groups.append(QString());
        else
            groups.append(subject.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)));
    }
    return groups;
}

} // namespace

QString TRegexUtility::GetRegexText(const QString &S, const QString &Regex, TRegExOptions Options)
{
    if (S.isEmpty() || Regex.isEmpty())
        return QString();
    const QStringList groups = FirstMatch(S, Regex, Options);
    return groups.size() > 1 ? groups[1] : QString();
}

bool TRegexUtility::IsMatch(const QString &S, const QString &Regex, TRegExOptions Options)
{
    return !FirstMatch(S, Regex, Options).isEmpty();
}

TStringDynArray TRegexUtility::GetRegexTextList(const QString &S, const QString &Regex)
{
    if (S.isEmpty() || Regex.isEmpty())
        return {};
    QStringList groups = FirstMatch(S, Regex, roNotEmpty);
    if (!groups.isEmpty())
        groups.removeFirst();
    return groups;
}

} // namespace Utility::Common
