/*
 * Holds capability negotiation open while a SASL login runs during registration. Start requests
 * the capability and takes the hold; OnEnabled then begins the exchange, and AUTHENTICATE lines
 * and numerics 900 to 908 are passed on to it. The exchange only stores its result in outcome_,
 * and ApplyOutcome acts on it once the call into the exchange has returned. holding_ is true while
 * the login is undecided; server events are ignored once it is false.
 */
#include "src/connection/SaslLogin.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"

#include <algorithm>

namespace quillon {

namespace {

// Compares whole words and minds case: "sasl" is found in "away-notify sasl" but not in
// "sasl=PLAIN".
bool ListsWord(std::u16string_view list, std::u16string_view word)
{
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = std::min(list.find(u' ', pos), list.size());
        if (list.substr(pos, end - pos) == word)
            return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

SaslLogin::SaslLogin(CapabilityNegotiation& negotiation, Hooks hooks)
    : negotiation_(negotiation),
      hooks_(std::move(hooks)),
      exchange_([this](std::u16string_view line) { hooks_.send(line); },
                [this](bool succeeded, std::u16string_view reason) { outcome_.emplace(succeeded, reason); })
{
    exchange_.SetMechanismStarted([this](std::u16string_view mechanism) { OnMechanismStarted(mechanism); });
    negotiation_.AddRow({u"sasl", false, [this](bool enabled, std::u16string_view) { OnEnabled(enabled); }});
}

void SaslLogin::Start(const SaslCredentials& credentials, bool haveClientCertificate)
{
    // Comes first because an outcome left from an earlier login would be applied to this one.
    Reset();
    credentials_ = credentials;
    haveClientCertificate_ = haveClientCertificate;
    bool wanted = credentials.Wanted();
    negotiation_.SetRequest(u"sasl", wanted);
    if (!wanted)
        return;
    // CAP END waits for the login, which waits for the server's list and its ACK.
    negotiation_.Hold();
    holding_ = true;
}

void SaslLogin::Reset()
{
    holding_ = false;
    outcome_.reset();
    exchange_.Reset();
}

void SaslLogin::OnNoCapabilities()
{
    if (holding_)
        Fail(u"the server offers no SASL login");
}

void SaslLogin::OnEvent(const NetworkEvent& event)
{
    if (event.fIncoming != 1 || !holding_)
        return;
    if (event.idEvent == CmdUnknown && win::EqualsNoCase(event.strCommand, u"CAP")) {
        OnCapability(event);
        return;
    }
    bool authenticate = event.idEvent == CmdUnknown && win::EqualsNoCase(event.strCommand, u"AUTHENTICATE");
    if (authenticate || (event.idEvent >= 900 && event.idEvent <= 908)) {
        exchange_.OnEvent(event);
        ApplyOutcome();
    }
}

void SaslLogin::OnCapability(const NetworkEvent& event)
{
    // Once the exchange runs, its own replies decide the login and further CAP lines are ignored.
    if (exchange_.InProgress())
        return;
    // A missing sasl counts only when IsListed is true; before that it may just not have been
    // listed yet.
    if (negotiation_.IsListed() && !negotiation_.Offered(u"sasl")) {
        Fail(u"the server offers no SASL login");
        return;
    }
    // "CAP * NAK :sasl ...": the request is refused whole.
    if (win::EqualsNoCase(event.Param(1), u"NAK") && ListsWord(event.Param(event.ParamCount() - 1), u"sasl"))
        Fail(u"the server refused to turn SASL on");
}

void SaslLogin::OnEnabled(bool enabled)
{
    // Only the first ACK of a registration starts the login; a new value later changes nothing.
    if (!enabled || !holding_ || exchange_.InProgress())
        return;
    const std::u16string* offered = negotiation_.Offered(u"sasl");
    exchange_.Begin(credentials_, haveClientCertificate_, offered ? std::u16string_view(*offered) : std::u16string_view());
    // An outcome reported inside Begin would otherwise wait for the next server event.
    ApplyOutcome();
}

void SaslLogin::OnMechanismStarted(std::u16string_view mechanism)
{
    hooks_.progress(credentials_.account.empty()
                        ? win::Format(u"Logging in (%s)...", mechanism)
                        : win::Format(u"Logging in as %s (%s)...", credentials_.account, mechanism));
}

void SaslLogin::ApplyOutcome()
{
    if (!outcome_ || !holding_)
        return;
    // Taken out before the hooks run, so that a later call cannot apply the same result twice.
    auto [succeeded, reason] = std::move(*outcome_);
    outcome_.reset();
    if (!succeeded) {
        Fail(std::move(reason));
        return;
    }
    holding_ = false;
    // The exchange's account wins over the configured one; with neither, the message names none.
    const std::u16string& account = exchange_.Account().empty() ? credentials_.account : exchange_.Account();
    hooks_.progress(account.empty() ? std::u16string(u"Logged in") : u"Logged in as " + account);
    negotiation_.Release();
}

// With continueWithoutLogin the hold is released and registration goes on without a login.
// Otherwise the hold stays and the failed hook gets the reason, which leaves the next step to its
// owner.
void SaslLogin::Fail(std::u16string reason)
{
    holding_ = false;
    if (credentials_.continueWithoutLogin) {
        hooks_.progress(u"Login failed: " + reason + u"; going on without logging in");
        negotiation_.Release();
        return;
    }
    hooks_.failed(std::move(reason));
}

} // namespace quillon
