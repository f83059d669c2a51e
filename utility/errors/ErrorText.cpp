#include "utility/errors/ErrorText.h"

#include "platform/Exceptions.h"

#include <Poco/Exception.h>

QString UnknownErrorText()
{
    return QStringLiteral("不明なエラーが発生しました。");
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
        // what() gives only the exception's name; the message says what failed.
        return QString::fromStdString(e.message().empty() ? e.displayText() : e.message());
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        return text.isEmpty() ? UnknownErrorText() : text;
    } catch (...) {
    }
    return UnknownErrorText();
}
