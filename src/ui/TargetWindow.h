#pragma once
// What the main window needs of a conversation window to route events to it: its target name, its
// title and activity, and the ways to show something in it.

#include "src/core/NetworkEvent.h"
#include "src/ui/text/EventFormatting.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class TargetWindow {
public:
    // The name events are routed by: a channel name, a nickname, empty for the status window.
    virtual std::u16string GetTarget() const = 0;
    virtual void SetTarget(std::u16string_view name) = 0;
    // The text of the window and of its tab.
    virtual std::u16string GetTitle() const = 0;
    // Also updates the tab.
    virtual void SetTitle(std::u16string_view title) = 0;
    // ActivityNone to ActivityHighlight.
    virtual std::int32_t GetActivity() const = 0;
    // Raises the level of an inactive window, resets that of the active one, and colours the tab.
    virtual void SetActivity(std::int32_t level) = 0;
    // The window decides whether and how to show the event.
    virtual void OnEvent(const NetworkEvent& event) = 0;
    // Shows a formatted line: its level raises the activity, its text is appended.
    virtual void Display(const EventLine& line) = 0;
    virtual void AddLine(std::u16string_view text) = 0;
    // Removes the tab and destroys the window (and with it the object).
    virtual void Close() = 0;

protected:
    // Never deleted through this interface: windows own themselves.
    ~TargetWindow() = default;
};

} // namespace quillon
