#pragma once
// The facts of a refused server certificate in sentences, one a line, as the status window and the
// user's question show them.

#include "src/tls/CertificateRefusal.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// `server` names the server as the first line shows it ("irc.example.org port 6697").
std::vector<std::u16string> DescribeCertificateRefusal(const CertificateRefusal& refusal, std::u16string_view server);

} // namespace quillon
