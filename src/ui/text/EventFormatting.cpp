#include "src/ui/text/EventFormatting.h"

#include "src/settings/Options.h"

#include "platform/base/Format.h"

#include <algorithm>

namespace quillon {

namespace {

// An empty nickname (none known yet) is no mention; otherwise every line would be one.
bool Mentions(std::u16string_view text, std::u16string_view ownNick)
{
    return !ownNick.empty() && text.find(ownNick) != std::u16string_view::npos;
}

std::int32_t FirstEstimate(const NetworkEvent& event, std::u16string_view ownNick)
{
    switch (event.idEvent) {
    case CmdPrivmsg:
    case CmdNotice:
    case CtcpAction:
        return Mentions(event.Param(1), ownNick) ? ActivityHighlight : ActivityMessage;
    default:
        return ActivityEvent;
    }
}

void AppendTimestamp(std::u16string& out, const win::SYSTEMTIME& time)
{
    win::AppendFormat(out, u"[%02u:%02u] ", time.wHour, time.wMinute);
}

// Parameters first..last-1 joined by blanks, measured before they are appended so that the line is
// built in place. The list stops before the parameter at which its running length reaches
// MaxLineLength.
struct ParamRun {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t length = 0;
};

ParamRun MeasureParams(const NetworkEvent& event, std::size_t first, std::size_t last)
{
    ParamRun run{first, first, 0};
    for (std::size_t i = first; i < last; ++i) {
        std::size_t sum = run.length + event.params[i].size() + (i > first ? 1 : 0);
        if (sum >= MaxLineLength)
            break;
        run.length = sum;
        run.end = i + 1;
    }
    return run;
}

void AppendParams(std::u16string& out, const NetworkEvent& event, const ParamRun& run)
{
    for (std::size_t i = run.first; i < run.end; ++i) {
        if (i > run.first)
            out.push_back(u' ');
        out.append(event.params[i]);
    }
}

} // namespace

void ExpandFormat(const NetworkEvent& event, std::u16string_view ownNick, std::u16string_view format,
                  std::u16string& out, std::int32_t& level)
{
    level = FirstEstimate(event, ownNick);
    out.reserve(MaxLineLength + 1);

    std::size_t n = 0;
    if (g_options.ShowTimestamp) {
        win::SYSTEMTIME now;
        win::GetLocalTime(&now);
        AppendTimestamp(out, now);
        n = out.size();
    }

    const std::size_t paramCount = event.ParamCount();
    std::u16string commandName;
    std::size_t pos = 0;
    while (pos < format.size() && n < MaxLineLength) {
        if (format[pos] != u'$') {
            // Ordinary characters up to the next "$" go in as one run.
            std::size_t run = std::min(format.find(u'$', pos), format.size()) - pos;
            run = std::min(run, MaxLineLength - n);
            out.append(format.substr(pos, run));
            n += run;
            pos += run;
            continue;
        }

        // The end of the template reads as a character that names no placeholder.
        char16_t c = pos + 1 < format.size() ? format[pos + 1] : u'\0';
        std::u16string_view text;
        ParamRun params;
        bool isParams = false;
        switch (c) {
        case u' ':
            pos += 2;
            continue;
        case u'$':
            text = u"$";
            pos += 2;
            break;
        case u'c':
            if (!event.strCommand.empty()) {
                text = event.strCommand;
            } else {
                commandName = NameOfId(event.idEvent);
                text = commandName;
            }
            pos += 2;
            break;
        case u'n':
            text = NickFromPrefix(event.strPrefix);
            pos += 2;
            break;
        case u'i':
            text = IdentFromPrefix(event.strPrefix);
            pos += 2;
            break;
        case u'h':
            text = HostFromPrefix(event.strPrefix);
            pos += 2;
            break;
        case u't':
            text = GetEventTarget(event);
            pos += 2;
            break;
        case u'u':
            text = ownNick;
            pos += 2;
            break;
        case u'*':
            params = MeasureParams(event, 0, paramCount);
            isParams = true;
            pos += 2;
            break;
        default:
            if (c >= u'0' && c <= u'9') {
                std::size_t index = std::min<std::size_t>(c - u'0', paramCount);
                bool toEnd = pos + 2 < format.size() && format[pos + 2] == u'-';
                // A single parameter is a list of one and obeys the same length rule.
                params = MeasureParams(event, index, toEnd ? paramCount : std::min(index + 1, paramCount));
                isParams = true;
                pos += toEnd ? 3 : 2;
            } else {
                // Not a placeholder: the "$" is dropped and c is read again as ordinary text.
                pos += 1;
                continue;
            }
        }

        std::size_t length = isParams ? params.length : text.size();
        if (length == 0)
            continue;
        n += length;
        if (n > MaxLineLength)
            break;
        if (isParams)
            AppendParams(out, event, params);
        else
            out.append(text);
    }

    // The finished line counts, so a template that shows the own nickname also raises the level.
    if (Mentions(out, ownNick))
        level = ActivityHighlight;
}

std::u16string FormatEventText(const NetworkEvent& event, std::u16string_view ownNick, std::u16string_view format)
{
    std::u16string text;
    std::int32_t level = ActivityNone;
    ExpandFormat(event, ownNick, format, text, level);
    return text;
}

EventLine FormatEvent(const NetworkEvent& event, std::u16string_view ownNick)
{
    EventLine line;
    line.target = GetEventTarget(event);
    const EventFormat* entry = g_options.FindEventFormat(event.idEvent, event.fIncoming);
    ExpandFormat(event, ownNick, entry ? std::u16string_view(entry->Format) : std::u16string_view(), line.text,
                 line.level);
    return line;
}

std::u16string_view GetEventTarget(const NetworkEvent& event)
{
    switch (event.idEvent) {
    case RplTopic:
    case RplEndOfNames:
    case 404: // cannot send to channel
    case 442: // not on channel
    case 467: // key already set
    case 471: // channel full
    case 473: // invite only
    case 474: // banned
    case 475: // bad key
    case 476: // bad channel mask
    case 477: // no channel modes
    case 478: // ban list full
    case 482: // not channel operator
        return event.Param(1);
    case RplNamReply:
    case 441: // user not in channel
    case 443: // user already on channel
        return event.Param(2);
    case CmdPrivmsg:
    case CmdNotice:
    case CtcpAction:
        // A private message is filed under its sender.
        if (event.fIncoming && !IsChannelName(event.Param(0)))
            return NickFromPrefix(event.strPrefix);
        return event.Param(0);
    case CmdJoin:
    case CmdPart:
    case CmdKick:
    case CmdMode:
    case CmdTopic:
        return event.Param(0);
    default:
        return {};
    }
}

std::u16string FormatTimestamp()
{
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    return FormatTimestamp(now);
}

std::u16string FormatTimestamp(const win::SYSTEMTIME& time)
{
    std::u16string text;
    AppendTimestamp(text, time);
    return text;
}

std::u16string_view IdentFromPrefix(std::u16string_view prefix)
{
    std::size_t bang = prefix.find(u'!');
    if (bang == std::u16string_view::npos)
        return {};
    std::size_t at = prefix.find(u'@', bang + 1);
    if (at == std::u16string_view::npos)
        return {};
    return prefix.substr(bang + 1, at - bang - 1);
}

std::u16string_view HostFromPrefix(std::u16string_view prefix)
{
    std::size_t bang = prefix.find(u'!');
    if (bang == std::u16string_view::npos)
        return {};
    std::size_t at = prefix.find(u'@', bang + 1);
    if (at == std::u16string_view::npos)
        return {};
    return prefix.substr(at + 1);
}

bool IsChannelName(std::u16string_view name)
{
    return !name.empty() && (name[0] == u'!' || name[0] == u'#' || name[0] == u'&' || name[0] == u'+');
}

} // namespace quillon
