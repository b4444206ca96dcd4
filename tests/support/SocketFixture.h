/*
 * Turns transport callbacks into a text log that tests search by prefix, and prepares what socket
 * notifications need. The window class and Winsock are set up once per suite and undone in reverse
 * order, while each test creates its own notifier window.
 */
#pragma once
// The notification window and a recording transport sink: what a socket test needs on its
// user-interface thread.

#include "src/net/sockets/SocketNotifyWindow.h"
#include "src/net/TransportSink.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"
#include "platform/net/Winsock.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::testing {

// Records every report as one text: "connect 1 127.0.0.1:5000", "read hello", "error 0x80072746",
// "close".
class RecordingTransportSink : public TransportSink {
public:
    void OnConnect(win::HRESULT code, std::u16string_view text) override
    {
        // Positive codes print in decimal, zero and failures (negative HRESULTs) in hex: 1 gives
        // "connect 1 ...", 0 gives "connect 0x00000000 ...".
        log.push_back(win::Utf16ToUtf8(win::Format(code > 0 ? u"connect %d %s" : u"connect 0x%08X %s", code, text)));
    }
    void OnError(win::HRESULT code) override { log.push_back(win::Utf16ToUtf8(win::Format(u"error 0x%08X", code))); }
    void OnClose() override { log.push_back("close"); }
    void OnRead(const char* data, win::DWORD length) override
    {
        // TCP may split one message over several reads, so content is compared through the joined
        // bytes; the log only marks that a read happened.
        received.append(data, length);
        log.push_back("read");
    }

    bool Saw(const std::string& prefix) const
    {
        for (const auto& entry : log)
            if (entry.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::size_t Count(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const auto& entry : log)
            n += entry.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<std::string> log;
    std::string received;
};

class SocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Window::RegisterClass(SocketNotifyWindow::ClassName);
        win::WSADATA data;
        // Asks for Winsock version 1.1.
        win::WSAStartup(0x0101, &data);
    }
    static void TearDownTestSuite()
    {
        win::WSACleanup();
        Window::UnRegisterClass(SocketNotifyWindow::ClassName);
    }
    void SetUp() override { ASSERT_EQ(notifier.Create(), win::S_OK); }

    SocketNotifyWindow notifier;
};

} // namespace quillon::testing
