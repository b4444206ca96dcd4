/*
 * Composes an event into one protocol line and sends it as bytes. WriteEvent lets ComposeLine
 * choose between the plain command form and the CTCP form, then hands the result to Raw, which
 * also takes ready lines. Raw cuts the line at a break, encodes it and adds the CR LF, so both
 * ways end in the same step.
 */
#include "src/irc/Writer.h"

#include "src/settings/Options.h"

#include "platform/base/CodePage.h"
#include "platform/base/Trace.h"

namespace quillon {

namespace {

std::u16string_view TracedLine(std::u16string_view line)
{
    if (line.starts_with(u"PASS "))
        return u"PASS *****";
    if (line.starts_with(u"AUTHENTICATE "))
        return u"AUTHENTICATE *****";
    if (line.starts_with(u"OPER "))
        return u"OPER *****";
    return line;
}

// The result may point into scratch, which must therefore outlive it.
std::u16string_view CommandWord(const NetworkEvent& event, std::u16string& scratch)
{
    if (!event.strCommand.empty())
        return event.strCommand;
    scratch = NameOfId(event.idEvent);
    return scratch;
}

void AppendLimited(std::u16string& line, std::u16string_view text, std::size_t limit)
{
    // Keeps the subtraction below from wrapping. With 505 characters in the line and a limit of
    // 510, a text of 8 adds its first 5.
    if (line.size() >= limit)
        return;
    line.append(text.substr(0, limit - line.size()));
}

void ComposeCommand(const NetworkEvent& event, std::u16string_view word, std::u16string& line)
{
    AppendLimited(line, word, Writer::MaxLineLength);
    std::size_t count = event.ParamCount();
    for (std::size_t i = 0; i < count && line.size() < Writer::MaxLineLength; ++i) {
        // Only the last parameter can take the colon, which lets it hold blanks: "PRIVMSG #a :hi
        // there".
        bool trailing = i + 1 == count && event.fTrailing == 1;
        AppendLimited(line, trailing ? u" :" : u" ", Writer::MaxLineLength);
        AppendLimited(line, event.params[i], Writer::MaxLineLength);
    }
}

void ComposeCtcp(const NetworkEvent& event, std::u16string_view word, std::u16string& line)
{
    constexpr std::size_t frameEnd = Writer::MaxLineLength - 1; // room for the closing \x01
    AppendLimited(line, IsCtcpReplyId(event.idEvent) ? u"NOTICE " : u"PRIVMSG ", frameEnd);
    // Needs at least one parameter, the target; ComposeLine checks that.
    AppendLimited(line, event.params[0], frameEnd);
    AppendLimited(line, u" :\x01", frameEnd);
    AppendLimited(line, word, frameEnd);
    for (std::size_t i = 1; i < event.ParamCount() && line.size() < frameEnd; ++i) {
        AppendLimited(line, u" ", frameEnd);
        AppendLimited(line, event.params[i], frameEnd);
    }
    // Added outside the limit of 509, so even a shortened message is closed and has at most 510
    // characters.
    line.push_back(u'\x01');
}

// Nothing that could end or split the line may reach the wire: cut at the first CR, LF or NUL.
std::u16string_view UpToLineBreak(std::u16string_view line)
{
    // The length is given because the NUL would otherwise end the set after CR and LF.
    std::size_t cut = line.find_first_of(std::u16string_view(u"\r\n\0", 3));
    return cut == std::u16string_view::npos ? line : line.substr(0, cut);
}

} // namespace

bool Writer::ComposeLine(const NetworkEvent& event, std::u16string& line)
{
    line.clear();
    std::u16string scratch;
    if (IsCommandId(event.idEvent)) {
        ComposeCommand(event, CommandWord(event, scratch), line);
        return true;
    }
    if ((IsCtcpId(event.idEvent) || IsCtcpReplyId(event.idEvent)) && event.ParamCount() > 0) {
        ComposeCtcp(event, CommandWord(event, scratch), line);
        return true;
    }
    return false;
}

void Writer::WriteEvent(const NetworkEvent& event)
{
    TRACE(u"Writer(0x%08X)::WriteEvent(%d)", this, event.idEvent);
    if (ComposeLine(event, line_))
        Raw(line_);
}

void Writer::Raw(std::u16string_view line)
{
    // Passwords stay out of traces, and so do the login's answers, which carry one or prove it.
    TRACE(u"Writer(0x%08X)::Raw(\"%s\")", this, TracedLine(line));
    std::u16string_view safe = UpToLineBreak(line);
    // The cut comes before the CR LF is added, so that pair is the only line end sent.
    win::EncodeText(g_options.UTF8 ? win::CP_UTF8 : win::CP_ACP, safe, bytes_);
    bytes_.append("\r\n");
    if (transport_)
        transport_->Send(bytes_.data(), static_cast<win::DWORD>(bytes_.size()));
}

} // namespace quillon
