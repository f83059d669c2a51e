/*
 * Defines the program's root exception, which keeps its message both as a QString and as a UTF-8
 * copy for what(), and a macro that stamps out empty subclasses taking the base's constructors.
 * The subclasses form a tree: range errors are argument errors, missing files and folders are
 * in-out errors, and file create, open and read errors are stream errors, so a handler for a base
 * catches all of its descendants.
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

// The error family of the whole program: every failure is an exception that
// carries its message text, which handlers show as it stands.
class Exception : public std::exception
{
public:
    explicit Exception(QString message = {}) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}

    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.c_str(); }

private:
    QString FMessage;
    // Built once in the constructor, so what() only hands out a pointer that lives as long as the
    // exception and converts nothing while under noexcept.
    std::string FUtf8;
};

#define VELLIQUA_EXCEPTION(Name, Base)                                                                                 \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    };

VELLIQUA_EXCEPTION(EAbort, Exception)
VELLIQUA_EXCEPTION(EConvertError, Exception)
VELLIQUA_EXCEPTION(EInOutError, Exception)
VELLIQUA_EXCEPTION(EOSError, Exception)
VELLIQUA_EXCEPTION(EArgumentException, Exception)
VELLIQUA_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
VELLIQUA_EXCEPTION(ENotSupportedException, Exception)
VELLIQUA_EXCEPTION(EDirectoryNotFoundException, EInOutError)
VELLIQUA_EXCEPTION(EFileNotFoundException, EInOutError)
VELLIQUA_EXCEPTION(EStreamError, Exception)
VELLIQUA_EXCEPTION(EFCreateError, EStreamError)
VELLIQUA_EXCEPTION(EFOpenError, EStreamError)
VELLIQUA_EXCEPTION(EReadError, EStreamError)
VELLIQUA_EXCEPTION(EIniFileException, Exception)
VELLIQUA_EXCEPTION(ERegularExpressionError, Exception)
VELLIQUA_EXCEPTION(EStringListError, Exception)
VELLIQUA_EXCEPTION(EFtpException, Exception)
