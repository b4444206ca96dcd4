#pragma once
// The "Server" page: nickname and alternative nickname, real name, the known servers with their
// ports and passwords, whether a lost connection is retried, the default quit message and the text
// encoding.

#include "src/dialogs/OptionsPage.h"

namespace quillon {

class OptionsServerPage : public OptionsPage {
public:
    explicit OptionsServerPage(Options& options);

    void Fill() override;
    // A new server's name must be one the settings can keep as it is.
    std::optional<Refusal> Check() const override;
    void Read() override;
    bool OnCommand(int id, win::WORD code) override;

private:
    // The entry behind the combo box's selected row; null when none is selected.
    HostEntry* SelectedHost() const;
    // Port and password of `host`; with no host, those of a server not yet known.
    void ShowHost(const HostEntry* host);
    void RemoveSelectedHost();
};

} // namespace quillon
