/*
 * Builds the reply from the parsed ports, ending it with an error for an invalid pair or an empty
 * filtered name, else with the user id.
 */
#include "src/ident/IdentReply.h"

#include "platform/base/CodePage.h"

#include <algorithm>

namespace quillon {

namespace {

bool BelongsInUserId(char byte)
{
    // Where char is signed, a byte such as 0xE9 would be negative and fail the 0x20 test without
    // this cast.
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x20 && value != 0x7F && byte != ':';
}

std::string UserId(std::u16string_view user)
{
    std::string bytes = win::EncodeText(win::CP_ACP, user);
    bytes.erase(std::remove_if(bytes.begin(), bytes.end(), [](char byte) { return !BelongsInUserId(byte); }),
                bytes.end());
    // Cut after filtering, so dropped bytes use up none of the limit.
    if (bytes.size() > MaxIdentUserBytes)
        bytes.resize(MaxIdentUserBytes);
    return bytes;
}

} // namespace

std::string FormatIdentReply(const IdentQuery& query, std::u16string_view user)
{
    // The ports come from the parsed numbers, never from the query's own text.
    std::string reply = std::to_string(query.localPort) + ", " + std::to_string(query.remotePort);
    if (!query.valid)
        return reply + " : ERROR : INVALID-PORT\r\n";
    const std::string id = UserId(user);
    if (id.empty())
        return reply + " : ERROR : UNKNOWN-ERROR\r\n";
    return reply + " : USERID : UNIX : " + id + "\r\n";
}

} // namespace quillon
