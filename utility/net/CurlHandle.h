#pragma once

#include <curl/curl.h>

#include <memory>

// Owners of libcurl's easy handles and header lists, freed however the scope
// that made them ends.
struct TCurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;
using TCurlList = std::unique_ptr<curl_slist, TCurlDeleter>;
