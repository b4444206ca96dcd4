#pragma once
// The "About" page: the program's icon, name and version.

#include "src/dialogs/OptionsPage.h"

namespace quillon {

class OptionsAboutPage : public OptionsPage {
public:
    explicit OptionsAboutPage(Options& options);

    void Fill() override;
};

} // namespace quillon
