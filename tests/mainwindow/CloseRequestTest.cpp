// A close request that comes from outside (a logout's signal) while a dialog or a message box
// waits for the person: it is cancelled, and the run ends with the settings saved.

#include "src/app/Application.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "platform/user/dialog/Dialog.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(CloseRequest, WhileADialogOrMessageBoxIsUpEndsTheRunWithTheSettingsSaved)
{
    struct Row {
        const char* description;
        win::UINT command;
    };
    const Row rows[] = {
        {"the Options dialog", ID_IRC_OPTIONS},
        {"the message box of Connect without a host", ID_IRC_CONNECT},
    };
    win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
    win::headless::Start();
    win::shell::Start();
    const Options saved = g_options;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        test::TempHome home;
        {
            Application application;
            ASSERT_EQ(application.Init(nullptr), win::S_OK);
            application.Start();
            const win::HWND main = application.GetMainWindow().GetHwnd();
            g_options.NickName = u"edited";
            int shown = 0;
            // The request comes while the dialog waits for the person, who never answers.
            win::SetModalDialogHookForTesting([&](win::HWND) {
                ++shown;
                win::PostMessage(main, win::WM_CLOSE, 0, 0);
            });
            win::PostMessage(main, win::WM_COMMAND, row.command, 0);
            EXPECT_EQ(application.RunMessageLoop(), 0);
            win::SetModalDialogHookForTesting(nullptr);
            EXPECT_EQ(shown, 1);
            EXPECT_FALSE(win::IsWindow(main));
            application.UnInit();
        }
        Options stored;
        EXPECT_EQ(stored.Load(win::HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon"), win::S_OK);
        EXPECT_EQ(stored.NickName, u"edited") << "cancelled, and the end saved the settings";
        g_options = saved;
    }
    win::shell::Stop();
    win::headless::Stop();
}

} // namespace
} // namespace quillon
