#pragma once
// The scalar settings table as the tests read it: a row's name and an Options' value of it as text,
// so that expectations and failures read the same for every type.

#include "src/settings/ScalarSettings.h"

#include "platform/base/Utf16.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace quillon::test {

inline std::string SettingName(const ScalarSetting& setting)
{
    return std::visit([](const auto& row) { return win::Utf16ToUtf8(row.name); }, setting);
}

// Texts as UTF-8, flags as 0 or 1, numbers in decimal.
inline std::string SettingValue(const Options& options, const ScalarSetting& setting)
{
    return std::visit(
        [&](const auto& row) {
            const auto& value = options.*row.member;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::u16string>)
                return win::Utf16ToUtf8(value);
            else
                return std::to_string(value);
        },
        setting);
}

inline const ScalarSetting* FindSetting(std::string_view name)
{
    for (const ScalarSetting& setting : ScalarSettings)
        if (SettingName(setting) == name)
            return &setting;
    return nullptr;
}

} // namespace quillon::test
