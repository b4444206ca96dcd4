#pragma once
// The "Ident" page: the user name and port of the ident responder, and whether it runs.

#include "src/dialogs/OptionsPage.h"

namespace quillon {

class OptionsIdentPage : public OptionsPage {
public:
    explicit OptionsIdentPage(Options& options);

    void Fill() override;
    void Read() override;
};

} // namespace quillon
