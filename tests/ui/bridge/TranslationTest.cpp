/*
 * Tests ReplaceTranslationTokens, which rewrites each $[[KEY]]$ token in a string with that key's
 * text from a JSON translation object, and ParseTranslations, which reads such an object from
 * text. The Translator helper runs one replacement per call and collects the logged errors. When
 * built without a table, it passes a null pointer instead of one. The cases cover lookup, missing
 * and non-text values, unclosed tokens, nested expansion and the cap on replacements per call.
 */
#include "ui/bridge/Translation.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct Translator
{
    // Without a table, loaded is false, so the replacement gets a null pointer rather than an
    // empty object.
    Translator() : loaded(false) {}
    explicit Translator(nlohmann::json t) : translations(std::move(t)) {}

    nlohmann::json translations;
    bool loaded = true;
    std::vector<std::string> errors;

    std::string operator()(const std::string& input)
    {
        // The output starts with junk text, so the expectations show it is overwritten rather than
        // appended to.
        std::string out = "garbage";
        ReplaceTranslationTokens(out, input, loaded ? &translations : nullptr,
                                 [this](const std::string& message) { errors.push_back(message); });
        return out;
    }
};

nlohmann::json Hungarian()
{
    // One value carries a {{...}} data expression, which is checked to pass through untouched.
    return nlohmann::json{{"HOMEPAGE", "Weboldal"},
                          {"REGISTER", "Regisztráció"},
                          {"START GAME", "Játék Indítása"},
                          {"DOWNLOAD_SPEED", "Letöltési sebesség: {{download_speed}}/s"}};
}

TEST(Translation, Table)
{
    struct Row
    {
        const char* input;
        const char* expected;
        const char* why;
    };
    const Row rows[] = {
        {.input = "$[[HOMEPAGE]]$", .expected = "Weboldal", .why = "a known key"},
        {.input = "$[[HOMEPAGE]]$ | $[[REGISTER]]$",
         .expected = "Weboldal | Regisztráció",
         .why = "two tokens, left to right"},
        {.input = "$[[NO_SUCH_KEY]]$", .expected = "NO_SUCH_KEY", .why = "a missing key stands for itself"},
        {.input = "$[[]]$", .expected = "", .why = "an empty key without a member for it"},
        {.input = "a ]]$ b $[[HOMEPAGE]]$",
         .expected = "a ]]$ b Weboldal",
         .why = "a stray closing mark before the token stays"},
        {.input = "plain text", .expected = "plain text", .why = "no token"},
        {.input = "ab", .expected = "ab", .why = "shorter than a token"},
        {.input = "", .expected = "", .why = "empty"},
        {.input = "$[[START GAME]]$", .expected = "Játék Indítása", .why = "a key with a blank"},
        {.input = "$[[DOWNLOAD_SPEED]]$",
         .expected = "Letöltési sebesség: {{download_speed}}/s",
         .why = "data expressions pass through"},
        {.input = "x$[[HOMEPAGE]]$$[[HOMEPAGE]]$y",
         .expected = "xWeboldalWeboldaly",
         .why = "adjacent tokens"},
    };
    Translator t(Hungarian());
    for (const Row& r : rows)
        EXPECT_EQ(t(r.input), r.expected) << r.why;
    // None of these inputs is malformed, so nothing may be logged.
    EXPECT_TRUE(t.errors.empty());
}

TEST(Translation, EmptyKeyUsesItsMemberWhenThere)
{
    Translator t(nlohmann::json{{"", "blank"}});
    EXPECT_EQ(t("<$[[]]$>"), "<blank>");
}

TEST(Translation, WithoutTranslationsEveryKeyStandsForItself)
{
    Translator t;
    EXPECT_EQ(t("$[[START GAME]]$"), "START GAME");
    EXPECT_EQ(t("$[[CHECKING_FILES]]$"), "CHECKING_FILES");
}

TEST(Translation, MissingClosingMarkLogsTheInputAndKeepsWhatWasDone)
{
    // On an unclosed token, replacements already made are kept, the rest is copied unchanged, and
    // one error quotes the whole input.
    Translator t(Hungarian());
    EXPECT_EQ(t("$[[HOMEPAGE"), "$[[HOMEPAGE");
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.errors[0], "Failed to translate string $[[HOMEPAGE, missing translate closing token.");

    EXPECT_EQ(t("$[[HOMEPAGE]]$ and $[[REGISTER"), "Weboldal and $[[REGISTER");
    ASSERT_EQ(t.errors.size(), 2u);
    EXPECT_EQ(t.errors[1],
              "Failed to translate string $[[HOMEPAGE]]$ and $[[REGISTER, missing translate closing token.");
}

TEST(Translation, PercentSignsReachTheLogAsText)
{
    // The %s appears literally in the error, so the input is not treated as a format string.
    Translator t;
    EXPECT_EQ(t("100%s $[[x"), "100%s $[[x");
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.errors[0], "Failed to translate string 100%s $[[x, missing translate closing token.");
}

TEST(Translation, InsertedTokensAreExpandedInTurn)
{
    // Replacement text is scanned again, so A becomes <$[[B]]$> and then <b>.
    Translator t(nlohmann::json{{"A", "<$[[B]]$>"}, {"B", "b"}});
    EXPECT_EQ(t("$[[A]]$"), "<b>");
}

TEST(Translation, SelfReferenceStopsAfterTheReplacementBound)
{
    // One call makes at most 64 replacements. Each expansion of LOOP adds one character and puts
    // the token back.
    Translator t(nlohmann::json{{"LOOP", "x$[[LOOP]]$"}});
    // The cap counts replacements per call, not per token, so the 64th expansion leaves 64 x's in
    // front of a token that is never expanded.
    const std::string out = t("$[[LOOP]]$");
    EXPECT_EQ(out, std::string(64, 'x') + "$[[LOOP]]$");
    EXPECT_TRUE(t.errors.empty());

    // Of 65 real tokens the first 64 are replaced and the last is left as it is.
    std::string many;
    for (int i = 0; i < 65; ++i)
        many += "$[[k]]$";
    Translator u(nlohmann::json{{"k", "v"}});
    EXPECT_EQ(u(many), std::string(64, 'v') + "$[[k]]$");
}

TEST(Translation, NonTextMembersStandForTheirKey)
{
    // A key whose value is a number or null, and any key when the table is an array, falls back to
    // its own name.
    Translator t(nlohmann::json{{"N", 5}, {"O", nullptr}});
    EXPECT_EQ(t("$[[N]]$/$[[O]]$"), "N/O");
    Translator arrayFile(nlohmann::json::array({1, 2}));
    EXPECT_EQ(arrayFile("$[[K]]$"), "K");
}

TEST(Translation, ParseIsStrict)
{
    // CRLF line ends are accepted, while trailing text, a comment or empty input throws
    // parse_error.
    EXPECT_EQ(ParseTranslations("{\r\n    \"A\": \"a\"\r\n}\r\n")["A"], "a");
    EXPECT_THROW(ParseTranslations("{\"A\": \"a\"} trailing"), nlohmann::json::parse_error);
    EXPECT_THROW(ParseTranslations("// comment\n{}"), nlohmann::json::parse_error);
    EXPECT_THROW(ParseTranslations(""), nlohmann::json::parse_error);
}

} // namespace
