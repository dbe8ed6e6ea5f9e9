#include "core/StringCipher.h"

namespace
{

// Holds the record without ever destroying it, so the process-wide literal is never wiped.
union BaseUrlStorage
{
    ObfuscatedString<kBaseUrlSize> value;
    constexpr BaseUrlStorage() : value{RUNEVA_BASE_URL_TEXT, cipher_detail::KeyFor(__FILE__, __LINE__, 0)} {}
    constexpr ~BaseUrlStorage() {}
};
static_assert(sizeof(RUNEVA_BASE_URL_TEXT) == kBaseUrlSize);

constinit const BaseUrlStorage baseUrlStorage;

} // namespace

const ObfuscatedString<kBaseUrlSize>& g_baseUrl = baseUrlStorage.value;
