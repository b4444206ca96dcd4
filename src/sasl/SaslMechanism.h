#pragma once
// One SASL mechanism's side of the exchange: each message of the server becomes the client's answer,
// or a fault that ends the login.

#include <string>
#include <string_view>
#include <utility>

namespace quillon {

struct SaslStep {
    // Send `answer` (raw bytes; may be empty), or abort the login for `reason` (plain words).
    bool ok = true;
    std::string answer;
    std::u16string reason;

    static SaslStep Answer(std::string answer) { return {true, std::move(answer), {}}; }
    static SaslStep Fault(std::u16string reason) { return {false, {}, std::move(reason)}; }
};

class SaslMechanism {
public:
    virtual ~SaslMechanism() = default;

    // As servers name it: "PLAIN".
    virtual std::u16string_view Name() const = 0;
    // The server's next message (decoded; the first is usually empty).
    virtual SaslStep Respond(std::string_view challenge) = 0;
    // Whether the server's word of success may be believed: false while a mechanism that checks
    // the server (SCRAM) has not seen its proof.
    virtual bool MayFinish() const { return true; }
    // What a 904 means for this mechanism, in plain words ("the server refused the password for
    // alice").
    virtual std::u16string RefusalReason() const = 0;
};

} // namespace quillon
