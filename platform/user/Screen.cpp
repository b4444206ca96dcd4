// The device screen: input fed in by the backend, composition of the top-level windows, and
// presenting at most once per frame.

#include "platform/user/Screen.h"

#include "platform/user/TestClock.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowScreen.h"
#include "platform/user/WindowTable.h"

#include "platform/gdi/DeviceScreen.h"

#include <algorithm>
#include <mutex>

namespace win {

using namespace user;

namespace {

// What shows where no window is.
constexpr gdi::Pixel DesktopPixel = 0x000000;

struct InputTarget {
    std::mutex lock;
    // The queue of the thread whose backend feeds input; null without a backend.
    std::shared_ptr<ThreadQueue> queue;
};

InputTarget& TheInputTarget()
{
    static InputTarget* target = new InputTarget;
    return *target;
}

std::shared_ptr<ThreadQueue> InputQueue()
{
    InputTarget& target = TheInputTarget();
    std::lock_guard guard(target.lock);
    return target.queue ? target.queue : CurrentQueuePointer();
}

void Push(const RawInput& input)
{
    std::shared_ptr<ThreadQueue> queue = InputQueue();
    {
        std::lock_guard guard(queue->lock);
        if (queue->closed)
            return;
        // Moves that nobody has seen yet collapse into the latest; the one the queue may be
        // routing (the first) is never changed.
        bool move = input.kind == RawInput::Kind::Pointer && input.action == screen::PointerAction::Move;
        if (move && queue->input.size() >= 2 && queue->input.back().kind == RawInput::Kind::Pointer &&
            queue->input.back().action == screen::PointerAction::Move)
            queue->input.back() = input;
        else
            queue->input.push_back(input);
    }
    // The owner itself (a backend feeding input from its wait) reads its queue next anyway.
    if (queue != CurrentQueuePointer())
        queue->Wake();
}

// The backend's thread only.
Clock::time_point lastPresent{};

} // namespace

namespace user {

gdi::Surface& ScreenSurface()
{
    static gdi::Surface* screen = new gdi::Surface(gdi::DeviceScreen().width, gdi::DeviceScreen().height, DesktopPixel);
    return *screen;
}

void PlaceScreenIn(gdi::Pixel* pixels)
{
    gdi::Surface& screen = ScreenSurface();
    if (pixels == screen.Data())
        return;
    const gdi::DeviceScreenInfo& device = gdi::DeviceScreen();
    if (pixels)
        screen = gdi::Surface::Over(pixels, device.width, device.height);
    else
        screen = gdi::Surface(device.width, device.height, DesktopPixel);
    MarkScreenDirty();
}

FrameState PresentIfDue(ThreadQueue& queue)
{
    screen::Backend* backend = queue.Backend();
    // A window that is half painted (a nested loop inside its WM_PAINT) is never shown.
    if (!backend || queue.paintsOpen > 0 || !ScreenIsDirty())
        return {};
    auto now = Clock::now();
    if (now < lastPresent + FrameInterval)
        return FrameState{false, lastPresent + FrameInterval};
    backend->PrepareFrame();
    gdi::Surface& screen = ScreenSurface();
    lastPresent = now;
    if (screen::Compose(screen)) {
        // Frames are spaced from the moment they are shown, whatever composing them took.
        lastPresent = Clock::now();
        backend->Present(screen);
    }
    return FrameState{true, std::nullopt};
}

} // namespace user

namespace screen {

void InjectPointer(PointerAction action, int x, int y)
{
    Push(RawInput{RawInput::Kind::Pointer, action, false, 0, POINT{x, y}, TickNow()});
}

void InjectKey(UINT virtualKey, bool down)
{
    Push(RawInput{RawInput::Kind::Key, PointerAction::Move, down, virtualKey, POINT{}, TickNow()});
}

void InjectText(std::u16string_view text)
{
    for (char16_t unit : text)
        Push(RawInput{RawInput::Kind::Char, PointerAction::Move, true, unit, POINT{}, TickNow()});
}

bool Compose(gdi::Surface& screen)
{
    ThreadQueue& queue = CurrentQueue();
    PaintPending(queue);
    bool changed = TakeScreenDirty();
    const gdi::DeviceScreenInfo& device = gdi::DeviceScreen();
    if (screen.Width() != device.width || screen.Height() != device.height)
        screen.Resize(device.width, device.height, DesktopPixel);
    struct Layer {
        std::shared_ptr<gdi::Surface> pixels;
        POINT at;
    };
    std::vector<Layer> layers;
    {
        std::lock_guard guard(TableLock());
        const auto& topLevel = TheTable().topLevel;
        // Bottom first, so what is higher is copied over it. Other threads' windows are left out:
        // their pixels may be changing while this thread reads.
        for (auto at = topLevel.rbegin(); at != topLevel.rend(); ++at) {
            WindowRecord* record = FindRecord(*at);
            if (!record || !OwnedByCaller(record) || !IsShown(record))
                continue;
            SurfaceOf(record);
            layers.push_back(Layer{record->surface, POINT{record->rect.left, record->rect.top}});
        }
    }
    // What lies below a window that covers the whole screen (the usual full-screen frame) is
    // neither filled nor copied.
    auto covers = [&](const Layer& layer) {
        return layer.at.x <= 0 && layer.at.y <= 0 && layer.at.x + layer.pixels->Width() >= screen.Width() &&
               layer.at.y + layer.pixels->Height() >= screen.Height();
    };
    auto first = std::find_if(layers.rbegin(), layers.rend(), covers);
    auto from = first == layers.rend() ? layers.begin() : std::prev(first.base());
    if (first == layers.rend())
        screen.Fill(RECT{0, 0, screen.Width(), screen.Height()}, DesktopPixel);
    for (auto layer = from; layer != layers.end(); ++layer)
        screen.Copy(layer->at.x, layer->at.y, *layer->pixels, RECT{0, 0, layer->pixels->Width(), layer->pixels->Height()});
    return changed;
}

void SetBackend(Backend* backend)
{
    const std::shared_ptr<ThreadQueue>& queue = CurrentQueuePointer();
    queue->SetBackend(backend);
    {
        InputTarget& target = TheInputTarget();
        std::lock_guard guard(target.lock);
        target.queue = backend ? queue : nullptr;
    }
    lastPresent = Clock::time_point{};
    MarkScreenDirty();
}

} // namespace screen

} // namespace win
