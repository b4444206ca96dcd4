#include "src/app/Application.h"

#include "src/dcc/DCCWindowClasses.h"
#include "src/resources/Resources.h"
#include "src/ui/ChannelWindow.h"
#include "src/ui/QueryWindow.h"
#include "src/ui/StatusWindow.h"
#include "src/ui/View.h"

#include "platform/base/Trace.h"
#include "platform/kernel/Time.h"
#include "platform/net/Winsock.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"

#include <cstdlib>

namespace quillon {

const char16_t* const ApplicationWindowClasses[6] = {MainWindowClassName,    SocketNotifyWindow::ClassName,
                                                     StatusWindowClassName,  ChannelWindowClassName,
                                                     QueryWindowClassName,   ViewClassName};

win::HRESULT Application::Init(win::HINSTANCE instance)
{
    TRACE(u"Application(0x%08X)::Init()", this);
    hInstance = instance;
    win::InitCommonControls();
    std::srand(win::GetTickCount());
    RegisterResources();
    if (startConnection)
        mainWindow.SetStartConnection(*startConnection);
    win::HRESULT result = InitWindows();
    if (win::FAILED(result))
        return result;
    win::WSADATA data{};
    // WSAStartup returns its error code directly; WSAGetLastError cannot be relied on before it
    // has succeeded.
    if (int error = win::WSAStartup(0x0101, &data); error != 0)
        return win::HRESULT_FROM_WIN32(static_cast<win::DWORD>(error));
    // Set only after success, so that UnInit calls WSACleanup just for a startup that worked.
    fWinsockStarted = true;
    return win::S_OK;
}

win::HRESULT Application::InitWindows()
{
    for (const char16_t* name : ApplicationWindowClasses) {
        if (win::HRESULT result = Window::RegisterClass(name); win::FAILED(result))
            return result;
    }
    if (win::HRESULT result = RegisterDCCWindowClasses(); win::FAILED(result))
        return result;
    if (win::HRESULT result = MainWindow::Init(); win::FAILED(result))
        return result;
    if (win::HRESULT result = mainWindow.Create(); win::FAILED(result))
        return result;
    if (win::HRESULT result = notifyWindow.Create(); win::FAILED(result))
        return result;
    if (instanceTitle.empty())
        return win::S_OK;
    if (win::HRESULT result = Window::RegisterClass(InstanceWindowClassName); win::FAILED(result))
        return result;
    instanceWindow.SetMainWindow(&mainWindow);
    return instanceWindow.Create(instanceTitle);
}

void Application::Start()
{
    g_socketNotify = &notifyWindow;
    // Received bytes: transport, connection, reader, session. Sent lines: session, writer, flood
    // control, transport (the connection makes one for each attempt and points the flood control
    // at it).
    writer.SetTransport(&flood);
    reader.SetNotifySink(&session);
    session.SetWriter(&writer);
    connection.SetIdentResponder(&identStarter);
    connection.SetStores(&stsPolicies, &acceptedCertificates);
    connection.SetObserver(&mainWindow);
    // The connection first, then the DCC handler, so that they see every event before the main
    // window does.
    session.AddSink(&connection);
    session.AddSink(&dccHandler);
    session.AddSink(&mainWindow);
    identServer.SetEventNotify(&mainWindow);
    identServer.SetSocketNotify(&notifyWindow);
    mainWindow.SetSession(&session);
    mainWindow.SetConnection(&connection);
    mainWindow.SetIdentServer(&identServer);
    mainWindow.SetDCCHandler(&dccHandler);
    dccHandler.SetMainWindow(&mainWindow);
    dccHandler.SetSession(&session);
    win::SetForegroundWindow(mainWindow.GetHwnd());
    if (startConnection)
        mainWindow.Connect();
}

int Application::Run()
{
    TRACE(u"Application(0x%08X)::Run()", this);
    Start();
    return RunMessageLoop();
}

int Application::RunMessageLoop()
{
    TRACE(u"Application(0x%08X)::RunMessageLoop()", this);
    win::MSG message{};
    // What the exit code reads when the very first GetMessage fails.
    message.wParam = static_cast<win::WPARAM>(static_cast<win::DWORD>(win::E_UNEXPECTED));
    // GetMessage gives 0 for WM_QUIT and -1 for an error. Comparing with 0 stops on both, where a
    // plain truth test would go on after an error.
    while (win::GetMessage(&message, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage; a code of 0 stays 0, which is
    // S_OK.
    return win::HRESULT_FROM_WIN32(static_cast<long>(message.wParam));
}

void Application::UnInit()
{
    TRACE(u"Application(0x%08X)::UnInit()", this);
    if (fWinsockStarted)
        win::WSACleanup();
    fWinsockStarted = false;
    UnInitWindows();
}

void Application::UnInitWindows()
{
    // First: a later start must not hand its link to a window that is going away.
    if (win::IsWindow(instanceWindow.GetHwnd()))
        win::DestroyWindow(instanceWindow.GetHwnd());
    if (!instanceTitle.empty())
        Window::UnRegisterClass(InstanceWindowClassName);
    dccHandler.EndAllSessions();
    session.RemoveSink(&dccHandler);
    connection.Drop();
    connection.SetObserver(nullptr);
    if (win::IsWindow(mainWindow.GetHwnd()))
        win::DestroyWindow(mainWindow.GetHwnd());
    session.RemoveSink(&mainWindow);
    session.RemoveSink(&connection);
    // Gone before its class is unregistered: a class with a window left cannot be, and a start
    // after this one in the same process would find it still there.
    if (win::IsWindow(notifyWindow.GetHwnd()))
        win::DestroyWindow(notifyWindow.GetHwnd());
    MainWindow::UnInit();
    for (const char16_t* name : {MainWindowClassName, SocketNotifyWindow::ClassName})
        Window::UnRegisterClass(name);
    UnregisterDCCWindowClasses();
    for (const char16_t* name : {ViewClassName, StatusWindowClassName, ChannelWindowClassName, QueryWindowClassName})
        Window::UnRegisterClass(name);
}

} // namespace quillon
