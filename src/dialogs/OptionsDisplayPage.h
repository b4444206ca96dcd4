#pragma once
// The "Display" page: the background picture and its alignment, full screen, and the colour and
// timestamp choices of the text views.

#include "src/dialogs/OptionsPage.h"

namespace quillon {

class OptionsDisplayPage : public OptionsPage {
public:
    explicit OptionsDisplayPage(Options& options);

    void Fill() override;
    void Read() override;
    bool OnCommand(int id, win::WORD code) override;

private:
    // The file dialog; a chosen picture replaces the path in the edit (nothing else until OK).
    void BrowseForPicture();
};

} // namespace quillon
