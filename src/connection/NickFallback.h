#pragma once
// The nicknames tried while registering when the server refuses one: 433 or 437 (in use or held)
// and 432 (erroneous) before the welcome. Nothing after the welcome: then a refusal is only shown.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The alternative is tried first (once); then the nickname with three random digits, or "Quillon"
// with digits once the server called a nickname erroneous. Names with digits are cut to fit 30
// characters. At most MaxTries nicknames are tried after the first.
class NickFallback {
public:
    static constexpr int MaxTries = 5;
    static constexpr int ErrErroneousNickname = 432;
    static constexpr int ErrNicknameInUse = 433;
    static constexpr int ErrUnavailableResource = 437;

    // `random` gives the digits appended in later tries (a test passes its own).
    explicit NickFallback(std::function<std::uint32_t()> random = {});

    // A new registration with the nickname asked for and the alternative (empty: the nickname with
    // "_" appended).
    void Start(std::u16string_view nick, std::u16string_view alternative);
    // The server refused the last nickname tried with `numeric` (432, 433 or 437): the next one to
    // try, or nothing when the tries are used up (or for any other numeric). Never a nickname
    // tried before in this registration.
    std::optional<std::u16string> Next(int numeric);
    // The nickname tried last.
    const std::u16string& Current() const { return current_; }
    // Nicknames given out by Next since Start.
    int Tries() const { return tries_; }

private:
    bool Tried(std::u16string_view nick) const;
    std::u16string WithDigits(std::u16string_view base) const;

    std::function<std::uint32_t()> random_;
    std::u16string nick_;
    std::u16string alternative_;
    std::u16string current_;
    int tries_ = 0;
    bool alternativeTried_ = false;
    bool erroneous_ = false;
    std::vector<std::u16string> tried_;
};

} // namespace quillon
