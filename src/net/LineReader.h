#pragma once
// A TransportSink that cuts the received bytes into lines and decodes them, UTF-8 or the system code
// page by the UTF8 setting. NUL bytes and over-long lines are reported through OnError and skipped;
// an over-long line is dropped whole, up to and with its LF.

#include "src/net/TransportSink.h"

#include <array>
#include <string>

namespace quillon {

class LineReader : public TransportSink {
public:
    // A line carries at most this many bytes besides its CR and LF.
    static constexpr int MaxLineBytes = 510;

    void OnRead(const char* data, win::DWORD length) override;
    // The decoded line, without CR and LF; valid only during the call.
    virtual void OnLineRead(const std::u16string& line) = 0;

protected:
    ~LineReader() = default;
    // Forgets the bytes of an unfinished line, for a reader that moves on to a new connection.
    void ResetLine()
    {
        fill_ = 0;
        discarding_ = false;
    }

private:
    void DeliverLine();

    std::array<char, 512> lineBuffer_{};
    int fill_ = 0;
    // Set when a line grew past MaxLineBytes: its remaining bytes are dropped up to its LF.
    bool discarding_ = false;
    // Kept between lines so that decoding reuses its storage instead of allocating per line.
    std::u16string decoded_;
};

} // namespace quillon
