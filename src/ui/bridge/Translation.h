#pragma once

// Replacement of translation tokens: a key between "$[[" and "]]$" becomes its text from the
// loaded translations, or the key itself when there is none.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

// At most this many tokens are replaced in one call, so a translation that names itself (directly
// or through others) cannot expand without end.
inline constexpr int kMaxTranslationReplacements = 64;

// Writes `input` with its tokens replaced into `output`. Scanning restarts at the start of the
// text after every replacement, so tokens inside an inserted text are replaced too. `translations`
// may be null (every key then stands for itself). A token without a closing mark is reported through
// `logError` with the whole input and ends the scan.
void ReplaceTranslationTokens(std::string& output, const std::string& input,
                              const nlohmann::json* translations,
                              const std::function<void(const std::string&)>& logError);

// Parses a translation file: one JSON object of key -> text. Strict, no comments; a parse error
// is raised as nlohmann::json::parse_error.
nlohmann::json ParseTranslations(const std::string& bytes);
