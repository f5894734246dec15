// COM for the shell calls: the calling thread's apartment, and an owner for interface pointers.
#pragma once

#include <utility>

#include "platform/win32/WindowsApi.h"

namespace kestrover::win32 {

// Makes sure the calling thread is in a COM apartment before a shell call that needs one
// (IShellLink, SHGetFileInfo, SHFileOperation). The first call on a thread enters a
// single-threaded apartment, which the shell's objects want; a thread that is already in
// an apartment, of either kind, keeps it. The apartment lasts as long as the thread.
void EnsureComApartment();

// Owns one reference to a COM interface; Release on destruction. Move-only.
template <class Interface>
class ComPointer {
public:
    ComPointer() noexcept = default;
    ComPointer(ComPointer&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPointer& operator=(ComPointer&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() { reset(); }

    Interface* get() const noexcept { return pointer_; }
    Interface* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }
    // For out parameters: releases what is held and hands out the slot, as void** for
    // CoCreateInstance and QueryInterface.
    void** put() noexcept {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    void reset() noexcept {
        if (pointer_) std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

}  // namespace kestrover::win32
