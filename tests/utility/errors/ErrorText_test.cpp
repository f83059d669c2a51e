#include "utility/errors/ErrorText.h"

#include "platform/Exceptions.h"

#include <Poco/Net/NetException.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString Unknown = QStringLiteral("不明なエラーが発生しました。");

template <class E> QString TextOf(const E &error)
{
    try {
        throw error;
    } catch (...) {
        return ErrorText();
    }
}

TEST(ErrorText, EveryKindOfFailureGivesTheTextTheUserShouldRead)
{
    EXPECT_EQ(TextOf(EInOutError(QStringLiteral("ファイルを開けません。"))), QStringLiteral("ファイルを開けません。"));
    EXPECT_EQ(TextOf(std::runtime_error("disk full")), QStringLiteral("disk full"));
    // Poco's what() would give only "Net Exception".
    EXPECT_EQ(TextOf(Poco::Net::ConnectionRefusedException("127.0.0.1:21")), QStringLiteral("127.0.0.1:21"));
    EXPECT_EQ(TextOf(Poco::Net::ConnectionRefusedException()), QStringLiteral("Connection refused"));
    // A refusal of an FTP server carries the server's reply, without the
    // exception's kind in front.
    EXPECT_EQ(TextOf(Poco::Net::FTPException("Cannot change directory", "550 No such directory.", 550)),
              QStringLiteral("Cannot change directory: 550 No such directory."));
    EXPECT_EQ(TextOf(42), Unknown);
    EXPECT_EQ(TextOf(std::runtime_error("")), Unknown);
    EXPECT_EQ(ErrorText(std::exception_ptr()), Unknown);
}

} // namespace
