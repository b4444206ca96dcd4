#pragma once
// The "DCC" page: the listening port range, which address is offered to peers, and the kinds of
// offers that are ignored.

#include "src/dialogs/OptionsPage.h"

namespace quillon {

class OptionsDccPage : public OptionsPage {
public:
    explicit OptionsDccPage(Options& options);

    void Fill() override;
    void Read() override;
};

} // namespace quillon
