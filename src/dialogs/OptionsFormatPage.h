#pragma once
// The "Format" page: the display template and flag of every kind of event, edited in the copy as
// they change, with a sample line drawn through the selected template; the text views' font and
// their two colours.

#include "src/dialogs/OptionsPage.h"

namespace quillon {

class OptionsFormatPage : public OptionsPage {
public:
    explicit OptionsFormatPage(Options& options);

    void Fill() override;
    void Read() override;
    bool OnCommand(int id, win::WORD code) override;
    bool OnDrawItem(const win::DRAWITEMSTRUCT& item) override;

private:
    void FillEvents();
    void FillFonts();
    // Shows the event of the list's selected row: its flag, its template, the example.
    void ShowSelectedEvent();
    void OnFormatChanged();
    void Reset(EventFormat& entry);
    void ResetAll();
    void ChooseColor(win::COLORREF& color, int swatch);
    void DrawExample(const win::DRAWITEMSTRUCT& item) const;
    void Redraw(int id) const;

    // The entry of the event shown; null until one is selected.
    EventFormat* selected = nullptr;
    // Set while the page itself puts a template into the edit, whose change is then no edit.
    bool showing = false;
};

} // namespace quillon
