/*
 * Drives capability negotiation as a state machine fed by OnEvent. Begin asks for the list, LS
 * fills offered_, and its last line triggers RequestOffered; ACK and NAK then settle the requests,
 * and EndIfDue sends CAP END once nothing is outstanding. Row handlers run in the middle of this
 * and may reset everything, so code that goes on after a handler compares generation_ with the
 * value it saved before.
 */
#include "src/connection/CapabilityNegotiation.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"

#include <algorithm>

namespace quillon {

namespace {

// Calls `each` for every blank-separated word of a capability list.
template <typename Each>
void ForEachItem(std::u16string_view list, Each each)
{
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find(u' ', pos);
        if (end == std::u16string_view::npos)
            end = list.size();
        // Runs of blanks yield no item, so `each` gets at least one character; OnAck relies on
        // this when it reads front().
        if (end > pos)
            each(list.substr(pos, end - pos));
        pos = end + 1;
    }
}

std::u16string_view NameOf(std::u16string_view item)
{
    // Without "=" find gives npos and the whole item is the name.
    return item.substr(0, item.find(u'='));
}

std::u16string_view ValueOf(std::u16string_view item)
{
    std::size_t equals = item.find(u'=');
    // Only the first "=" separates: "sts=port=6697" has the value "port=6697".
    return equals == std::u16string_view::npos ? std::u16string_view() : item.substr(equals + 1);
}

bool Contains(const std::vector<std::u16string>& names, std::u16string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// A CAP message as the server sends it: "CAP <target> <subcommand> [*] :<list>", the "*" telling
// that more lines of the same reply follow.
struct CapabilityNegotiation::Reply {
    std::u16string_view subcommand;
    bool more = false;
    std::u16string_view list;
};

CapabilityNegotiation::CapabilityNegotiation(SendLine send) : send_(std::move(send)) {}

void CapabilityNegotiation::AddRow(CapabilityRow row)
{
    rows_.push_back(std::move(row));
}

void CapabilityNegotiation::SetRequest(std::u16string_view name, bool request)
{
    // Sends nothing and turns nothing off; the flag is read when RequestOffered next runs.
    for (CapabilityRow& row : rows_)
        if (row.name == name)
            row.request = request;
}

void CapabilityNegotiation::Begin()
{
    TRACE(u"CapabilityNegotiation(0x%08X)::Begin", this);
    // Reset clears listing_, so it has to come before the flag is set.
    Reset();
    listing_ = true;
    send_(u"CAP LS 302");
}

bool CapabilityNegotiation::OnEvent(const NetworkEvent& event)
{
    if (!event.fIncoming || event.idEvent != CmdUnknown || !win::EqualsNoCase(event.strCommand, u"CAP"))
        return false;
    Reply reply;
    reply.subcommand = event.Param(1);
    // "CAP nick LS * :a b" has four parameters, the list being the last. With only three, a "*" is
    // taken as the list itself.
    if (event.ParamCount() >= 4 && event.Param(2) == u"*") {
        reply.more = true;
        reply.list = event.Param(3);
    } else {
        reply.list = event.Param(2);
    }

    // The list is copied: a handler that ends the connection may free the event's text.
    std::u16string list(reply.list);
    reply.list = list;
    const unsigned generation = generation_;
    handling_ = true;
    if (win::EqualsNoCase(reply.subcommand, u"LS"))
        OnLs(reply);
    else if (win::EqualsNoCase(reply.subcommand, u"ACK"))
        OnAck(reply);
    else if (win::EqualsNoCase(reply.subcommand, u"NAK"))
        OnNak(reply);
    else if (win::EqualsNoCase(reply.subcommand, u"NEW"))
        OnNew(reply);
    else if (win::EqualsNoCase(reply.subcommand, u"DEL"))
        OnDel(reply);
    // LIST answers a CAP LIST the user typed; what is on is known from ACK and DEL already.
    handling_ = false;
    // A Release from a handler could not send CAP END while handling_ was set; this call makes up
    // for it.
    if (!Ended(generation))
        EndIfDue();
    return true;
}

void CapabilityNegotiation::OnLs(const Reply& reply)
{
    // The whole line is stored before any handler hears of it, so a handler can already look up a
    // capability that comes later in the line.
    ForEachItem(reply.list, [this](std::u16string_view item) { AddOffer(item); });
    if (!ReportOffers(reply.list))
        return;
    // An LS nobody asked for (typed by the user, say) only refreshes what is offered.
    if (reply.more || !listing_)
        return;
    // Cleared before requesting: from here on, pendingRequests_ and not listing_ keeps CAP END
    // back.
    listing_ = false;
    listed_ = true;
    RequestOffered();
}

void CapabilityNegotiation::OnAck(const Reply& reply)
{
    const unsigned generation = generation_;
    ForEachItem(reply.list, [this, generation](std::u16string_view item) {
        if (Ended(generation))
            return;
        if (item.front() == u'-') {
            DropInFlight(item.substr(1));
            Disable(item.substr(1));
        } else {
            DropInFlight(item);
            Enable(item);
        }
    });
    // Requests are counted by line, not by capability, so only the last line of a reply counts
    // down. The test for zero covers an ACK to a request that was not sent from here.
    if (!Ended(generation) && !reply.more && pendingRequests_ > 0)
        --pendingRequests_;
}

// Refused names leave inFlight_ but stay offered, so a later NEW can have them asked for again.
void CapabilityNegotiation::OnNak(const Reply& reply)
{
    // The server refuses a request whole: nothing in it changes.
    ForEachItem(reply.list, [this](std::u16string_view item) { DropInFlight(item); });
    if (!reply.more && pendingRequests_ > 0)
        --pendingRequests_;
}

void CapabilityNegotiation::OnNew(const Reply& reply)
{
    const unsigned generation = generation_;
    ForEachItem(reply.list, [this, generation](std::u16string_view item) {
        if (Ended(generation))
            return;
        std::u16string_view name = NameOf(item);
        const std::u16string* before = Offered(name);
        // `before` points at the string AddOffer overwrites, so the values are compared first.
        // `changed` also implies that the name stays in the map, which makes dereferencing Offered
        // below valid.
        bool changed = before && *before != ValueOf(item);
        AddOffer(item);
        // A capability that is on gets its new value (a server's new SASL mechanisms, say).
        if (changed && IsEnabled(name))
            Report(name, true, *Offered(name));
    });
    if (Ended(generation) || !ReportOffers(reply.list))
        return;
    // While the list is still coming in, its last LS line requests these offers along with the
    // rest.
    if (!listing_)
        RequestOffered();
}

void CapabilityNegotiation::OnDel(const Reply& reply)
{
    ForEachItem(reply.list, [this](std::u16string_view item) {
        std::u16string_view name = NameOf(item);
        auto found = offered_.find(name);
        if (found != offered_.end()) {
            // Subtracted while `found` is still valid: "sasl" with "PLAIN" gives back 4 + 5 = 9
            // characters.
            offeredChars_ -= found->first.size() + found->second.size();
            offered_.erase(found);
        }
        Disable(name);
    });
}

void CapabilityNegotiation::AddOffer(std::u16string_view item)
{
    std::u16string_view name = NameOf(item);
    std::u16string_view value = ValueOf(item);
    if (name.empty())
        return;
    auto found = offered_.find(name);
    if (found != offered_.end()) {
        offeredChars_ -= found->second.size();
        found->second = value;
        offeredChars_ += value.size();
        return;
    }
    // New names beyond either limit are dropped silently. The test counts the "=" as well:
    // "sasl=PLAIN" is tested as 10 characters but added as 9.
    if (offered_.size() >= MaxOffered || offeredChars_ + item.size() > MaxOfferedChars)
        return;
    offered_.emplace(std::u16string(name), std::u16string(value));
    offeredChars_ += name.size() + value.size();
}

void CapabilityNegotiation::Enable(std::u16string_view name)
{
    if (IsEnabled(name))
        return;
    auto row = std::find_if(rows_.begin(), rows_.end(), [name](const CapabilityRow& r) { return r.name == name; });
    // A capability without a row would change what the server sends without anyone to read it.
    if (row == rows_.end())
        return;
    // Entered before the report, so IsEnabled is already true for the handler; a repeated ACK
    // stops at the test above and is not reported twice.
    enabled_.emplace_back(name);
    const std::u16string* value = Offered(name);
    Report(name, true, value ? std::u16string_view(*value) : std::u16string_view());
}

void CapabilityNegotiation::Disable(std::u16string_view name)
{
    auto found = std::find(enabled_.begin(), enabled_.end(), name);
    if (found == enabled_.end())
        return;
    // The name is moved out and its entry erased before the report, so the handler finds the
    // capability off and may itself change enabled_.
    std::u16string gone = std::move(*found);
    enabled_.erase(found);
    Report(gone, false, u"");
}

void CapabilityNegotiation::Report(std::u16string_view name, bool enabled, std::u16string_view value)
{
    // The handler and the texts are copied first: the handler may add a row, which moves the table,
    // or end the connection, which clears what the texts point into.
    for (const CapabilityRow& row : rows_)
        if (row.name == name && row.onChange) {
            auto onChange = row.onChange;
            std::u16string copy(value);
            onChange(enabled, copy);
            // Only the first matching row with a handler is told. Going on would use an iterator
            // that a row added by the handler may have invalidated.
            return;
        }
}

bool CapabilityNegotiation::ReportOffers(std::u16string_view list)
{
    const unsigned generation = generation_;
    ForEachItem(list, [&](std::u16string_view item) {
        if (Ended(generation))
            return;
        std::u16string_view name = NameOf(item);
        for (const CapabilityRow& row : rows_)
            if (row.name == name && row.onOffer) {
                // Copied for the reason Report gives.
                auto onOffer = row.onOffer;
                std::u16string value(ValueOf(item));
                onOffer(value);
                // Leaves the loop over rows_ for the same reason; the next item starts a fresh
                // one.
                return;
            }
    });
    return !Ended(generation);
}

void CapabilityNegotiation::DropInFlight(std::u16string_view name)
{
    auto found = std::find(inFlight_.begin(), inFlight_.end(), name);
    if (found != inFlight_.end())
        inFlight_.erase(found);
}

void CapabilityNegotiation::RequestOffered()
{
    std::u16string line;
    auto flush = [&] {
        if (line.empty())
            return;
        // One count for each line, since the server answers each CAP REQ with its own ACK or NAK.
        ++pendingRequests_;
        send_(line);
        line.clear();
    };
    for (const CapabilityRow& row : rows_) {
        if (!row.request || !offered_.contains(row.name) || IsEnabled(row.name) || Contains(inFlight_, row.name))
            continue;
        // Capability names are ASCII: one byte a character.
        if (!line.empty() && line.size() + 1 + row.name.size() > MaxRequestLineBytes)
            flush();
        // A flush empties the line, so the prefix is written anew. At 390 characters a name of 9
        // makes exactly 400 and still fits; one of 10 starts another line.
        line += line.empty() ? u"CAP REQ :" : u" ";
        line += row.name;
        // Keeps a NEW that arrives before the answer from requesting the same name twice.
        inFlight_.push_back(row.name);
    }
    flush();
}

void CapabilityNegotiation::EndIfDue()
{
    // done_ is not tested here, so a late LS after GiveUp can still lead to CAP END.
    if (handling_ || endSent_ || registered_ || listing_ || pendingRequests_ > 0 || holds_ > 0)
        return;
    // Set before sending, so that a call coming back in through send_ cannot send a second CAP
    // END.
    endSent_ = true;
    done_ = true;
    send_(u"CAP END");
}

void CapabilityNegotiation::GiveUp()
{
    TRACE(u"CapabilityNegotiation(0x%08X)::GiveUp", this);
    // listing_ stays set: Release sends no CAP END meanwhile, and a late LS still counts as the
    // awaited one.
    done_ = true;
}

void CapabilityNegotiation::OnRegistered()
{
    registered_ = true;
    done_ = true;
}

void CapabilityNegotiation::Hold()
{
    ++holds_;
}

void CapabilityNegotiation::Release()
{
    // Reset may already have dropped the hold, so a surplus Release must not take the count below
    // zero.
    if (holds_ > 0)
        --holds_;
    EndIfDue();
}

void CapabilityNegotiation::Reset()
{
    // Counted up first, so callers further up the stack see the end whatever the handlers below
    // do.
    ++generation_;
    std::vector<std::u16string> gone;
    // The names are taken out and all state is cleared before the reports: handlers find a fresh
    // negotiation, and a nested Reset does not report the same names again.
    gone.swap(enabled_);
    offered_.clear();
    offeredChars_ = 0;
    inFlight_.clear();
    pendingRequests_ = 0;
    holds_ = 0;
    listing_ = false;
    listed_ = false;
    endSent_ = false;
    registered_ = false;
    done_ = false;
    for (const auto& name : gone)
        Report(name, false, u"");
}

bool CapabilityNegotiation::IsEnabled(std::u16string_view name) const
{
    return Contains(enabled_, name);
}

const std::u16string* CapabilityNegotiation::Offered(std::u16string_view name) const
{
    auto found = offered_.find(name);
    // The pointer is valid until DEL or Reset removes the offer; a later LS or NEW changes the
    // text behind it.
    return found == offered_.end() ? nullptr : &found->second;
}

} // namespace quillon
