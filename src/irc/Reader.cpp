#include "src/irc/Reader.h"

#include "src/core/ControlCodes.h"
#include "src/net/ErrorTexts.h"
#include "src/settings/Options.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"

#include <cstdlib>

namespace quillon {

namespace {

constexpr char16_t CtcpDelimiter = 0x01;

// A cursor over the line with the two primitives the grammar is made of.
class WordCursor {
public:
    explicit WordCursor(std::u16string_view line) : line_(line) {}

    // Up to the next blank or the end, at most MaxWordLength characters.
    std::u16string_view TakeWord()
    {
        std::size_t end = pos_;
        // The cap leaves the cursor inside an overlong word with no blank in between: 600
        // characters come back as 511 and, on the next call, 89.
        std::size_t limit = std::min(line_.size(), pos_ + Reader::MaxWordLength);
        while (end < limit && line_[end] != u' ')
            ++end;
        std::u16string_view word = line_.substr(pos_, end - pos_);
        pos_ = end;
        return word;
    }

    void SkipBlanks()
    {
        while (pos_ < line_.size() && line_[pos_] == u' ')
            ++pos_;
    }

    std::size_t Position() const { return pos_; }
    void MoveTo(std::size_t pos) { pos_ = pos; }
    std::u16string_view Rest(std::size_t from) const { return line_.substr(std::min(from, line_.size())); }
    char16_t At(std::size_t pos) const { return pos < line_.size() ? line_[pos] : 0; }

private:
    std::u16string_view line_;
    std::size_t pos_ = 0;
};

// The texts that replace a received message when the hidden phrase is set.
std::u16string_view HiddenReplacement(int draw, std::u16string_view real)
{
    // Draws 0 and 6 to 9 fall through to the real text, so with the caller's draw from 0 to 9
    // about half the messages stay as they are.
    switch (draw) {
    case 1: return u"gold mirth";
    case 2: return u"role dise";
    case 3: return u"gold mirth to go";
    case 4: return u"huhu";
    case 5: return u"no u";
    default: return real;
    }
}

// The trailing parameter holds a CTCP frame; the cursor stands on its ":".
bool ParseCtcp(NetworkEvent& event, WordCursor& cursor)
{
    bool reply = event.idEvent == CmdNotice;
    cursor.MoveTo(cursor.Position() + 2); // over ":" and \x01
    std::u16string_view word = cursor.TakeWord();
    // A delimiter followed by a blank or by nothing names no command; false makes ParseEvent fail
    // and the line is dropped.
    if (word.empty())
        return false;
    cursor.SkipBlanks();
    std::size_t p = cursor.Position();
    // In "VERSION\x01" the closing delimiter ends up in the word. Stepping p back onto it leaves a
    // rest of just that character, which is removed below, so no parameter is added. With "PING
    // 123\x01" the word has no delimiter and the argument becomes "123".
    if (word.back() == CtcpDelimiter) {
        word.remove_suffix(1);
        --p;
    }
    event.idEvent = CtcpToId(word, reply);
    event.strCommand = word;
    std::u16string_view argument = cursor.Rest(p).substr(0, Reader::MaxWordLength);
    if (!argument.empty() && argument.back() == CtcpDelimiter)
        argument.remove_suffix(1);
    if (!argument.empty())
        event.AddParam(argument);
    return true;
}

} // namespace

bool Reader::ParseEvent(NetworkEvent& event, std::u16string_view line)
{
    WordCursor cursor(line);
    std::u16string_view command = cursor.TakeWord();
    if (command.empty())
        return false;
    if (command.front() == u':') {
        event.strPrefix = command.substr(1);
        cursor.SkipBlanks();
        command = cursor.TakeWord();
        if (command.empty())
            return false;
    }
    event.idEvent = CommandToId(command);
    event.strCommand = command;
    cursor.SkipBlanks();

    for (;;) {
        // The start is kept because TakeWord stops at the first blank, while a trailing parameter
        // runs to the end of the line, blanks included. A lone ":" is still a word and adds an
        // empty parameter.
        std::size_t wordStart = cursor.Position();
        std::u16string_view word = cursor.TakeWord();
        if (word.empty())
            break;
        if (word.front() != u':') {
            event.AddParam(word);
            cursor.SkipBlanks();
            continue;
        }
        bool carriesCtcp = event.idEvent == CmdPrivmsg || event.idEvent == CmdNotice;
        if (carriesCtcp && cursor.At(wordStart + 1) == CtcpDelimiter) {
            cursor.MoveTo(wordStart);
            return ParseCtcp(event, cursor);
        }
        std::u16string_view trailing = cursor.Rest(wordStart + 1);
        if (event.idEvent == CmdPrivmsg && g_options.HiddenPhrase == u"gold mirth") {
            event.AddParam(HiddenReplacement(std::rand() % 10, trailing));
            return true;
        }
        event.AddParam(trailing);
        break;
    }
    // Early server notices (to AUTH, say) carry no prefix: show their target as the sender.
    if (event.idEvent == CmdNotice && event.strPrefix.empty() && event.ParamCount() > 0)
        event.strPrefix = event.Param(0);
    return true;
}

void Reader::OnLineRead(const std::u16string& line)
{
    NetworkEvent event;
    event.fIncoming = 1;
    // Most messages carry two to four parameters: one allocation instead of a growing vector's three.
    event.params.reserve(4);
    bool parsed = g_options.StripIncoming ? ParseEvent(event, StripAttributes(line)) : ParseEvent(event, line);
    if (parsed)
        Deliver(event);
}

void Reader::OnConnect(win::HRESULT code, std::u16string_view text)
{
    TRACE(u"Reader(0x%08X)::OnConnect(0x%08X, \"%s\")", this, code, text);
    NetworkEvent event;
    if (code < 0) {
        event.idEvent = StatusConnectFailed;
        event.AddParam(DescribeTransportError(code));
    } else {
        // Progress texts are whole sentences ("Looking up irc.example.org...").
        event.idEvent = code > 0 ? StatusProgress : StatusConnected;
        event.AddParam(text);
    }
    Deliver(event);
}

void Reader::OnError(win::HRESULT code)
{
    TRACE(u"Reader(0x%08X)::OnError(0x%08X)", this, code);
    NetworkEvent event(StatusError, {DescribeTransportError(code)});
    Deliver(event);
}

void Reader::OnClose()
{
    TRACE(u"Reader(0x%08X)::OnClose()", this);
    NetworkEvent event(StatusDisconnected, {});
    Deliver(event);
}

void Reader::Deliver(NetworkEvent& event)
{
    if (sink_)
        sink_->OnEvent(event);
}

std::u16string DescribeTransportError(win::HRESULT code)
{
    std::u16string text = win::Format(u"%s (0x%08X)", GetTransportErrorText(code), code);
    // The error parameter of a status event holds at most 199 characters.
    if (text.size() > 199)
        text.resize(199);
    return text;
}

} // namespace quillon
