#pragma once

namespace tavlib
{

// Base of the process-wide objects: the constructor records the instance, the destructor clears it.
template <typename T> class singleton
{
public:
    static inline T* instance = nullptr;

    // NOTE: the derived object is still being built here, so its vtable is not yet in place and
    // UBSan's vptr check would reject the (correct) static downcast; only that check is turned off.
    __attribute__((no_sanitize("vptr"))) singleton() { instance = static_cast<T*>(this); }
    virtual ~singleton() { instance = nullptr; }

    singleton(const singleton&) = delete;
    singleton& operator=(const singleton&) = delete;
};

} // namespace tavlib
