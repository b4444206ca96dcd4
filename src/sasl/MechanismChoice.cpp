/*
 * Decides from the credentials which login mechanisms to try, and builds them. PreferredMechanisms
 * puts the names in order, WhatIsMissing says why one cannot be used, and MakeMechanism turns a
 * name into an object. MakeMechanism does not ask whether the credentials suffice, so
 * WhatIsMissing has to be asked first. Names are compared exactly and must be in capitals.
 */
#include "src/sasl/MechanismChoice.h"

#include "src/sasl/EcdsaChallengeMechanism.h"
#include "src/sasl/ExternalMechanism.h"
#include "src/sasl/PlainMechanism.h"
#include "src/sasl/ScramSha256Mechanism.h"

#include "platform/base/Utf16.h"

#include <algorithm>
#include <cstdio>

namespace quillon {

namespace {

constexpr std::u16string_view Plain = u"PLAIN";
constexpr std::u16string_view External = u"EXTERNAL";
constexpr std::u16string_view Scram = u"SCRAM-SHA-256";
constexpr std::u16string_view Ecdsa = u"ECDSA-NIST256P-CHALLENGE";

// Changes a to z and leaves other characters alone, so the result does not depend on a locale.
std::u16string Capitals(std::u16string_view name)
{
    std::u16string upper(name);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
}

// A repeated name keeps its first place in the order; an empty one is dropped.
void AddOnce(std::vector<std::u16string>& names, std::u16string name)
{
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

// Opens the file and closes it at once: a missing or forbidden file is noticed before the login
// starts, but not one that holds no usable key.
bool CanRead(const std::u16string& file)
{
    std::FILE* stream = std::fopen(win::Utf16ToUtf8(file).c_str(), "rb");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

} // namespace

bool IsKnownMechanism(std::u16string_view name)
{
    return name == Plain || name == External || name == Scram || name == Ecdsa;
}

std::vector<std::u16string> PreferredMechanisms(const SaslCredentials& credentials, bool haveClientCertificate)
{
    std::vector<std::u16string> names;
    // The user's list replaces the default order entirely. Unknown names stay in it, for
    // WhatIsMissing to turn down with a reason.
    if (!credentials.mechanisms.empty()) {
        for (const std::u16string& name : credentials.mechanisms)
            AddOnce(names, Capitals(name));
        return names;
    }
    // With a password set as well, EXTERNAL is left out here, though the user's list can still
    // name it.
    if (haveClientCertificate && credentials.password.empty())
        AddOnce(names, std::u16string(External));
    if (!credentials.keyFile.empty())
        AddOnce(names, std::u16string(Ecdsa));
    // SCRAM-SHA-256 goes before PLAIN because it proves the password without sending it.
    if (!credentials.password.empty()) {
        AddOnce(names, std::u16string(Scram));
        AddOnce(names, std::u16string(Plain));
    }
    return names;
}

std::u16string WhatIsMissing(std::u16string_view name, const SaslCredentials& credentials, bool haveClientCertificate)
{
    if (!IsKnownMechanism(name))
        return u"Quillon cannot log in with " + std::u16string(name);
    // Comes before the account check, since EXTERNAL takes no account name from the credentials.
    if (name == External)
        return haveClientCertificate ? std::u16string() : u"EXTERNAL needs a client certificate";
    if (credentials.account.empty())
        return std::u16string(name) + u" needs an account name";
    if (name == Ecdsa) {
        if (credentials.keyFile.empty())
            return u"ECDSA-NIST256P-CHALLENGE needs a key file";
        if (!CanRead(credentials.keyFile))
            return u"the key file " + credentials.keyFile + u" cannot be read";
        return {};
    }
    // PLAIN and SCRAM-SHA-256 are what is left here, and both need the password.
    return credentials.password.empty() ? std::u16string(name) + u" needs a password" : std::u16string();
}

std::unique_ptr<SaslMechanism> MakeMechanism(std::u16string_view name, const SaslCredentials& credentials)
{
    if (name == Plain)
        return std::make_unique<PlainMechanism>(credentials.account, credentials.password);
    if (name == External)
        return std::make_unique<ExternalMechanism>();
    if (name == Scram)
        return std::make_unique<ScramSha256Mechanism>(credentials.account, credentials.password);
    if (name == Ecdsa)
        return std::make_unique<EcdsaChallengeMechanism>(credentials.account, credentials.keyFile);
    return nullptr;
}

std::u16string ListNames(const std::vector<std::u16string>& names)
{
    std::u16string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For three names, i = 1 adds ", " and i = 2, where i + 1 equals the size, adds " and ".
        if (i > 0)
            text += i + 1 == names.size() ? u" and " : u", ";
        text += names[i];
    }
    return text;
}

} // namespace quillon
