/*
 * Turns a caught or kept exception into user text by rethrowing it and catching the library's
 * Exception first, then Poco's, then standard ones, falling back to one fixed text.
 */
#include "utility/errors/ErrorText.h"

#include "platform/Exceptions.h"

#include <Poco/Exception.h>

QString UnknownErrorText()
{
    return QStringLiteral("不明なエラーが発生しました。");
}

QString PocoErrorText(const Poco::Exception &error)
{
    const std::string &message = error.message();
    return QString::fromStdString(message.empty() ? error.displayText() : message);
}

QString ErrorText(const std::exception_ptr &error)
{
    if (!error)
        return UnknownErrorText();
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const Poco::Exception &e) {
        return PocoErrorText(e);
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        // An empty what() also gives the fixed text.
        return text.isEmpty() ? UnknownErrorText() : text;
    } catch (...) {
    }
    return UnknownErrorText();
}
