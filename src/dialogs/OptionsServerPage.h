#pragma once
// The "Server" page: nickname and alternative nickname, real name, the known servers with their
// ports, passwords, TLS (with a client certificate) and SASL login, whether a lost connection is
// retried, the default quit message and the text encoding. The server fields show the server
// chosen in the list; a name typed that no server has shows those of a new server (TLS on, port
// 6697), and Done stores them for the server named.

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
    // The fields of `host`; with no host, those of a server not yet known.
    void ShowHost(const HostEntry* host);
    void RemoveSelectedHost();
    // The server's name was edited: a known name shows that server, a new one a new server's fields.
    void OnServerTyped();
    // Use TLS changed: the standard port of one becomes the standard port of the other.
    void OnTlsClicked();
    void BrowseForFile(int field, const char16_t* title);
    void ShowMechanism(const std::u16string& mechanism);
    std::u16string ChosenMechanism() const;

    // Whose fields are shown: null for a new server.
    const HostEntry* shown = nullptr;
};

} // namespace quillon
