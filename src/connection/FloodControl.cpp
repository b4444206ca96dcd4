#include "src/connection/FloodControl.h"

#include "platform/user/TestClock.h"

#include <algorithm>
#include <string_view>

namespace quillon {

namespace {

bool SameWord(std::string_view word, std::string_view upper)
{
    return word.size() == upper.size() && std::equal(word.begin(), word.end(), upper.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

// The command word of a line as a client writes it, past a tag part and a prefix should one lead.
std::string_view CommandWord(std::string_view line)
{
    auto skipWord = [&line] {
        std::size_t space = line.find(' ');
        line.remove_prefix(space == std::string_view::npos ? line.size() : space);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    };
    if (line.starts_with('@'))
        skipWord();
    if (line.starts_with(':'))
        skipWord();
    std::size_t end = line.find_first_of(" \r\n");
    return line.substr(0, end);
}

} // namespace

FloodControl::FloodControl() : timer_([this] { ReleaseDue(); }) {}

void FloodControl::SetPace(int burst, std::uint32_t intervalMs)
{
    Refill();
    burst_ = std::max(burst, 1);
    intervalMs_ = intervalMs;
    tokens_ = std::min(tokens_, burst_);
    // A pace changed while lines wait applies to them at once.
    ReleaseDue();
}

FloodControl::LineKind FloodControl::KindOf(const char* data, win::DWORD length) const
{
    std::string_view word = CommandWord(std::string_view(data, length));
    // The server disconnects a client that does not answer its PING in time, and a QUIT is the
    // last thing said: neither waits behind a paste.
    if (SameWord(word, "PONG") || SameWord(word, "QUIT"))
        return LineKind::Urgent;
    // Servers do not count the lines of a registration, and a registration that waits for its
    // pace can time out.
    if (SameWord(word, "CAP") || SameWord(word, "AUTHENTICATE") || SameWord(word, "PASS"))
        return LineKind::Unmetered;
    if (!registered_ && (SameWord(word, "NICK") || SameWord(word, "USER")))
        return LineKind::Unmetered;
    return LineKind::Paced;
}

win::HRESULT FloodControl::Send(const char* data, win::DWORD length)
{
    const LineKind kind = KindOf(data, length);
    if (kind == LineKind::Urgent)
        return target_ ? target_->Send(data, length) : win::E_UNEXPECTED;
    if (Overflows(length))
        return win::E_OUTOFMEMORY;
    if (kind == LineKind::Unmetered)
        return target_ ? target_->Send(data, length) : win::E_UNEXPECTED;
    if (intervalMs_ == 0 && queue_.empty())
        return target_ ? target_->Send(data, length) : win::E_UNEXPECTED;
    Refill();
    if (queue_.empty() && tokens_ > 0 && target_) {
        --tokens_;
        return target_->Send(data, length);
    }
    queue_.emplace_back(data, length);
    queuedBytes_ += length;
    if (!timer_.IsRunning())
        ReleaseDue();
    return win::S_OK;
}

void FloodControl::Reset()
{
    timer_.Stop();
    queue_.clear();
    queuedBytes_ = 0;
    tokens_ = burst_;
    registered_ = false;
    overflowReported_ = false;
}

void FloodControl::Refill()
{
    const std::uint32_t now = win::user::TickNow();
    // Without pacing no line is counted: the bucket stays whole for when pacing comes back.
    if (intervalMs_ == 0)
        tokens_ = burst_;
    if (tokens_ >= burst_) {
        lastRefill_ = now;
        return;
    }
    // Unsigned differences stay right across the wrap of the millisecond count.
    const std::uint32_t elapsed = now - lastRefill_;
    const std::uint32_t due = elapsed / intervalMs_;
    if (due == 0)
        return;
    if (due >= static_cast<std::uint32_t>(burst_ - tokens_)) {
        tokens_ = burst_;
        lastRefill_ = now;
        return;
    }
    tokens_ += static_cast<int>(due);
    lastRefill_ += due * intervalMs_;
}

void FloodControl::ReleaseDue()
{
    timer_.Stop();
    Refill();
    while (!queue_.empty() && target_ && (intervalMs_ == 0 || tokens_ > 0)) {
        std::string line = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= line.size();
        if (intervalMs_ != 0)
            --tokens_;
        target_->Send(line.data(), static_cast<win::DWORD>(line.size()));
    }
    // The bucket fills again by itself (Refill counts the time): the timer runs only while lines
    // wait, for the next token, one interval after the last.
    if (queue_.empty() || intervalMs_ == 0)
        return;
    const std::uint32_t elapsed = win::user::TickNow() - lastRefill_;
    timer_.Start(elapsed >= intervalMs_ ? 1 : intervalMs_ - elapsed);
}

bool FloodControl::Overflows(std::size_t length)
{
    if (Backlog() + length <= MaxQueuedBytes)
        return false;
    if (!overflowReported_) {
        overflowReported_ = true;
        // The owner closes the connection and may Reset from here: nothing touches this object after.
        if (onOverflow_)
            onOverflow_();
    }
    return true;
}

} // namespace quillon
