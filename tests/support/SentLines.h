#pragma once
// The server's end of a Writer for tests that need no socket: every line the client sends, without
// its CR LF.

#include "src/net/Sender.h"

#include <string>
#include <vector>

namespace quillon::testing {

class SentLines : public Sender {
public:
    win::HRESULT Send(const char* data, win::DWORD length) override
    {
        pending.append(data, length);
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 2);
        }
        return 0;
    }
    std::vector<std::string> lines;

private:
    std::string pending;
};

} // namespace quillon::testing
