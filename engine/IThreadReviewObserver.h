#pragma once

#include <QString>
#include <QStringList>

class TReviewContainer;

// What the download thread tells the main window. Every call is made on the
// user-interface thread while the worker waits for it to return, so the
// receiver may touch its widgets directly and the worker touches nothing
// meanwhile.
class IThreadReviewObserver
{
public:
    virtual ~IThreadReviewObserver() = default;

    virtual void ShowStatus(const QString &text) = 0;
    // The address about to be fetched.
    virtual void AddFetchedUrl(const QString &url) = 0;
    virtual void SetProgressMax(int total) = 0;
    // The container is lent for this call only: copy what is needed, keep no pointer.
    virtual void AddReviews(const TReviewContainer &container) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void ShowWarning(const QString &message) = 0;
    // Always the last call of a run; terminated tells whether it was cancelled.
    virtual void DownloadFinished(bool terminated) = 0;
    // Replaces the lines of the address box with the addresses a shop-number
    // run found, one address per line, in order.
    virtual void SetUrlLines(const QStringList &lines) = 0;
};
