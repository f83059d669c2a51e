#pragma once

#include <QString>

#include <exception>

// The text shown to the user for a caught exception: our own message, the
// standard library's what(), a network library's full description, or one
// text for an error nobody described. Use inside a catch (...) block, or
// pass the exception kept from one.
QString ErrorText(const std::exception_ptr &error = std::current_exception());

// The one text for an error that carries no description.
QString UnknownErrorText();
