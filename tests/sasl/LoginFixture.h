#pragma once
// A SASL exchange with its two ends in the test: the lines it sends, how it finished, and server
// lines fed through the real parser.

#include "src/irc/Reader.h"
#include "src/sasl/Base64.h"
#include "src/sasl/SaslAuthentication.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillon::testing {

struct LoginOutcome {
    bool succeeded;
    std::string reason;
};

class LoginFixture : public ::testing::Test {
protected:
    // A line as the server sends it; returns whether the exchange took it.
    bool Server(const std::string& line)
    {
        NetworkEvent event;
        event.fIncoming = 1;
        EXPECT_TRUE(Reader::ParseEvent(event, win::Utf8ToUtf16(line))) << line;
        return sasl.OnEvent(event);
    }
    // A message of the server in one AUTHENTICATE (short ones only).
    void ServerSays(const std::string& message)
    {
        Server("AUTHENTICATE " + (message.empty() ? std::string("+") : Base64Encode(message)));
    }
    std::vector<std::string> TakeSent() { return std::exchange(sent, {}); }
    // The one line sent since the last call, decoded when it is an AUTHENTICATE answer.
    std::string TakeAnswer()
    {
        std::vector<std::string> lines = TakeSent();
        EXPECT_EQ(lines.size(), 1u);
        if (lines.size() != 1 || !lines[0].starts_with("AUTHENTICATE "))
            return "(no answer)";
        const std::string piece = lines[0].substr(13);
        if (piece == "+")
            return {};
        return Base64Decode(piece).value_or("(not base64)");
    }

    std::vector<std::string> sent;
    std::vector<LoginOutcome> outcomes;
    SaslAuthentication sasl{[this](std::u16string_view line) { sent.push_back(win::Utf16ToUtf8(line)); },
                            [this](bool succeeded, std::u16string_view reason) {
                                outcomes.push_back({succeeded, win::Utf16ToUtf8(reason)});
                            }};
};

inline SaslCredentials Password(const char16_t* account, const char16_t* password)
{
    SaslCredentials credentials;
    credentials.account = account;
    credentials.password = password;
    return credentials;
}

} // namespace quillon::testing
