#pragma once

#include <QString>

// Which kind of review a query is about. Stored as an int in project files,
// so unknown numbers fall back to the shop kind instead of failing. The
// kinds are ints underneath, so that any number a caller casts to one is a
// value the checks below can turn down.
class TReviewType final
{
public:
    TReviewType() = delete;

    enum TType : int
    {
        Shop = 0,
        Product = 1,
    };

    static TType ToType(int value) { return value == 1 ? Product : Shop; }

    static int ToInt(TType type)
    {
        switch (type) {
        case Shop:
            return 0;
        case Product:
            return 1;
        }
        return -1;
    }

    static QString GetName(TType type)
    {
        switch (type) {
        case Shop:
            return QStringLiteral(u"ショップレビュー");
        case Product:
            return QStringLiteral(u"商品レビュー");
        }
        return {};
    }
};

// Where the review addresses of a query come from; ints underneath, as the
// kinds are.
class TReviewSource final
{
public:
    TReviewSource() = delete;

    enum TSource : int
    {
        Url = 0,
        ShopNumber = 1,
    };

    static TSource ToSource(int value) { return value == 1 ? ShopNumber : Url; }

    static int ToInt(TSource source)
    {
        switch (source) {
        case Url:
            return 0;
        case ShopNumber:
            return 1;
        }
        return -1;
    }
};
