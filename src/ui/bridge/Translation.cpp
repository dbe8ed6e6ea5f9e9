/*
 * Expands "$[[key]]$" tokens against a JSON object of translations, one token per pass and always
 * from the front of the text, and parses such objects from file bytes.
 */
#include "ui/bridge/Translation.h"

#include <fmt/format.h>

namespace
{
constexpr std::string_view kOpen = "$[[";
constexpr std::string_view kClose = "]]$";

// A null pointer, a non-object, an absent key or a non-string value all give back the key itself.
std::string Lookup(const nlohmann::json* translations, const std::string& key)
{
    if (translations == nullptr || !translations->is_object())
        return key;
    const auto it = translations->find(key);
    if (it == translations->end() || !it->is_string())
        return key;
    return it->get<std::string>();
}
} // namespace

void ReplaceTranslationTokens(std::string& output, const std::string& input,
                              const nlohmann::json* translations,
                              const std::function<void(const std::string&)>& logError)
{
    output = input;
    for (int replaced = 0; replaced < kMaxTranslationReplacements; ++replaced)
    {
        // Shorter than a token mark, so no token can start in this text.
        if (output.size() < 3)
            return;
        const std::size_t open = output.find(kOpen);
        if (open == std::string::npos)
            return;
        // The close mark is searched for only after the whole open mark, so the two marks never
        // overlap.
        const std::size_t close = output.find(kClose, open + kOpen.size());
        if (close == std::string::npos)
        {
            if (logError)
                logError(
                    fmt::format("Failed to translate string {0}, missing translate closing token.", input));
            return;
        }
        const std::string key = output.substr(open + kOpen.size(), close - open - kOpen.size());
        // The whole token, marks included, is replaced: with {"hi":"Hello"}, the text "$[[hi]]$
        // there" becomes "Hello there".
        output.replace(open, close + kClose.size() - open, Lookup(translations, key));
    }
}

nlohmann::json ParseTranslations(const std::string& bytes)
{
    return nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}
