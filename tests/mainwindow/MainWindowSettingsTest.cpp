// The main window's start and end around the settings file, on the headless screen: what it
// shows at start, and that the end saves over a file it could not load only after a yes.

#include "src/mainwindow/MainWindow.h"
#include "src/settings/Options.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/user/Window.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"
#include "tests/support/SqliteLock.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace quillon {
namespace {

constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";

// The ASSERT returns only from this helper, not from the calling test, which goes on with the
// failure recorded.
void SaveNick(const char16_t* nick)
{
    Options options;
    options.NickName = nick;
    ASSERT_EQ(options.Save(win::HKEY_CURRENT_USER, SettingsPath), win::S_OK);
}

// Reads through a fresh Options, so the answer comes from the file and not from g_options. EXPECT
// is used because ASSERT cannot return from a function with a result; after a failed load the
// nickname is whatever the object then holds.
std::u16string StoredNick()
{
    Options options;
    EXPECT_EQ(options.Load(win::HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    return options.NickName;
}

// The message boxes shown, each answered with `answer`.
struct Boxes {
    // Counts every box, while questions counts just those with a Yes button.
    int shown = 0;
    int questions = 0;
};

// The hook keeps a reference to boxes, so boxes must live until the hook is replaced or removed. A
// second call replaces the first hook, which is how the start and the end get separate counts.
void AnswerBoxes(Boxes& boxes, int answer)
{
    win::SetModalDialogHookForTesting([&boxes, answer](win::HWND box) {
        ++boxes.shown;
        // A Yes button tells a question from a plain notice, which gets OK whatever answer is.
        const bool question = win::GetDlgItem(box, win::IDYES) != nullptr;
        boxes.questions += question ? 1 : 0;
        win::SendMessage(box, win::WM_COMMAND, question ? answer : win::IDOK, 0);
    });
}

class MainWindowSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start();
        win::shell::Start();
        saved = g_options;
    }
    void TearDown() override
    {
        // The hook goes first, because it still refers to a Boxes of the test body that no longer
        // exists.
        win::SetModalDialogHookForTesting(nullptr);
        g_options = saved;
        win::shell::Stop();
        win::headless::Stop();
        win::RegistryTakeDamageReport();
    }

    Options saved;
};

TEST_F(MainWindowSettingsTest, StartTellsWhatWasWrongAndTheEndSavesOnlyWhatItMay)
{
    enum class Trouble { None, Damaged, Locked };
    struct Row {
        const char* description;
        Trouble trouble;
        int boxesAtStart;
        // The answer to the question at the end, when one is asked.
        std::optional<int> answer;
        std::u16string storedAfter;
    };
    const Row rows[] = {
        {"a sound file: not a word, and the end saves", Trouble::None, 0, std::nullopt, u"edited"},
        {"a damaged file: told once, and the fresh file is saved", Trouble::Damaged, 1, std::nullopt, u"edited"},
        {"a locked file: told, and No keeps the file", Trouble::Locked, 1, win::IDNO, u"first"},
        {"a locked file: told, and Yes saves over it", Trouble::Locked, 1, win::IDYES, u"edited"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // A new home for each row keeps the damaged or locked file of one row away from the next.
        test::TempHome home;
        SaveNick(u"first");
        // The file is overwritten after SaveNick has made it, so it exists but holds 5000 letters
        // instead of a database.
        if (row.trouble == Trouble::Damaged)
            std::ofstream(home.File("registry.db"), std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
        Boxes atStart;
        AnswerBoxes(atStart, win::IDOK);
        {
            // The lock covers Init alone and is released at the closing brace. By the end the file
            // can be written again, so whether to ask has to rest on the failed load at start and
            // not on a new failure.
            std::optional<test::SqliteLock> lock;
            if (row.trouble == Trouble::Locked) {
                lock.emplace(home.File("registry.db"));
                ASSERT_TRUE(lock->locked());
            }
            ASSERT_EQ(MainWindow::Init(), win::S_OK) << "start-up goes on";
        }
        EXPECT_EQ(atStart.shown, row.boxesAtStart);
        EXPECT_EQ(atStart.questions, 0);

        g_options.NickName = u"edited";
        Boxes atEnd;
        // A row that expects no question answers No, so an unexpected one would show in the
        // counts.
        AnswerBoxes(atEnd, row.answer.value_or(win::IDNO));
        MainWindow::UnInit();
        // With a locked file exactly one box is expected and it must be the question; the other
        // rows expect silence, even the damaged one.
        EXPECT_EQ(atEnd.shown, row.answer ? 1 : 0);
        EXPECT_EQ(atEnd.questions, row.answer ? 1 : 0);
        // For the No row g_options already says "edited", yet the file must still say "first".
        EXPECT_EQ(StoredNick(), row.storedAfter);
    }
}

} // namespace
} // namespace quillon
