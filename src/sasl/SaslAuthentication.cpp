/*
 * Runs a SASL login, trying the candidate mechanisms in turn until one succeeds or none is left.
 * Begin collects what the credentials allow, and StartNext names a mechanism to the server.
 * OnEvent then passes AUTHENTICATE pieces to OnAuthenticate and acts on the numeric replies, where
 * a 904 leads through OnFailed to the next candidate. Finish ends the login and reports through
 * the callback, while Reset drops it without a report. An exchange object exists just as long as a
 * login is under way.
 */
#include "src/sasl/SaslAuthentication.h"

#include "src/sasl/AuthenticatePieces.h"
#include "src/sasl/MechanismChoice.h"
#include "src/sasl/SaslMechanism.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"

#include <algorithm>
#include <vector>

namespace quillon {

namespace {

// The first and last of these bound the range OnEvent claims, so a number added outside them would
// not reach its switch.
enum SaslNumeric : std::int32_t {
    RplLoggedIn = 900,
    RplLoggedOut = 901,
    ErrNickLocked = 902,
    RplSaslSuccess = 903,
    ErrSaslFail = 904,
    ErrSaslTooLong = 905,
    ErrSaslAborted = 906,
    ErrSaslAlready = 907,
    RplSaslMechs = 908,
};

// A server lists at most a handful; more is not a list of mechanisms.
constexpr std::size_t MaxOfferedNames = 64;

// Empty items are skipped: "PLAIN,,EXTERNAL" gives two names, an empty list none. After a trailing
// comma pos equals the size; the search then finds nothing and the loop ends.
std::vector<std::u16string> SplitList(std::u16string_view list)
{
    std::vector<std::u16string> names;
    std::size_t pos = 0;
    while (pos <= list.size() && names.size() < MaxOfferedNames) {
        std::size_t comma = list.find(u',', pos);
        if (comma == std::u16string_view::npos)
            comma = list.size();
        if (comma > pos)
            names.emplace_back(list.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return names;
}

bool Contains(const std::vector<std::u16string>& names, std::u16string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// The state of one login. It is held by pointer, so dropping it releases the credentials, the
// candidates and the mechanism together.
class SaslAuthentication::Exchange {
public:
    SaslCredentials credentials;
    // What may be tried, in order, and what was.
    std::vector<std::u16string> candidates;
    // The last entry is the mechanism under way, which OnFailed relies on. A name can also be
    // entered without a try, to bar it.
    std::vector<std::u16string> tried;
    // The server's list (CAP LS, then 908); empty when it named none, so anything may be tried.
    std::vector<std::u16string> offered;
    // 908 came: `offered` is the server's word on what it speaks.
    bool listed = false;
    std::unique_ptr<SaslMechanism> mechanism;
    AuthenticateAssembler assembler;
    // Why the last mechanism tried was refused.
    std::u16string refusal;
};

SaslAuthentication::SaslAuthentication(SendLine send, Finished finished)
    : send_(std::move(send)), finished_(std::move(finished)), factory_(MakeMechanism)
{
}

// Defined here because deleting the exchange needs the complete type, which the header does not
// have.
SaslAuthentication::~SaslAuthentication() = default;

void SaslAuthentication::SetMechanismFactory(MechanismFactory factory)
{
    // An empty function brings back the built-in factory, so StartNext has something to call.
    factory_ = factory ? std::move(factory) : MechanismFactory(MakeMechanism);
}

void SaslAuthentication::Begin(const SaslCredentials& credentials, bool haveClientCertificate,
                               std::u16string_view offered)
{
    TRACE(u"SaslAuthentication(0x%08X)::Begin(\"%s\")", this, offered);
    Reset();
    // Built aside and put in place once there is something to try; otherwise exchange_ stays null
    // and no line is sent.
    auto exchange = std::make_unique<Exchange>();
    exchange->credentials = credentials;
    exchange->offered = SplitList(offered);
    std::u16string firstMissing;
    for (std::u16string& name : PreferredMechanisms(credentials, haveClientCertificate)) {
        std::u16string missing = WhatIsMissing(name, credentials, haveClientCertificate);
        // The first reason kept belongs to the most preferred mechanism, and is reported if none
        // can be tried.
        if (missing.empty())
            exchange->candidates.push_back(std::move(name));
        else if (firstMissing.empty())
            firstMissing = std::move(missing);
    }
    if (exchange->candidates.empty()) {
        Finish(false, firstMissing.empty() ? u"no account, password, client certificate or key file is set for the login"
                                           : firstMissing);
        return;
    }
    exchange_ = std::move(exchange);
    StartNext();
}

// Starts the first candidate that is untried and offered; without a server list, being untried is
// enough. With candidates SCRAM-SHA-256 and PLAIN and an offer of PLAIN alone, the first is passed
// over and PLAIN starts. Needs an exchange in place.
void SaslAuthentication::StartNext()
{
    Exchange& exchange = *exchange_;
    exchange.mechanism.reset();
    // Pieces left from the last mechanism must not be joined to the next one's message.
    exchange.assembler.Clear();
    for (const std::u16string& name : exchange.candidates) {
        if (Contains(exchange.tried, name) || (!exchange.offered.empty() && !Contains(exchange.offered, name)))
            continue;
        exchange.mechanism = factory_(name, exchange.credentials);
        if (!exchange.mechanism)
            continue;
        // Entered before the line goes out, so that a refusal finds the name at the end of the
        // list and the next search skips it.
        exchange.tried.push_back(name);
        mechanism_ = name;
        // Copies: the callback may end the exchange that holds the name.
        const std::u16string chosen = name;
        const std::u16string line = u"AUTHENTICATE " + chosen;
        if (started_) {
            // Reset raises this number, and Begin calls Reset. If it has changed after the
            // callback, `exchange` refers to something destroyed and the line belongs to a dropped
            // login.
            const std::uint32_t generation = generation_;
            started_(chosen);
            // The owner may have ended this exchange, or begun another, from inside.
            if (generation != generation_)
                return;
        }
        send_(line);
        return;
    }
    // Something was tried and refused, so that reason is reported rather than a lack of common
    // mechanisms.
    if (!exchange.refusal.empty()) {
        Finish(false, exchange.refusal);
        return;
    }
    std::u16string reason = u"the server offers none of " + ListNames(exchange.candidates);
    if (!exchange.offered.empty())
        reason += u" (only " + ListNames(exchange.offered) + u")";
    Finish(false, reason);
}

// Returns true for AUTHENTICATE and for the numbers 900 to 908 even when no login is under way.
// Changes of account are followed then too, which is why 900 and 901 are handled before the check
// for an exchange.
bool SaslAuthentication::OnEvent(const NetworkEvent& event)
{
    if (event.idEvent == CmdUnknown && win::EqualsNoCase(event.strCommand, u"AUTHENTICATE")) {
        if (exchange_ && exchange_->mechanism)
            OnAuthenticate(event.Param(0));
        return true;
    }
    if (event.idEvent < RplLoggedIn || event.idEvent > RplSaslMechs)
        return false;
    TRACE(u"SaslAuthentication(0x%08X)::OnEvent(%d)", this, event.idEvent);
    switch (event.idEvent) {
    case RplLoggedIn:
        // <nick> <nick!user@host> <account> :You are now logged in as <account>
        account_ = event.Param(2);
        return true;
    case RplLoggedOut:
        account_.clear();
        return true;
    case RplSaslMechs:
        if (exchange_) {
            exchange_->offered = SplitList(event.Param(1));
            exchange_->listed = true;
        }
        return true;
    default:
        break;
    }
    if (!exchange_)
        return true;
    switch (event.idEvent) {
    case ErrNickLocked:
        Finish(false, u"the server holds the account " + exchange_->credentials.account +
                          u" locked or otherwise unavailable");
        break;
    case RplSaslSuccess:
        // Success counts when the mechanism agrees; one that still waits for the server's proof
        // turns a 903 into a failure.
        if (exchange_->mechanism && !exchange_->mechanism->MayFinish())
            Finish(false, u"the server ended the login before proving that it knows the password: "
                          u"it may not be the real server");
        else
            Finish(true, {});
        break;
    case ErrSaslFail:
        OnFailed();
        break;
    case ErrSaslTooLong:
        Finish(false, u"the server found the login message too long");
        break;
    case ErrSaslAborted:
        Finish(false, u"the server aborted the login");
        break;
    // 907 says that this connection has already authenticated, so nothing is left to do.
    case ErrSaslAlready:
        Finish(true, {});
        break;
    default:
        break;
    }
    return true;
}

// Gathers pieces until a message is whole, gives it decoded to the mechanism and sends the answer
// back in lines. OnEvent has checked that an exchange and a mechanism exist. An empty answer still
// sends one line, "AUTHENTICATE +".
void SaslAuthentication::OnAuthenticate(std::u16string_view piece)
{
    Exchange& exchange = *exchange_;
    switch (exchange.assembler.Add(piece)) {
    case AuthenticateAssembler::Result::Incomplete:
        return;
    case AuthenticateAssembler::Result::TooLong:
        Abort(u"the server's login message is too long");
        return;
    case AuthenticateAssembler::Result::Malformed:
        Abort(u"the server's login message is not base64");
        return;
    case AuthenticateAssembler::Result::Complete:
        break;
    }
    const SaslStep step = exchange.mechanism->Respond(exchange.assembler.Take());
    if (!step.ok) {
        Abort(step.reason);
        return;
    }
    for (const std::u16string& line : AuthenticateLines(step.answer))
        send_(line);
}

void SaslAuthentication::OnFailed()
{
    Exchange& exchange = *exchange_;
    if (!exchange.mechanism) {
        // A 904 while nothing is under way (after an abort the server has yet to answer).
        return;
    }
    // A reference into `tried`: it must not be used after the push_back below, which may move the
    // names.
    const std::u16string& name = exchange.tried.back();
    // After a 908 without this name, the list explains the refusal; otherwise the mechanism words
    // it.
    if (exchange.listed && !Contains(exchange.offered, name))
        exchange.refusal = u"the server does not offer " + name + u" (only " + ListNames(exchange.offered) + u")";
    else
        exchange.refusal = exchange.mechanism->RefusalReason();
    // A server (or whoever sits between) that refuses SCRAM-SHA-256 it offered does not get the same
    // password in PLAIN, which would show it, unless the user asked for PLAIN by name.
    if (name == u"SCRAM-SHA-256" && exchange.credentials.mechanisms.empty() && !exchange.refusal.empty() &&
        !(exchange.listed && !Contains(exchange.offered, name)))
        exchange.tried.push_back(u"PLAIN");
    // A PLAIN entered above is passed by here, and the login ends with the refusal unless another
    // candidate can still be tried.
    StartNext();
}

void SaslAuthentication::Abort(std::u16string_view reason)
{
    // A lone "*" cancels a SASL exchange. It is sent before Finish, so that it precedes whatever
    // the callback sends.
    send_(u"AUTHENTICATE *");
    Finish(false, reason);
}

void SaslAuthentication::Finish(bool succeeded, std::u16string_view reason)
{
    TRACE(u"SaslAuthentication(0x%08X)::Finish(%d)", this, succeeded ? 1 : 0);
    // The reason may live in the exchange that ends here.
    const std::u16string text(reason);
    // Dropped before the callback, which may call Begin: a reset afterwards would destroy the new
    // login.
    exchange_.reset();
    finished_(succeeded, text);
}

// Forgets the account and the mechanism's name as well, which Finish leaves standing.
void SaslAuthentication::Reset()
{
    ++generation_;
    exchange_.reset();
    account_.clear();
    mechanism_.clear();
}

// True while the started callback runs, but already false in the finished one.
bool SaslAuthentication::InProgress() const
{
    return exchange_ != nullptr;
}

const std::u16string& SaslAuthentication::Account() const
{
    return account_;
}

} // namespace quillon
