#pragma once

namespace tavlib
{

// Base of the process-wide objects: the constructor records the instance, the destructor clears it.
template <typename T> class singleton
{
public:
    static inline T* instance = nullptr;

    singleton() { instance = static_cast<T*>(this); }
    virtual ~singleton() { instance = nullptr; }

    singleton(const singleton&) = delete;
    singleton& operator=(const singleton&) = delete;
};

} // namespace tavlib
