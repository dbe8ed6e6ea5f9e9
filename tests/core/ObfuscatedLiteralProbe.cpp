// Prints an enciphered literal and the download server's base address, each deciphered on its own
// line. Its binary must not hold either text in plain.

#include "core/StringCipher.h"

#include <cstdio>

int main()
{
    const auto literal = OBFUSCATED("plain-text-that-must-not-show-9f3c1a");
    const std::string text = literal.Decrypt();
    const std::string base = g_baseUrl.Decrypt();
    std::printf("%s\n%s\n", text.c_str(), base.c_str());
    return 0;
}
