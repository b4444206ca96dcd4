// AUTHENTICATE's pieces of 400: the lines a message becomes, and the server's pieces joined again,
// at the lengths around the boundaries.

#include "src/sasl/AuthenticatePieces.h"
#include "src/sasl/Base64.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// A message of `length` bytes that differ from each other.
std::string Message(std::size_t length)
{
    std::string bytes;
    // Because 7 is odd, the values 3, 10, 17 and so on repeat only after 256 bytes. A full piece
    // carries 300 bytes, no multiple of 256, so neighbouring full pieces differ and a swapped or
    // doubled one shows in the comparison.
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i * 7 + 3);
    return bytes;
}

struct SizeRow {
    const char* description;
    // Raw bytes, and the base64 piece lengths the lines carry ("+" as 0).
    std::size_t bytes;
    std::vector<std::size_t> pieces;
};

// Base64 writes 4 characters for every 3 bytes begun: 301 bytes make 101 groups, 404 characters,
// sent as 400 and 4. When the last piece is exactly 400 long, as with 300 bytes, a "+" has to
// follow, since a full piece means that more is to come.
const SizeRow SizeRows[] = {
    {"empty: + alone", 0, {0}},
    {"one byte", 1, {4}},
    {"396 characters", 297, {396}},
    {"399 bytes: 532 characters", 399, {400, 132}},
    {"exactly 400 characters: + after it", 300, {400, 0}},
    {"400 bytes: 536 characters", 400, {400, 136}},
    {"404 characters", 301, {400, 4}},
    {"401 bytes: 536 characters", 401, {400, 136}},
    {"exactly 800 characters: + after it", 600, {400, 400, 0}},
    {"800 bytes: 1068 characters", 800, {400, 400, 268}},
    {"1000 characters", 750, {400, 400, 200}},
    {"1000 bytes: 1336 characters", 1000, {400, 400, 400, 136}},
};

TEST(AuthenticatePieces, LinesAreFullPiecesThenTheRestOrAPlus)
{
    for (const SizeRow& row : SizeRows) {
        const std::vector<std::u16string> lines = AuthenticateLines(Message(row.bytes));
        std::vector<std::size_t> pieces;
        std::string joined;
        for (const std::u16string& line : lines) {
            ASSERT_TRUE(line.starts_with(u"AUTHENTICATE ")) << row.description;
            // The command and its blank take 13 characters, which leaves the parameter.
            const std::string piece = win::Utf16ToUtf8(line.substr(13));
            // A lone "+" stands for no data, but "+" is also a base64 digit, so it must stay out
            // of the joined text or the decode would fail. Real pieces can't be mistaken for it,
            // as their lengths are multiples of four.
            pieces.push_back(piece == "+" ? 0 : piece.size());
            if (piece != "+")
                joined += piece;
        }
        EXPECT_EQ(pieces, row.pieces) << row.description;
        EXPECT_EQ(Base64Decode(joined), Message(row.bytes)) << row.description;
    }
}

TEST(AuthenticatePieces, AssemblerJoinsTheSamePiecesBack)
{
    // One assembler serves all the rows, so anything left over from one message would spoil the
    // next.
    AuthenticateAssembler assembler;
    for (const SizeRow& row : SizeRows) {
        const std::vector<std::u16string> lines = AuthenticateLines(Message(row.bytes));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto result = assembler.Add(std::u16string_view(lines[i]).substr(13));
            // Only the last piece may complete the message: 600 bytes give 400, 400 and "+", thus
            // Incomplete, Incomplete, Complete.
            const bool last = i + 1 == lines.size();
            ASSERT_EQ(result, last ? AuthenticateAssembler::Result::Complete : AuthenticateAssembler::Result::Incomplete)
                << row.description << ", piece " << i;
        }
        EXPECT_EQ(assembler.Take(), Message(row.bytes)) << row.description;
    }
}

TEST(AuthenticatePieces, AssemblerRefusesBadPiecesAndStartsAfresh)
{
    using Result = AuthenticateAssembler::Result;
    // Valid base64 by itself, so a refusal comes from the piece after it or from the total length.
    const std::u16string full(400, u'A');
    struct Row {
        const char* description;
        std::vector<std::u16string> pieces;
        Result last;
    };
    // In the row for the bound, the division rounds down and one piece is added, which is the
    // smallest number of full pieces holding more characters than MaxMessageLength.
    const Row rows[] = {
        {"not base64", {u"Zm9v!"}, Result::Malformed},
        {"an empty parameter", {u""}, Result::Malformed},
        {"an empty parameter after a full piece", {full, u""}, Result::Malformed},
        {"a character beyond ASCII", {u"Zm9\u00e9"}, Result::Malformed},
        {"more than the bound", std::vector<std::u16string>(AuthenticateAssembler::MaxMessageLength / 400 + 1, full),
         Result::TooLong},
        // A server that does not split may send more than 400 in one line: that ends the message.
        {"a longer last piece", {std::u16string(404, u'A')}, Result::Complete},
    };
    for (const Row& row : rows) {
        AuthenticateAssembler assembler;
        Result result = Result::Incomplete;
        for (const std::u16string& piece : row.pieces) {
            result = assembler.Add(piece);
            // Stops at the first result that settles the message, because a further piece would
            // already count towards the next one.
            if (result != Result::Incomplete)
                break;
        }
        // In the last row the finished message is never taken. The next Add must still not join
        // onto it.
        EXPECT_EQ(result, row.last) << row.description;
        // Whatever came before is gone: the next message stands on its own.
        EXPECT_EQ(assembler.Add(u"Zm9v"), Result::Complete) << row.description;
        EXPECT_EQ(assembler.Take(), "foo") << row.description;
    }
}

} // namespace
} // namespace quillon
