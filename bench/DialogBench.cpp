// Opening a dialog of thirty controls until its first paint is done: the dialog and its controls
// made from the template, WM_INITDIALOG filling the lists, and the first WM_PAINT of the dialog and
// of every control. Goal: under 10 ms.

#include "tests/platform/dialog/SampleDialog.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"

#include <benchmark/benchmark.h>

namespace {

using namespace win;

// Dispatches what is waiting, the paints included.
void DispatchPending()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void UseScreen(const benchmark::State& state)
{
    int dpi = static_cast<int>(state.range(0));
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{dpi * 5 / 2, dpi * 10 / 3, dpi});
}

// A modeless dialog shown and painted; its destruction is not counted.
void OpenSampleDialog(benchmark::State& state)
{
    UseScreen(state);
    DialogTemplate sample = sample_dialog::Template();
    for (auto _ : state) {
        HWND dialog = CreateDialogIndirectParam(nullptr, &sample, nullptr, sample_dialog::Proc, 0);
        ShowWindow(dialog, SW_SHOWNORMAL);
        DispatchPending();
        state.PauseTiming();
        DestroyWindow(dialog);
        DispatchPending();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenSampleDialog)->Arg(192)->Arg(96)->Unit(benchmark::kMillisecond);

// The modal path as the program takes it: DialogBoxIndirectParam until its loop first goes idle
// (everything painted), then EndDialog; the dialog's destruction is counted here.
void RunSampleDialogModally(benchmark::State& state)
{
    UseScreen(state);
    DialogTemplate sample = sample_dialog::Template();
    SetModalDialogHookForTesting([](HWND dialog) { EndDialog(dialog, IDOK); });
    for (auto _ : state)
        benchmark::DoNotOptimize(DialogBoxIndirectParam(nullptr, &sample, nullptr, sample_dialog::Proc, 0));
    SetModalDialogHookForTesting(nullptr);
}
BENCHMARK(RunSampleDialogModally)->Arg(192)->Unit(benchmark::kMillisecond);

} // namespace
