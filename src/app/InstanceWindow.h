#pragma once
// One running Quillon per settings folder. The running one owns a hidden top-level window whose
// title names its settings folder; a later start with the same folder finds that window, hands it
// its arguments as WM_COPYDATA and ends, and the running one comes to the front and opens the link
// or server they name. Starts with other settings folders never see each other.

#include "src/mainwindow/MainWindow.h"
#include "src/ui/window/Window.h"

#include <string>
#include <vector>

namespace quillon {

constexpr const char16_t* InstanceWindowClassName = u"QuillonInstanceWnd";
// WM_COPYDATA's dwData for handed-over arguments: the UTF-8 arguments, each ended by a NUL.
constexpr win::UINT_PTR HandOverTag = 0x51415247; // "QARG"

// What the instance window answers a hand-over with.
constexpr win::LRESULT HandOverRefused = 0;
constexpr win::LRESULT HandOverRaised = 1;
// Raised, and the link or server is being opened.
constexpr win::LRESULT HandOverOpening = 2;

// The instance window's title for a settings folder: the same for every spelling of the folder
// (a trailing slash, "..", a symbolic link), different for different folders.
std::u16string InstanceTitle(const std::string& settingsFolder);

class InstanceWindow final : public Window {
public:
    void SetMainWindow(MainWindow* value) { mainWindow = value; }
    // Hidden, top-level, titled `title`.
    win::HRESULT Create(const std::u16string& title);
    using Window::Create;

    const char16_t* GetWindowClassName() override { return InstanceWindowClassName; }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    win::LRESULT OnCopyData(const win::COPYDATASTRUCT& data);

    MainWindow* mainWindow = nullptr;
};

enum class HandOver {
    // No Quillon runs with this settings folder.
    NoneRunning,
    // It was brought to the front; there was nothing to open.
    Raised,
    // It was brought to the front and opens the link or server.
    Opening,
    // One runs but did not take the arguments.
    NoAnswer,
};

// Looks for the Quillon that runs with the settings folder of `title` and hands it `arguments`.
HandOver HandOverToRunningInstance(const std::u16string& title, const std::vector<std::string>& arguments);

} // namespace quillon
