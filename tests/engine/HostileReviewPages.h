#pragma once

// Review pages built to make a backtracking pattern engine slow: one review
// block (or page text) in which a field's opening text is followed by a long
// run that never completes the field. Shared by the parser tests (results)
// and the hostile-page benchmark (times).

#include <QString>

#include <vector>

namespace HostileReviewPages {

enum class TKind
{
    Product,
    Shop,
    Page, // read by the page-level readers, not cut into blocks
};

struct TShape
{
    const char *Name;
    TKind Kind;
    QString Head; // written once
    QString Unit; // repeated to the wanted size
    QString Tail; // written once after the repetitions
};

inline const std::vector<TShape> &Shapes()
{
    static const std::vector<TShape> shapes = {
        {"product name, '>a' after the name tag", TKind::Product, QStringLiteral(u"<dt class=\"revUserFaceName"),
         QStringLiteral(u">a"), QString()},
        {"product name, name tags without a name", TKind::Product, QString(),
         QStringLiteral(u"<dt class=\"revUserFaceName"), QString()},
        {"shop name, one line without '>'", TKind::Shop, QStringLiteral(u"<dt class=\"revUserFaceName>"),
         QStringLiteral(u"a"), QString()},
        {"shop name, name tags each followed by '<'", TKind::Shop, QString(),
         QStringLiteral(u"<dt class=\"revUserFaceName><"), QString()},
        {"review text without its end tag", TKind::Shop, QString(),
         QStringLiteral(u"<dd class=\"revRvwUserEntryCmt description\">x"), QString()},
        {"reviewer's count, digits not followed by the count's end", TKind::Product, QString(), QStringLiteral(u"1"),
         QStringLiteral(u"</a>")},
        {"shown range, digits not followed by the range", TKind::Page, QString(), QStringLiteral(u"1"),
         QStringLiteral(u"件")},
    };
    return shapes;
}

inline QString BlockEnd(TKind kind)
{
    return kind == TKind::Product ? QStringLiteral(R"re(</div><!-- /.revRvwUserSecCnt -->)re")
                                  : QStringLiteral(R"re(</div><!-- /.revRvwUserSec -->)re");
}

// The shape's text of about `chars` characters, with `extra` before its tail.
inline QString Text(const TShape &shape, qsizetype chars, const QString &extra = QString())
{
    QString text = shape.Head;
    text.reserve(chars + shape.Unit.size() + extra.size() + shape.Tail.size() + 64);
    while (text.size() < chars)
        text += shape.Unit;
    return text + extra + shape.Tail;
}

// A page of one review block holding the shape (or the shape alone for the
// page-level readers).
inline QString Page(const TShape &shape, qsizetype chars, const QString &extra = QString())
{
    if (shape.Kind == TKind::Page)
        return Text(shape, chars, extra);
    return QStringLiteral(R"re(<div class="revRvwUserSec hreview">)re") + Text(shape, chars, extra) +
           BlockEnd(shape.Kind);
}

} // namespace HostileReviewPages
