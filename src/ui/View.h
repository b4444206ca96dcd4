#pragma once
// The scrolling, read-only text pane of every conversation window: keeps the last lines, wraps and
// paints them bottom-up over the background picture, scrolls back through them, lets the stylus
// select text (copied to the clipboard on release) and tells the parent about taps (NM_CLICK) and
// tap-and-hold (GN_CONTEXTMENU). User-interface thread only.

#include "src/ui/LineStore.h"
#include "src/ui/text/TextAttributes.h"
#include "src/ui/window/Window.h"

#include "platform/gdi/GdiTypes.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

constexpr win::UINT IDC_VIEW = 100;
constexpr const char16_t* ViewWindowTitle = u"i r teh view";
constexpr const char16_t* ViewClassName = u"QuillonViewWnd";

class View : public Window {
public:
    View();
    ~View() override;

    const char16_t* GetWindowClassName() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    // Deletes all lines, then forgets the window.
    void OnDestroy() override;

    // Appends a line (with its control codes). Shown at once when nothing else is waiting, and at
    // least once a frame while lines keep coming; a hidden view only stores it.
    void AddLine(std::u16string_view text);
    // Repaints; with `relayout`, after forgetting the wrapped heights (font or size changed).
    void Redraw(bool relayout);
    void ClearLines();

    // The stored line and character (in the line's stripped text) under a client point; nothing
    // when the point lies on no line.
    std::optional<TextPosition> HitTest(win::POINT client);
    std::u16string GetWordAt(int line, int character) const;
    // The word at the last tap.
    std::u16string GetSelectedWord() const;

    const LineStore& Lines() const { return store; }
    int GetScrollOffset() const { return store.ScrollOffset(); }

private:
    void OnCreate();
    void OnSize();
    void OnPaint();
    void OnVScroll(win::WORD request);
    void OnLButtonDown(win::POINT point);
    void OnMouseMove(win::POINT point);
    void OnLButtonUp();
    void OnCaptureChanged(win::HWND newCapture);

    // Paints through a memory bitmap into `dc`.
    void Paint(win::HDC dc);
    void PaintBackground(win::HDC memory, const win::RECT& client);
    void PaintLines(win::HDC memory, const win::RECT& client);
    void UpdateScrollBar(bool redraw);
    // Asks for a repaint: at once when a frame's time has passed since the last one, else when
    // the queue runs empty (WM_PAINT).
    void Repaint();
    // Ends a selection gesture; with `notify`, a tap sends NM_CLICK and a drag copies. Returns
    // whether a gesture was going on.
    bool EndSel(bool notify);
    void CopySelection();
    // The text a line is shown with (stripped when the settings say so), in a reused buffer.
    const std::u16string& ShownText(int index);

    LineStore store;
    TextAttributes defaultAttributes;
    win::RECT lastClientRect{};
    std::chrono::steady_clock::time_point lastPaint{};
    std::u16string shown;
    std::u16string stored;
    // Cleared when the object goes; a handler that let other code run (the parent's reaction to a
    // notification, a gesture's modal loop) checks it before touching the object again.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace quillon
