/*
 * Builds one ordered table of column titles, value getters and alignments for each review kind,
 * and derives the titles, raw and decoded cells and CSV lines from it. Each table joins shared
 * groups with the kind's own columns: ten reviewer columns, then the kind's columns, then the two
 * item columns, and for shop reviews three more item columns, giving 22 shop and 17 product
 * columns. Every accessor walks the same table, so reordering or adding an entry changes the grid
 * and the CSV together. Only the decoded accessors pass values through the reference decoder;
 * RawCells returns them as stored.
 */
#include "engine/TReviewColumns.h"

#include "engine/TProductReview.h"
#include "engine/TShopReview.h"
#include "platform/CommaText.h"
#include "utility/charset/MECSUtils.h"

namespace {

// A review text as a reader sees it: the character references that the page
// wrote, which the records keep for the HTML pages, decoded. A NUL in the
// text stays with what follows it.
QString DecodeReferences(const QString &text)
{
    // Text without an ampersand can hold no character reference, so it is returned untouched and
    // the split is skipped.
    if (!text.contains(QLatin1Char('&')))
        return text;
    // The decoder ends its text at a NUL: decode the pieces between them.
    QStringList pieces = text.split(QChar(0));
    for (QString &piece : pieces)
        piece = MecsHTMLDecode(piece);
    // Joining with NUL restores each split point, so a text with two NULs goes through the decoder
    // as three pieces and comes back with both NULs in place.
    return pieces.join(QChar(0));
}

constexpr Qt::Alignment Left = Qt::AlignLeft;
constexpr Qt::Alignment Centre = Qt::AlignHCenter;
constexpr Qt::Alignment Right = Qt::AlignRight;

// The reviewer columns every kind starts with.
template <class T> std::vector<TReviewColumn<T>> ReviewerColumns()
{
    // The captureless lambdas convert to the plain function pointer that TReviewColumn stores; the
    // date column fixes the yyyy/mm/dd pattern.
    return {
        {QStringLiteral(u"評価"), [](const T &r) { return r.Assessment; }, Centre},
        {QStringLiteral(u"氏名"), [](const T &r) { return r.ReviewerName; }, Left},
        {QStringLiteral(u"URL"), [](const T &r) { return r.ReviewerUrl; }, Left},
        {QStringLiteral(u"件数"), [](const T &r) { return r.ReviewerNumber; }, Right},
        {QStringLiteral(u"年代"), [](const T &r) { return r.ReviewerAge; }, Right},
        {QStringLiteral(u"画像"), [](const T &r) { return r.ReviewerImage; }, Left},
        {QStringLiteral(u"性別"), [](const T &r) { return r.GetSexText(); }, Centre},
        {QStringLiteral(u"購入者"), [](const T &r) { return r.GetPurchaserText(); }, Centre},
        {QStringLiteral(u"番付"), [](const T &r) { return r.ReviewerGrade; }, Centre},
        {QStringLiteral(u"年月日"), [](const T &r) { return r.GetDateText(QStringLiteral("yyyy/mm/dd")); }, Centre},
    };
}

// The bought item's name and address, which both kinds show.
template <class T> std::vector<TReviewColumn<T>> ItemColumns()
{
    // T must have ItemName and ItemUrl fields for this to compile.
    return {
        {QStringLiteral(u"商品名"), [](const T &r) { return r.ItemName; }, Left},
        {QStringLiteral(u"商品URL"), [](const T &r) { return r.ItemUrl; }, Left},
    };
}

template <class T> std::vector<TReviewColumn<T>> Joined(std::initializer_list<std::vector<TReviewColumn<T>>> groups)
{
    // Groups are copied in the order given, so the table's order is the order of the list in each
    // All.
    std::vector<TReviewColumn<T>> columns;
    for (const std::vector<TReviewColumn<T>> &group : groups)
        columns.insert(columns.end(), group.begin(), group.end());
    return columns;
}

} // namespace

template <> const std::vector<TReviewColumn<TShopReview>> &TReviewColumns<TShopReview>::All()
{
    using T = TShopReview;
    // The function-local static is built on first use, its initialisation runs once even if
    // threads race, and the returned reference stays valid for the rest of the program.
    static const std::vector<TReviewColumn<T>> columns = Joined<T>({
        ReviewerColumns<T>(),
        {
            {QStringLiteral(u"コメント"), [](const T &r) { return r.Comment; }, Left},
            {QStringLiteral(u"品揃え"), [](const T &r) { return r.GetSelectionOfGoodsText(); }, Right},
            {QStringLiteral(u"情報量"), [](const T &r) { return r.GetAmountOfInformationText(); }, Right},
            {QStringLiteral(u"決済方法"), [](const T &r) { return r.GetPaymentText(); }, Right},
            {QStringLiteral(u"スタッフの応対"), [](const T &r) { return r.GetStaffText(); }, Right},
            {QStringLiteral(u"梱包"), [](const T &r) { return r.GetPackageText(); }, Right},
            {QStringLiteral(u"配送"), [](const T &r) { return r.GetDeliveryText(); }, Right},
        },
        ItemColumns<T>(),
        {
            {QStringLiteral(u"商品画像"), [](const T &r) { return r.ItemPhoto; }, Left},
            {QStringLiteral(u"商品コメント"), [](const T &r) { return r.ItemComment; }, Left},
            {QStringLiteral(u"商品評価"), [](const T &r) { return r.ItemPoint; }, Left},
        },
    });
    return columns;
}

template <> const std::vector<TReviewColumn<TProductReview>> &TReviewColumns<TProductReview>::All()
{
    using T = TProductReview;
    // The product table has no extra item columns after the two shared ones.
    static const std::vector<TReviewColumn<T>> columns = Joined<T>({
        ReviewerColumns<T>(),
        {
            {QStringLiteral(u"使いみち"), [](const T &r) { return r.Use; }, Left},
            {QStringLiteral(u"使う人"), [](const T &r) { return r.User; }, Left},
            {QStringLiteral(u"購入した回数"), [](const T &r) { return r.Repeat; }, Left},
            {QStringLiteral(u"レビューのタイトル"), [](const T &r) { return r.Title; }, Left},
            {QStringLiteral(u"レビュー本文"), [](const T &r) { return r.Body; }, Left},
        },
        ItemColumns<T>(),
    });
    return columns;
}

template <class T> QStringList TReviewColumns<T>::Titles()
{
    QStringList titles;
    for (const TReviewColumn<T> &column : All())
        titles << column.Title;
    return titles;
}

template <class T> QStringList TReviewColumns<T>::RawCells(const T &review)
{
    QStringList cells;
    for (const TReviewColumn<T> &column : All())
        cells << column.Value(review);
    return cells;
}

template <class T> QString TReviewColumns<T>::Cell(const T &review, int column)
{
    // Only this one column's value is fetched and decoded, unlike Cells, which decodes every
    // column.
    return DecodeReferences(All()[static_cast<std::size_t>(column)].Value(review));
}

template <class T> QStringList TReviewColumns<T>::Cells(const T &review)
{
    QStringList cells;
    for (const TReviewColumn<T> &column : All())
        cells << DecodeReferences(column.Value(review));
    return cells;
}

template <class T> QString TReviewColumns<T>::CsvHeader()
{
    return CommaText::Write(Titles());
}

template <class T> QString TReviewColumns<T>::CsvRow(const T &review)
{
    return CommaText::Write(Cells(review));
}

// Explicit instantiation emits these members here for both kinds, matching the extern declarations
// that stop other files from instantiating them.
template class TReviewColumns<TShopReview>;
template class TReviewColumns<TProductReview>;
