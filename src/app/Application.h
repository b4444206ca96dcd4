#pragma once
// The application: owns the client's long-lived objects, wires them to one another, runs the
// user-interface thread's message loop and takes everything down again.

#include "src/app/IdentStarter.h"
#include "src/app/InstanceWindow.h"
#include "src/connection/FloodControl.h"
#include "src/connection/ServerConnection.h"
#include "src/dcc/DCCManager.h"
#include "src/ident/IdentServer.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/irc/Writer.h"
#include "src/mainwindow/MainWindow.h"
#include "src/net/sockets/SocketNotifyWindow.h"
#include "src/settings/store/CertificateTrustStore.h"
#include "src/settings/store/StsPolicyStore.h"

#include "platform/base/Types.h"
#include "platform/registry/Registry.h"

#include <optional>

namespace quillon {

class Application {
public:
    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Common controls, the random seed, the classes, the settings, the windows, then Winsock.
    // A failure ends start-up: the caller skips Run but still calls UnInit.
    win::HRESULT Init(win::HINSTANCE instance);
    // Registers the classes and creates the main window and the notification window; stops at the
    // first failure.
    win::HRESULT InitWindows();
    // A server named on the command line, connected to at Start; before Init.
    void SetStartConnection(StartConnection start) { startConnection = std::move(start); }
    // Makes this the running instance for a settings folder (InstanceTitle): InitWindows creates
    // the window through which later starts hand over. Before Init.
    void SetInstanceTitle(std::u16string title) { instanceTitle = std::move(title); }
    // Start, then the loop; its exit code.
    int Run();
    // Wires the objects to one another, brings the main window to the front and connects to the
    // command line's server, if there is one.
    void Start();
    // Reads and dispatches messages until WM_QUIT or a failure. Returns the wParam of the last
    // message read, a positive value turned into an HRESULT; E_UNEXPECTED when nothing was read.
    int RunMessageLoop();
    void UnInit();
    void UnInitWindows();

    MainWindow& GetMainWindow() { return mainWindow; }
    Session& GetSession() { return session; }
    ServerConnection& GetConnection() { return connection; }
    DCCManager& GetDCCHandler() { return dccHandler; }

private:

    win::HINSTANCE hInstance = nullptr;
    bool fWinsockStarted = false;
    MainWindow mainWindow;
    SocketNotifyWindow notifyWindow;
    Session session;
    Writer writer;
    Reader reader;
    FloodControl flood;
    IdentServer identServer;
    IdentStarter identStarter{identServer};
    // Kept where the options are, written the moment they change.
    StsPolicyStore stsPolicies{win::HKEY_CURRENT_USER, SettingsKey};
    CertificateTrustStore acceptedCertificates{win::HKEY_CURRENT_USER, SettingsKey};
    // After everything it drives, so that it goes before them. It makes each attempt's transport.
    ServerConnection connection{session, reader, notifyWindow, flood};
    std::optional<StartConnection> startConnection;
    std::u16string instanceTitle;
    InstanceWindow instanceWindow;
    // Last, so that it goes first: its sessions and windows lean on everything above.
    DCCManager dccHandler;
};

// The program's window classes, in the order they are registered.
extern const char16_t* const ApplicationWindowClasses[6];

} // namespace quillon
