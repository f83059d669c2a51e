#pragma once

#include <QString>

// The marketplace's servers by role. Page patterns and the downloader build
// addresses from these, so a host move is one edit here.
namespace MarketplaceHosts {

// Serves the shop and product review pages.
inline const QString ReviewHost = QStringLiteral("review.rakuten.co.jp");
// Serves the in-shop item search pages.
inline const QString SearchHost = QStringLiteral("search.rakuten.co.jp");
// Serves the reviewers' pictures shown beside each review.
inline const QString ReviewerImageHost = QStringLiteral("image.space.rakuten.co.jp");
// Serves the reviewer grade badges (written protocol-relative in the pages).
inline const QString GradeImageHost = QStringLiteral("r.r10s.jp");

} // namespace MarketplaceHosts
