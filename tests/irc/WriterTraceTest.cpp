// Run with QUILLON_TRACE set: what the writer traces of the lines it sends.
#include "src/irc/Writer.h"

#include "src/settings/Options.h"
#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Each row goes through Raw under its own stderr capture, so a trace from one line cannot satisfy
// the check of another.
TEST(WriterTraceTest, SecretsNeverReachTheTrace)
{
#if !defined(QUILLON_TRACE_ENABLED)
    // GTEST_SKIP returns from the test, so the checks below never run where nothing is traced.
    GTEST_SKIP() << "this build has no traces";
#endif
    Writer writer;
    RecordingSender sender;
    writer.SetTransport(&sender);
    struct Row {
        std::u16string line;
        const char* secret;
    } rows[] = {
        {u"PASS hunter2", "hunter2"},
        {u"AUTHENTICATE YWxpY2UAYWxpY2UAaHVudGVyMg==", "YWxpY2UAYWxpY2UAaHVudGVyMg=="},
        {u"OPER admin hunter2", "hunter2"},
    };
    for (const Row& row : rows) {
        ::testing::internal::CaptureStderr();
        writer.Raw(row.line);
        std::string traced = ::testing::internal::GetCapturedStderr();
        // This guards the next check: an empty capture would hold no secret either and would pass
        // it.
        EXPECT_NE(traced.find("Raw("), std::string::npos) << "the line was traced at all";
        EXPECT_EQ(traced.find(row.secret), std::string::npos) << traced;
    }
    ::testing::internal::CaptureStderr();
    // An ordinary line has to appear with its text, so hiding every line's content would fail
    // here.
    writer.Raw(u"JOIN #quillon");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("JOIN #quillon"), std::string::npos);
}

} // namespace
} // namespace quillon
