// Filling a sorted report list view with 50,000 rows of three columns as they arrive (a channel list
// coming in from a server), with the view shown: each row comes as a message, is inserted with two
// sub-item texts, and the message loop paints what that invalidated before the next row, as it
// would between socket reads; the screen is composed and presented when a frame is due.
//
// The second benchmark taps a visible row between batches of 1,000 rows and measures the time from
// the tap being fed in to LVN_ITEMCHANGED reaching the parent, through the real input path.

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace win;
using Clock = std::chrono::steady_clock;

constexpr int Rows = 50000;
constexpr UINT WM_ROW = WM_APP + 1;

struct Row {
    std::u16string channel;
    std::u16string users;
    std::u16string topic;
};

// Channel names in the order a server sends them: no order at all, and of mixed case.
std::vector<Row> MakeRows()
{
    std::mt19937 random(7);
    std::vector<Row> rows;
    rows.reserve(Rows);
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    for (int i = 0; i < Rows; ++i) {
        Row row;
        row.channel = u"#";
        int length = 3 + static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k)
            row.channel += letters[random() % letters.size()];
        row.users = Utf8ToUtf16(std::to_string(1 + random() % 900));
        row.topic = u"Welcome to " + row.channel + u" | rules at https://example.org/" + row.channel.substr(1);
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<Row>& TheRows()
{
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

struct Scene {
    HWND top = nullptr;
    HWND list = nullptr;
    Clock::time_point tapped{};
    std::vector<double> tapLatencies;
    bool changed = false;
};

Scene* scene = nullptr;

void AddRow(HWND list, const Row& row)
{
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.pszText = const_cast<char16_t*>(row.channel.c_str());
    int index = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEM text{};
    text.iSubItem = 1;
    text.pszText = const_cast<char16_t*>(row.users.c_str());
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text));
    text.iSubItem = 2;
    text.pszText = const_cast<char16_t*>(row.topic.c_str());
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text));
}

// The list's parent: rows arrive here as messages, and it hears of selection changes.
LRESULT ParentProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ROW && scene) {
        AddRow(scene->list, TheRows()[wParam]);
        return 0;
    }
    if (message == WM_NOTIFY && scene) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_ITEMCHANGED && !scene->changed) {
            auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
            if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
                scene->changed = true;
                scene->tapLatencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - scene->tapped).count());
            }
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void MakeScene(Scene& s)
{
    static bool registered = false;
    if (!registered) {
        InitCommonControls();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ParentProcedure;
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = u"ListViewBenchParent";
        RegisterClass(&windowClass);
        registered = true;
    }
    s.top = CreateWindowEx(0, u"ListViewBenchParent", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 480, 640, nullptr,
                           nullptr, nullptr, nullptr);
    s.list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING | LVS_SHOWSELALWAYS,
                            0, 0, 480, 600, s.top, nullptr, nullptr, nullptr);
    SendMessage(s.list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const char16_t* names[] = {u"Channel", u"Users", u"Topic"};
    const int widths[] = {200, 80, 400};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH, 0, widths[c], const_cast<char16_t*>(names[c]), 0, 0, 0, 0};
        SendMessage(s.list, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    SetFocus(s.list);
    headless::PumpUntilIdle();
    scene = &s;
}

void EndScene(Scene& s)
{
    scene = nullptr;
    DestroyWindow(s.top);
    headless::PumpUntilIdle();
}

// Runs the loop until nothing is waiting, as GetMessage would between two socket reads: painting
// what was invalidated, and presenting the screen when a frame is due.
void Drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void FillRows(Scene& s, int from, int to)
{
    for (int i = from; i < to; ++i) {
        PostMessage(s.top, WM_ROW, static_cast<WPARAM>(i), 0);
        Drain();
    }
}

void BM_FillSortedReportView(benchmark::State& state)
{
    TheRows();
    headless::Start(headless::Clock::Real);
    for (auto _ : state) {
        state.PauseTiming();
        Scene s;
        MakeScene(s);
        state.ResumeTiming();
        FillRows(s, 0, Rows);
        headless::PumpUntilIdle();
        state.PauseTiming();
        if (SendMessage(s.list, LVM_GETITEMCOUNT, 0, 0) != Rows)
            state.SkipWithError("rows missing");
        EndScene(s);
        state.ResumeTiming();
    }
    headless::Stop();
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(Rows) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillSortedReportView)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

double Percentile(std::vector<double> samples, double share)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(share * static_cast<double>(samples.size())))];
}

void BM_TapWhileFilling(benchmark::State& state)
{
    TheRows();
    headless::Start(headless::Clock::Real);
    std::vector<double> latencies;
    for (auto _ : state) {
        Scene s;
        MakeScene(s);
        constexpr int Batch = 1000;
        for (int from = 0; from < Rows; from += Batch) {
            FillRows(s, from, from + Batch);
            // A tap on the third or fourth row in view, whichever is not selected.
            int index = static_cast<int>(SendMessage(s.list, LVM_GETTOPINDEX, 0, 0)) + 2;
            if (SendMessage(s.list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED))
                ++index;
            RECT bounds{LVIR_BOUNDS, 0, 0, 0};
            SendMessage(s.list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&bounds));
            POINT at{40, (bounds.top + bounds.bottom) / 2};
            ClientToScreen(s.list, &at);
            s.changed = false;
            s.tapped = Clock::now();
            screen::InjectPointer(screen::PointerAction::Down, at.x, at.y);
            screen::InjectPointer(screen::PointerAction::Up, at.x, at.y);
            while (!s.changed)
                Drain();
            Drain();
        }
        latencies.insert(latencies.end(), s.tapLatencies.begin(), s.tapLatencies.end());
        EndScene(s);
    }
    headless::Stop();
    state.counters["taps"] = static_cast<double>(latencies.size());
    state.counters["tap_p50_us"] = Percentile(latencies, 0.5);
    state.counters["tap_p99_us"] = Percentile(latencies, 0.99);
    state.counters["tap_max_us"] = Percentile(latencies, 1.0);
}
BENCHMARK(BM_TapWhileFilling)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
