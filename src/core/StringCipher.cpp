#include "core/StringCipher.h"

#include <cstring>

void ApplyKeystream(const uint8_t* input, uint64_t length, const uint8_t* key, uint64_t keyLength,
                    uint8_t* output) noexcept
{
    if (length == 0)
        return;
    if (keyLength == 0)
    {
        std::memmove(output, input, length);
        return;
    }
    uint8_t s[256];
    for (int x = 0; x < 256; ++x)
        s[x] = static_cast<uint8_t>(x);
    uint8_t j = 0;
    uint64_t p = 0;
    for (int i = 0; i < 256; ++i)
    {
        j = static_cast<uint8_t>(j + s[i] + key[p]);
        std::swap(s[i], s[j]);
        p = (p + 1 == keyLength) ? 0 : p + 1;
    }
    // j carries over from the key schedule.
    uint8_t i = 0;
    for (uint64_t m = 0; m < length; ++m)
    {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        output[m] = static_cast<uint8_t>(input[m] ^ s[static_cast<uint8_t>(s[i] + s[j])]);
    }
}

void SecureWipe(void* data, std::size_t size) noexcept
{
    explicit_bzero(data, size);
}
