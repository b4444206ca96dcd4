/*
 * Holds one menu handle and destroys it on destruction or replacement; moving transfers the handle
 * and leaves the source empty, while Release gives it up without destroying it.
 */
#pragma once
// Ownership of a menu: destroyed once, when its owner lets go of it.

#include "platform/user/menu/Menu.h"

#include <utility>

namespace win {

class OwnedMenu {
public:
    OwnedMenu() = default;
    explicit OwnedMenu(HMENU menu) : menu_(menu) {}
    ~OwnedMenu() { Reset(); }

    OwnedMenu(const OwnedMenu&) = delete;
    OwnedMenu& operator=(const OwnedMenu&) = delete;
    OwnedMenu(OwnedMenu&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}
    OwnedMenu& operator=(OwnedMenu&& other) noexcept
    {
        // Without this test a self-move would still end with the same handle, but only by way of
        // an empty state.
        if (this != &other)
            Reset(std::exchange(other.menu_, nullptr));
        return *this;
    }

    HMENU Get() const { return menu_; }
    explicit operator bool() const { return menu_ != nullptr; }
    void Reset(HMENU menu = nullptr)
    {
        HMENU old = std::exchange(menu_, menu);
        if (old)
            DestroyMenu(old);
    }
    HMENU Release() { return std::exchange(menu_, nullptr); }

private:
    HMENU menu_ = nullptr;
};

} // namespace win
