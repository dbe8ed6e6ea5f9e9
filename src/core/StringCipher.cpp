/*
 * Runtime half of the string cipher: the RC4-style keystream, zeroing, and ScrambledString, which
 * enciphers a text under a 32-byte key drawn from the global counter and the monotonic clock.
 * Decrypt runs the same keystream over the stored bytes, since XOR with it undoes itself. A move
 * hands key and bytes over and wipes the source's key; the destructor wipes both.
 */
#include "core/StringCipher.h"

#include <chrono>
#include <cstring>
#include <utility>

void ApplyKeystream(const uint8_t* input, uint64_t length, const uint8_t* key, uint64_t keyLength,
                    uint8_t* output) noexcept
{
    if (length == 0)
        return;
    // A zero-length key copies the input unchanged; memmove because output may be the same bytes
    // as input.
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
        // The key index wraps at keyLength, so a key shorter than 256 bytes is repeated.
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

// ---------------------------------------------------------------------------------------------
// ScrambledString

uint32_t g_keyCounter = 0x2F6A91C3u;

namespace cipher_detail
{

// Folds the counter's top byte with the clock into h, mixes in the other three counter bytes from
// high to low with a multiply and shift-xor each, and returns the low byte of the last mix.
uint8_t MixKeyByte(uint32_t counter, uint32_t clockLow) noexcept
{
    constexpr uint32_t m = 0x5bd1e995u;
    uint32_t h = (counter >> 24) ^ clockLow;
    const uint32_t bytes[3] = {(counter >> 16) & 0xFFu, (counter >> 8) & 0xFFu, counter & 0xFFu};
    for (uint32_t b : bytes)
    {
        h *= m;
        h = h ^ (h >> 15) ^ b;
    }
    h *= m;
    return static_cast<uint8_t>(h ^ (h >> 15));
}

} // namespace cipher_detail

namespace
{

uint32_t MonotonicNanosecondsLow() noexcept
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps only the low 32 bits of the nanosecond count.
    return static_cast<uint32_t>(static_cast<uint64_t>(ns.count()));
}

} // namespace

ScrambledString::ScrambledString(const std::string& text) : bytes(text.begin(), text.end())
{
    // The array is allocated before any key byte is drawn, so a failed allocation draws nothing.
    if (bytes.empty())
        return;
    for (auto& k : key)
    {
        // Every key byte draws a fresh counter value, so each non-empty string advances the
        // counter by 32; an empty text draws nothing.
        const uint32_t c = g_keyCounter + 1u;
        g_keyCounter = c;
        k = cipher_detail::MixKeyByte(c, MonotonicNanosecondsLow());
    }
    ApplyKeystream(bytes.data(), bytes.size(), key.data(), key.size(), bytes.data());
}

ScrambledString::ScrambledString(ScrambledString&& other) noexcept
    : key(other.key), bytes(std::move(other.bytes))
{
    // The source is left empty with a wiped key, so its destructor has no bytes to wipe.
    other.bytes.clear();
    SecureWipe(other.key.data(), other.key.size());
}

ScrambledString::~ScrambledString()
{
    SecureWipe(key.data(), key.size());
    if (!bytes.empty())
        SecureWipe(bytes.data(), bytes.size());
    bytes.clear();
    bytes.shrink_to_fit();
}

std::string ScrambledString::Decrypt() const
{
    // The output has the ciphertext's length; an empty text gives an empty string.
    std::string out(bytes.size(), '\0');
    if (!bytes.empty())
        ApplyKeystream(bytes.data(), bytes.size(), key.data(), key.size(),
                       reinterpret_cast<uint8_t*>(out.data()));
    return out;
}
