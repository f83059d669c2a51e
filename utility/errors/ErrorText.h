#pragma once

#include <QString>

#include <exception>

namespace Poco {
class Exception;
}

// The text shown to the user for a caught exception: our own message, the
// standard library's what(), a network library's full description, or one
// text for an error nobody described. Use inside a catch (...) block, or
// pass the exception kept from one.
QString ErrorText(const std::exception_ptr &error = std::current_exception());

// The text of a network library failure: its message, which carries the
// server's reply where there is one; the kind of failure when it has none
// (its what() gives only the kind).
QString PocoErrorText(const Poco::Exception &error);

// The one text for an error that carries no description.
QString UnknownErrorText();
