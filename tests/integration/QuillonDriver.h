#pragma once
// The whole client on the headless screen, driven as a person drives it: connected to a private
// server, its DCC list window's rows and buttons tapped, its file dialogs and message boxes answered
// in turn. Shared by the DCC interoperability tests, the second client process they talk to and the
// transfer benchmark; it stands on no test framework.

#include "src/app/Application.h"
#include "src/dcc/DCCChatWindow.h"
#include "src/dcc/DCCListWindow.h"
#include "src/dcc/DCCManager.h"
#include "src/dcc/DCCSession.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"
#include "src/ui/TabOwner.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/shell/filedialog/FileDialogWindow.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/controls/ListView.h"
#include "platform/user/dialog/Dialog.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace quillon::testing {

class QuillonDriver final : private EventSink {
public:
    using Step = std::function<void(win::HWND)>;

    // The screen of a handheld at 192 dots per inch; the application started as its entry point
    // does it. The settings home must be private already (QUILLON_HOME). Tests keep the window
    // manager's clock still; a benchmark runs it in real time, so that timers fire as they would.
    explicit QuillonDriver(win::headless::Clock clock = win::headless::Clock::Test) : clock_(clock)
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start(clock);
        win::shell::Start();
        app_ = std::make_unique<Application>();
        started_ = app_->Init(nullptr) == win::S_OK;
        if (started_) {
            app_->Start();
            app_->GetSession().AddSink(this);
        }
        win::headless::PumpUntilIdle();
        win::SetModalDialogHookForTesting([this](win::HWND dialog) { OnModal(dialog); });
    }

    ~QuillonDriver()
    {
        win::SetModalDialogHookForTesting(nullptr);
        if (app_) {
            if (started_) {
                app_->GetSession().RemoveSink(this);
                if (win::IsWindow(Main().GetHwnd())) {
                    win::PostMessage(Main().GetHwnd(), win::WM_CLOSE, 0, 0);
                    win::headless::PumpUntilIdle();
                }
                app_->UnInit();
            }
            app_.reset();
        }
        win::shell::Stop();
        win::headless::Stop();
    }

    QuillonDriver(const QuillonDriver&) = delete;
    QuillonDriver& operator=(const QuillonDriver&) = delete;

    bool Started() const { return started_; }
    Application& App() { return *app_; }
    MainWindow& Main() { return app_->GetMainWindow(); }
    DCCManager& Dcc() { return app_->GetDCCHandler(); }

    // Connects with the IRC menu's Connect to the server on loopback under `nick`; DCC offers
    // advertise 127.0.0.1 and listen on the given ports. True once the server welcomed the client.
    bool Connect(unsigned short serverPort, const std::u16string& nick, std::uint16_t firstDccPort,
                 std::uint16_t lastDccPort)
    {
        g_options.SetServer(u"127.0.0.1", serverPort, u"");
        g_options.NickName = nick;
        g_options.LocalAddressMethod = 2;
        g_options.CustomAddress = u"127.0.0.1";
        g_options.DCCStartPort = firstDccPort;
        g_options.DCCEndPort = lastDccPort;
        // On a clock that stands still the flood control's pace would hold every line after the
        // burst: there the offers go out at once.
        if (clock_ == win::headless::Clock::Test)
            g_options.FloodIntervalMs = 0;
        win::SendMessage(Main().GetHwnd(), win::WM_COMMAND, ID_IRC_CONNECT, 0);
        return Pump([&] { return welcomed_; }, std::chrono::seconds(30));
    }

    // Serves the window messages (the sockets' reports among them) until `done` holds. GetMessage
    // takes each report the moment it comes; a ticker wakes the loop to look at the condition and
    // the time, so a transfer runs at its own pace.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        if (done())
            return true;
        const win::HWND wake = Main().GetHwnd();
        std::atomic<bool> stop{false};
        std::thread ticker([&] {
            while (!stop.load()) {
                win::PostMessage(wake, win::WM_NULL, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool met = false;
        win::MSG message;
        while (!(met = done()) && std::chrono::steady_clock::now() < deadline &&
               win::GetMessage(&message, nullptr, 0, 0) > 0) {
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
        }
        stop.store(true);
        ticker.join();
        win::headless::PumpUntilIdle();
        return met;
    }

    // The next dialogs or message boxes that come up are answered by these steps, in order. One that
    // comes with no step left is cancelled and noted in UnexpectedDialogs().
    void ExpectDialogs(std::initializer_list<Step> steps) { steps_.insert(steps_.end(), steps); }
    std::size_t PendingDialogSteps() const { return steps_.size(); }
    const std::u16string& UnexpectedDialogs() const { return unexpected_; }
    // When set, answers every dialog that has no step (the scripted second client).
    void AnswerOthersWith(Step step) { fallback_ = std::move(step); }

    // The file dialog: remembers the name it offers, types `path` and confirms.
    static Step ChooseFile(std::u16string path, std::u16string* offeredName = nullptr)
    {
        return [=](win::HWND dialog) {
            win::HWND name = win::GetDlgItem(dialog, win::filedialog::edt1);
            if (offeredName)
                *offeredName = TextOf(name);
            win::SetWindowText(name, path.c_str());
            win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        };
    }

    // A message box answered with `button`; `asked`, when given, notes whether it asked a question
    // (had a Yes button).
    static Step Press(int button, bool* asked = nullptr)
    {
        return [=](win::HWND box) {
            if (asked)
                *asked = win::GetDlgItem(box, win::IDYES) != nullptr;
            win::SendMessage(box, win::WM_COMMAND, static_cast<win::WPARAM>(button), 0);
        };
    }

    static std::u16string TextOf(win::HWND hwnd)
    {
        char16_t text[600] = {};
        win::GetWindowText(hwnd, text, 600);
        return text;
    }

    // The DCC list window while it exists.
    DCCListWindow* List()
    {
        for (TabOwner* window : Main().Windows())
            if (auto* list = dynamic_cast<DCCListWindow*>(window))
                return list;
        return nullptr;
    }

    DCCChatWindow* ChatWindow(std::u16string_view nick)
    {
        for (TabOwner* window : Main().Windows()) {
            auto* chat = dynamic_cast<DCCChatWindow*>(window);
            if (chat && chat->GetText() == nick)
                return chat;
        }
        return nullptr;
    }

    // The newest session that satisfies `match`.
    DCCSession* FindSession(const std::function<bool(const DCCSession&)>& match)
    {
        for (std::size_t i = Dcc().GetSessionCount(); i-- > 0;)
            if (DCCSession* session = Dcc().GetSession(i); session && match(*session))
                return session;
        return nullptr;
    }

    bool IsRegistered(const DCCSession* session)
    {
        for (std::size_t i = 0; i < Dcc().GetSessionCount(); ++i)
            if (Dcc().GetSession(i) == session)
                return true;
        return false;
    }

    // Brings a window to the front with a tap on its tab (selected through the strip when its tab is
    // scrolled out of view).
    void ShowTab(TabOwner& window)
    {
        TabStrip& strip = Main().GetTabStrip();
        int index = strip.FindTab(&window);
        if (index < 0)
            return;
        if (std::optional<win::RECT> tab = strip.GetTabRect(index)) {
            win::POINT at{(tab->left + tab->right) / 2, (tab->top + tab->bottom) / 2};
            win::ClientToScreen(strip.GetHwnd(), &at);
            win::headless::Tap(at.x, at.y);
        }
        if (strip.GetSelected() != std::optional<int>(index)) {
            strip.SetSelectedIndex(index);
            strip.Select();
        }
        win::headless::PumpUntilIdle();
    }

    win::HWND ListControl()
    {
        DCCListWindow* list = List();
        return list ? win::GetDlgItem(list->GetDialog(), IDC_DCC_LIST) : nullptr;
    }

    int RowOf(const DCCSession& session)
    {
        win::LVFINDINFO find{};
        find.flags = win::LVFI_PARAM;
        find.lParam = reinterpret_cast<win::LPARAM>(&session);
        return static_cast<int>(win::SendMessage(ListControl(), win::LVM_FINDITEM, static_cast<win::WPARAM>(-1),
                                                 reinterpret_cast<win::LPARAM>(&find)));
    }

    std::u16string RowText(int row, int column)
    {
        char16_t text[256] = {};
        win::LVITEM record{};
        record.iSubItem = column;
        record.pszText = text;
        record.cchTextMax = 256;
        win::SendMessage(ListControl(), win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(row),
                         reinterpret_cast<win::LPARAM>(&record));
        return text;
    }

    // Shows the list, taps the session's row (so that it alone is selected) and then the button.
    // False when the session has no row.
    bool TapRowThenButton(const DCCSession& session, int button)
    {
        DCCListWindow* list = List();
        if (!list)
            return false;
        ShowTab(*list);
        win::HWND control = ListControl();
        int row = RowOf(session);
        if (row < 0)
            return false;
        win::SendMessage(control, win::LVM_ENSUREVISIBLE, static_cast<win::WPARAM>(row), win::FALSE);
        win::RECT bounds{};
        bounds.left = win::LVIR_BOUNDS;
        win::SendMessage(control, win::LVM_GETITEMRECT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(&bounds));
        win::POINT at{bounds.left + 20, (bounds.top + bounds.bottom) / 2};
        win::ClientToScreen(control, &at);
        win::headless::Tap(at.x, at.y);
        win::headless::PumpUntilIdle();
        if (win::SendMessage(control, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(-1), win::LVNI_SELECTED) != row)
            return false;
        win::RECT r{};
        win::GetWindowRect(win::GetDlgItem(list->GetDialog(), button), &r);
        win::headless::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        win::headless::PumpUntilIdle();
        return true;
    }

    static void SaveScreen(const std::filesystem::path& file)
    {
        std::filesystem::create_directories(file.parent_path());
        win::gdi::Surface shot;
        win::screen::Compose(shot);
        win::screen::SavePng(shot, file.string());
    }

private:
    void OnEvent(NetworkEvent& event) override
    {
        if (event.idEvent == RplWelcome)
            welcomed_ = true;
    }

    void OnModal(win::HWND dialog)
    {
        if (steps_.empty()) {
            if (fallback_) {
                fallback_(dialog);
                return;
            }
            unexpected_ += TextOf(dialog) + u"; ";
            win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(dialog);
    }

    win::headless::Clock clock_;
    std::unique_ptr<Application> app_;
    bool started_ = false;
    bool welcomed_ = false;
    std::deque<Step> steps_;
    Step fallback_;
    std::u16string unexpected_;
};

} // namespace quillon::testing
