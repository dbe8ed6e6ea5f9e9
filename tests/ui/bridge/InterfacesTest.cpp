/*
 * Checks the launcher's bridges to the document library: GLFW key codes mapped to the library's
 * key identifiers, the virtual file interface reading the embedded tree (including font faces
 * handed to FreeType in place), and the system interface's translation, clock and cursor methods.
 * The tests that install a file or system interface set it before use and set it back to null at
 * the end, so no test leaves an interface pointing at a destroyed local.
 */
#include "resources/embedded/EmbeddedFilesystem.h"
#include "ui/bridge/DefaultSystemInterface.h"
#include "ui/bridge/VirtualFileInterface.h"
#include "ui/window/InputTranslation.h"

#include <CoreState.h>
#include <FontDatabase.h>
#include <RmlUi/Core/Core.h>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The rows sample the edges of each run of the mapping (digits, letters, function keys, keypad,
// modifiers); codes 39, 342 and -1 have no entry and must come back as KI_UNKNOWN.
TEST(ConvertKey, NamesOfTheTable)
{
    using namespace Rml::Input;
    const struct
    {
        int glfw;
        KeyIdentifier id;
    } rows[] = {
        {.glfw = 32, .id = KI_SPACE},
        {.glfw = 44, .id = KI_OEM_COMMA},
        {.glfw = 48, .id = KI_0},
        {.glfw = 57, .id = KI_9},
        {.glfw = 61, .id = KI_OEM_NEC_EQUAL},
        {.glfw = 65, .id = KI_A},
        {.glfw = 90, .id = KI_Z},
        {.glfw = 96, .id = KI_OEM_3},
        {.glfw = 162, .id = KI_OEM_102},
        {.glfw = 256, .id = KI_ESCAPE},
        {.glfw = 257, .id = KI_RETURN},
        {.glfw = 258, .id = KI_TAB},
        {.glfw = 259, .id = KI_BACK},
        {.glfw = 266, .id = KI_PRIOR},
        {.glfw = 267, .id = KI_NEXT},
        {.glfw = 280, .id = KI_CAPITAL},
        {.glfw = 281, .id = KI_SCROLL},
        {.glfw = 282, .id = KI_NUMLOCK},
        {.glfw = 284, .id = KI_PAUSE},
        {.glfw = 290, .id = KI_F1},
        {.glfw = 313, .id = KI_F24},
        {.glfw = 320, .id = KI_NUMPAD0},
        {.glfw = 329, .id = KI_NUMPAD9},
        {.glfw = 330, .id = KI_DECIMAL},
        {.glfw = 335, .id = KI_NUMPADENTER},
        {.glfw = 340, .id = KI_LSHIFT},
        {.glfw = 341, .id = KI_LCONTROL},
        {.glfw = 344, .id = KI_RSHIFT},
        {.glfw = 345, .id = KI_RCONTROL},
        {.glfw = 348, .id = KI_RMENU},
        {.glfw = 39, .id = KI_UNKNOWN},
        {.glfw = 342, .id = KI_UNKNOWN},
        {.glfw = -1, .id = KI_UNKNOWN},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ConvertKey(r.glfw), r.id) << r.glfw;
    // Pins the modifier flag values, 1 for Ctrl and 64 for Scroll Lock, as plain numbers.
    EXPECT_EQ(KM_CTRL, 1);
    EXPECT_EQ(KM_SCROLLLOCK, 64);
}

TEST(VirtualFileInterface, ReadsTheEmbeddedTree)
{
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadEmbeddedFile("assets/main.rml", expected));

    VirtualFileInterface files;
    const Rml::FileHandle handle = files.Open("assets/main.rml");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(files.Length(handle), expected.size());
    EXPECT_EQ(files.Tell(handle), 0u);
    // Seeking to the end puts Tell at the file's length, and a seek one byte past the end is
    // refused.
    EXPECT_TRUE(files.Seek(handle, 0, SEEK_END));
    EXPECT_EQ(files.Tell(handle), expected.size());
    EXPECT_FALSE(files.Seek(handle, 1, SEEK_CUR));
    EXPECT_TRUE(files.Seek(handle, 0, SEEK_SET));
    // After rewinding, the first eight bytes read must match the start of the embedded file.
    std::vector<uint8_t> first(8);
    EXPECT_EQ(files.Read(first.data(), first.size(), handle), 8u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));
    files.Close(handle);

    Rml::String whole;
    EXPECT_TRUE(files.LoadFile("assets/main.rml", whole));
    EXPECT_EQ(whole, std::string(expected.begin(), expected.end()));

    // An unknown path gives handle 0, and Close and Length accept handle 0 without effect, Length
    // reporting 0.
    EXPECT_EQ(files.Open("assets/no-such-file.rml"), 0u);
    files.Close(0);
    EXPECT_EQ(files.Length(0), 0u);
}

// The launcher's faces are read by FreeType where the embedded tree holds them: the memory each face
// reads is the embedded file's own first byte, not a copy.
TEST(VirtualFileInterface, FontFacesReadTheEmbeddedBytesInPlace)
{
    const char* const faces[] = {
        "assets/fonts/LatoLatin-Regular.ttf",      "assets/fonts/Philosopher-Bold.ttf",
        "assets/fonts/Philosopher-BoldItalic.ttf", "assets/fonts/Philosopher-Italic.ttf",
        "assets/fonts/Philosopher-Regular.ttf",    "assets/fonts/AncizarSans-Regular.ttf",
        "assets/fonts/AncizarSans-Bold.ttf",       "assets/fonts/NotoEmoji-Regular.ttf",
    };
    VirtualFileInterface files;
    DefaultSystemInterface system;
    // Both interfaces must be installed before Initialise, and Shutdown runs before they are set
    // back to null.
    Rml::SetSystemInterface(&system);
    Rml::SetFileInterface(&files);
    ASSERT_TRUE(Rml::Initialise());
    for (const char* face : faces)
        EXPECT_TRUE(Rml::LoadFontFace(face, false)) << face;
    // The core state lists one memory pointer per loaded face in load order, so memory[k] pairs
    // with faces[k].
    const std::vector<const Rml::byte*> memory = Rml::GetCoreState().fonts->GetFaceMemory();
    ASSERT_EQ(memory.size(), std::size(faces));
    for (std::size_t k = 0; k < memory.size(); ++k)
    {
        const EmbeddedEntry* entry = g_embeddedFilesystem.Find(faces[k]);
        ASSERT_TRUE(entry != nullptr && entry->file() != nullptr) << faces[k];
        // Pointer equality, not byte equality: the face reads the embedded file's own storage.
        EXPECT_EQ(memory[k], entry->file()->begin) << faces[k];
    }

    const Rml::byte* in_place = nullptr;
    size_t size = 0;
    // A directory entry and a missing file both report no in-place bytes.
    EXPECT_FALSE(files.GetFileInPlace("assets/fonts", in_place, size)) << "a directory has no bytes";
    EXPECT_FALSE(files.GetFileInPlace("assets/fonts/none.ttf", in_place, size));
    Rml::Shutdown();
    Rml::SetFileInterface(nullptr);
    Rml::SetSystemInterface(nullptr);
}

// Captures what the document library logs through the system interface.
class RecordingSystemInterface : public DefaultSystemInterface
{
public:
    // Keeps every logged message in order so tests can assert on exact text and count.
    bool LogMessage(Rml::Log::Type, const Rml::String& message) override
    {
        messages.push_back(message);
        return true;
    }
    std::vector<std::string> messages;
};

class SystemInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override { Rml::SetSystemInterface(&system); }
    void TearDown() override { Rml::SetSystemInterface(nullptr); }

    // Returns the translated text; every input used here expects TranslateString to return 0.
    std::string Translate(const std::string& input)
    {
        Rml::String out;
        EXPECT_EQ(system.TranslateString(out, input), 0);
        return out;
    }

    RecordingSystemInterface system;
};

TEST_F(SystemInterfaceTest, HungarianTranslations)
{
    // Before any table is loaded, a key comes back without its markers.
    EXPECT_EQ(Translate("$[[START GAME]]$"), "START GAME"); // nothing loaded yet
    system.LoadTranslations("localization/hu.json");
    EXPECT_EQ(Translate("$[[HOMEPAGE]]$ | $[[REGISTER]]$"), "Weboldal | Regisztráció");
    EXPECT_EQ(Translate("$[[START GAME]]$"), "Játék Indítása");
    // An unknown key yields the key's own text, and a placeholder such as {{download_percentage}}
    // passes through untouched.
    EXPECT_EQ(Translate("$[[NO_SUCH_KEY]]$"), "NO_SUCH_KEY");
    EXPECT_EQ(Translate("$[[DOWNLOAD_PERCENTAGE]]$"), "{{download_percentage}}%");

    // A file the tree does not hold changes nothing.
    system.LoadTranslations("localization/xx.json");
    EXPECT_EQ(Translate("$[[HOMEPAGE]]$"), "Weboldal");
    EXPECT_TRUE(system.messages.empty());

    // An opening token without a closing one leaves the input as it is and logs exactly one
    // message.
    EXPECT_EQ(Translate("100% $[[HOMEPAGE"), "100% $[[HOMEPAGE");
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_EQ(system.messages[0],
              "Failed to translate string 100% $[[HOMEPAGE, missing translate closing token.");
}

TEST_F(SystemInterfaceTest, ElapsedTimeHasMillisecondSteps)
{
    const double t = system.GetElapsedTime();
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 60.0);
    // Time is in seconds with millisecond steps, so t*1000 is whole: 1.234 s gives 1234.0.
    EXPECT_NEAR(t * 1000.0, std::round(t * 1000.0), 1e-6);
}

TEST_F(SystemInterfaceTest, CursorWithoutWindowDoesNothing)
{
    // With no window attached, setting a cursor (named or empty) logs nothing.
    system.SetMouseCursor("move");
    system.SetMouseCursor("");
    EXPECT_TRUE(system.messages.empty());
}

} // namespace
