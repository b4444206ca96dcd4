// A program to try the dialogs with (not the product): the sample dialog of thirty controls in the
// SDL window, usable with the mouse and the keyboard; its buttons open each kind of message box.
//
//   dialog_demo [--quit-after MILLISECONDS] [--open-box information|warning|question|error]
//
// With --quit-after it ends by itself, taking a screenshot to QUILLON_SCREENSHOT when set;
// --open-box opens a message box first, so the picture shows it. The dialog's answer is printed.

#include "tests/platform/dialog/SampleDialog.h"

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/shell/Shell.h"
#include "platform/user/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace win;

struct Demo {
    sdl::SdlBackend* backend = nullptr;
    HWND dialog = nullptr;
    int openBox = 0;
} demo;

// The time is up: a picture of what shows, then every dialog up is cancelled.
void OnQuitTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (const char* path = std::getenv("QUILLON_SCREENSHOT"); path && *path)
        demo.backend->SaveScreenshot(path);
    HWND active = GetActiveWindow();
    if (active && active != demo.dialog)
        EndDialog(active, IDCANCEL);
    PostMessage(demo.dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

INT_PTR DemoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        demo.dialog = dialog;
        // The whole screen is the dialog's: the task bar would hide its top.
        SHFullScreen(dialog, SHFS_HIDETASKBAR);
        if (demo.openBox)
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(demo.openBox), BN_CLICKED), 0);
    }
    return sample_dialog::Proc(dialog, message, wParam, lParam);
}

int BoxFromName(const char* name)
{
    if (std::strcmp(name, "information") == 0)
        return sample_dialog::ShowInformation;
    if (std::strcmp(name, "warning") == 0)
        return sample_dialog::ShowWarning;
    if (std::strcmp(name, "question") == 0)
        return sample_dialog::ShowQuestion;
    if (std::strcmp(name, "error") == 0)
        return sample_dialog::ShowError;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int quitAfter = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc)
            quitAfter = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--open-box") == 0 && i + 1 < argc)
            demo.openBox = BoxFromName(argv[++i]);
    }
    std::string error;
    std::unique_ptr<sdl::SdlBackend> backend = sdl::SdlBackend::Create(error);
    if (!backend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    demo.backend = backend.get();
    screen::SetBackend(backend.get());
    shell::Start();
    if (quitAfter > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(quitAfter), OnQuitTimer);

    DialogTemplate sample = sample_dialog::Template();
    INT_PTR result = DialogBoxIndirectParam(nullptr, &sample, nullptr, DemoProc, 0);
    std::printf("dialog_demo: the dialog answered %s\n", result == IDOK ? "OK" : result == IDCANCEL ? "Cancel" : "-1");

    shell::Stop();
    screen::SetBackend(nullptr);
    return result == -1 ? 1 : 0;
}
