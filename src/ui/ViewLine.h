#pragma once
// One line of a text view: its text with its control codes, and its wrapped height.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

// The text is kept in one byte per character while every character is below U+0100, which holds
// for most IRC text (and for every control code): a full store of long lines in every window then
// costs half the memory.
class ViewLine {
public:
    explicit ViewLine(std::u16string_view text);

    ViewLine(ViewLine&&) noexcept = default;
    ViewLine& operator=(ViewLine&&) noexcept = default;

    std::size_t Length() const { return length_; }
    // Replaces `out` with the text.
    void CopyTo(std::u16string& out) const;
    std::u16string Text() const;

    // The height in pixels when wrapped at the current width; 0 while not measured.
    std::int32_t height = 0;

private:
    std::unique_ptr<std::uint8_t[]> units_;
    std::uint32_t length_ = 0;
    bool wide_ = false;
};

} // namespace quillon
