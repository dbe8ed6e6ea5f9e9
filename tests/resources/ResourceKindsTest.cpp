// Where resource bytes come from, and the two kinds of resource: images (textures on the no-op
// renderer) and JSON documents.

#include "ResourceTestSupport.h"
#include "resources/DefaultFileLoader.h"
#include "resources/ImageResource.h"
#include "resources/JsonResource.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Registered during static initialisation, so the environment is in place before any test creates
// a texture or reads bgfx::getStats. The pointer is kept only to force the call.
const auto* const kRenderer = ::testing::AddGlobalTestEnvironment(new restest::NoopRendererEnvironment);

// The outcome of one DefaultFileLoader call, with the bytes copied out so the raw block can be
// freed at once.
struct Read
{
    bool ok = false;
    std::string bytes;
};

// On success the loader's block is copied into a string of exactly size bytes and released with
// std::free. On failure, data must still be null.
Read LoadWithDefault(const std::string& path)
{
    void* data = nullptr;
    uint64_t size = 0;
    Read read;
    read.ok = DefaultFileLoader(path, data, size);
    if (read.ok)
    {
        read.bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
        std::free(data);
    }
    else
    {
        EXPECT_EQ(data, nullptr) << path;
    }
    return read;
}

// Fixture for tests that write files with restest::WriteFile; each test holds its own cwd member
// for its whole run.
class DiskFiles : public ::testing::Test
{
protected:
    restest::TempWorkingDirectory cwd;
};

} // namespace

// DefaultFileLoader goes to disk only when the second character is a colon. "1:x" is read even
// though it starts with a digit, and "x" is too short. Relative, rooted and network paths fail
// even though files with those names exist.
TEST_F(DiskFiles, OnlyPathsWithAColonSecondAreReadFromDisk)
{
    restest::WriteFile("C:\\game\\a.png", "drive");
    restest::WriteFile("1:x", "digit drive");
    restest::WriteFile("Z:empty", "");
    std::filesystem::create_directories("images");
    restest::WriteFile("images/a.png", "relative");
    restest::WriteFile("\\\\server\\share", "network");
    // A directory with a drive-style name, so a colon path that opens a directory is shown to
    // fail.
    std::filesystem::create_directories("D:folder");

    struct Case
    {
        const char* path;
        bool ok;
        const char* bytes;
        const char* why;
    };
    // A failing row expects an empty string, since LoadWithDefault copies nothing on failure.
    const Case cases[] = {
        {.path = "C:\\game\\a.png", .ok = true, .bytes = "drive", .why = "drive path not in the tree"},
        {.path = "1:x",
         .ok = true,
         .bytes = "digit drive",
         .why = "the first character need not be a letter"},
        {.path = "Z:empty", .ok = true, .bytes = "", .why = "a zero-byte file is read as zero bytes"},
        {.path = "1:", .ok = false, .bytes = "", .why = "a drive path that cannot be opened"},
        {.path = "images/a.png", .ok = false, .bytes = "", .why = "relative paths never reach the disk"},
        {.path = "/images/a.png", .ok = false, .bytes = "", .why = "neither do rooted ones"},
        {.path = "\\\\server\\share", .ok = false, .bytes = "", .why = "nor network paths"},
        {.path = "D:folder", .ok = false, .bytes = "", .why = "a directory is not a file"},
        {.path = "x", .ok = false, .bytes = "", .why = "too short"},
        {.path = "", .ok = false, .bytes = "", .why = "empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + ": " + c.why);
        const Read read = LoadWithDefault(c.path);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.bytes, c.bytes);
    }
}

// Directory names in the embedded tree fail. None of these is a drive-style path, so the disk is
// not tried either.
TEST_F(DiskFiles, EmbeddedDirectoriesAreNotFilesAndNotLookedUpOnDisk)
{
    for (const char* path : {"", "/", "assets", "assets/img/", "sprite_atlas"})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadWithDefault(path).ok);
    }
}

// A 5 by 3 TGA becomes an RGBA8 texture of 5 * 3 * 4 = 60 bytes, and the owner-thread callback
// runs during Load.
TEST_F(DiskFiles, ImageLoadedOnTheOwnerThreadBecomesATexture)
{
    restest::WriteFile("C:img.tga", restest::MakeTga(5, 3));
    auto image = std::make_shared<ImageResource>("C:img.tga");
    int runs = 0;
    image->AddCallback([&runs](ResourceBase*, CallbackMode) { ++runs; }, CallbackMode::OwnerThread);
    EXPECT_FALSE(image->Load(DefaultFileLoader, false));
    EXPECT_EQ(image->GetState(), ResourceState::Ready);
    EXPECT_EQ(image->GetFlags(), 6) << "processed, raw bytes dropped";
    EXPECT_TRUE(image->IsValid());
    EXPECT_EQ(image->info.width, 5);
    EXPECT_EQ(image->info.height, 3);
    EXPECT_EQ(image->info.format, bgfx::TextureFormat::RGBA8);
    EXPECT_EQ(image->info.storageSize, 5u * 3u * 4u);
    EXPECT_EQ(runs, 1);
}

// An empty file, unparsable bytes, a missing disk file and a missing embedded file all end Ready
// with flags 0, no texture and a zero width. The AnyThread callback still runs once.
TEST_F(DiskFiles, ImageThatCannotBeMadeIsReadyWithoutATexture)
{
    restest::WriteFile("C:empty.tga", "");
    restest::WriteFile("C:junk.tga", "this is not an image at all");
    for (const char* path : {"C:empty.tga", "C:junk.tga", "C:missing.tga", "assets/img/none.tga"})
    {
        SCOPED_TRACE(path);
        auto image = std::make_shared<ImageResource>(path);
        int runs = 0;
        image->AddCallback([&runs](ResourceBase*, CallbackMode) { ++runs; }, CallbackMode::AnyThread);
        image->Load(DefaultFileLoader, false);
        EXPECT_EQ(image->GetState(), ResourceState::Ready);
        EXPECT_EQ(image->GetFlags(), 0);
        EXPECT_FALSE(image->IsValid());
        // The handle stays 0xffff, in step with IsValid being false.
        EXPECT_EQ(image->texture.idx, 0xffff);
        EXPECT_EQ(image->info.width, 0);
        EXPECT_EQ(runs, 1) << "callbacks run for a failure too";
    }
}

// A TGA image becomes its texture a band of rows at a time; bytes that end part way through make
// no texture, and the one made for the first bands is destroyed again.
TEST_F(DiskFiles, TgaImageCutShortPartWayLeavesNoTexture)
{
    // The pixels are large enough to span many bands, so cuts can land in the last band or in the
    // middle.
    const std::vector<uint8_t> whole = restest::MakeTga(200, 1000); // many 64 KiB bands
    // 18 is the fixed TGA header length, so pixelBytes counts everything after the header.
    const std::size_t pixelBytes = whole.size() - 18;
    struct Case
    {
        const char* name;
        std::size_t size;
        bool valid;
    };
    // The file is cut one byte short, half way through the pixels, and right after the header;
    // only the whole file gives a texture.
    for (const Case& c : {Case{.name = "whole", .size = whole.size(), .valid = true},
                          Case{.name = "cut in the last band", .size = whole.size() - 1, .valid = false},
                          Case{.name = "cut half way", .size = 18 + pixelBytes / 2, .valid = false},
                          Case{.name = "header only", .size = 18, .valid = false}})
    {
        SCOPED_TRACE(c.name);
        restest::WriteFile("C:big.tga",
                           std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(c.size)));
        // Counting live textures before and after shows that a cut file leaves no texture behind,
        // while a valid one adds exactly one.
        const uint32_t texturesBefore = bgfx::getStats()->numTextures;
        {
            auto image = std::make_shared<ImageResource>("C:big.tga");
            image->Load(DefaultFileLoader, false);
            EXPECT_EQ(image->GetState(), ResourceState::Ready);
            EXPECT_EQ(image->IsValid(), c.valid);
            EXPECT_EQ(image->info.storageSize, c.valid ? 200u * 1000u * 4u : 0u);
            EXPECT_EQ(bgfx::getStats()->numTextures, texturesBefore + (c.valid ? 1u : 0u));
        }
        // Once the image leaves scope the count is back where it started, so a valid texture is
        // destroyed with its resource.
        EXPECT_EQ(bgfx::getStats()->numTextures, texturesBefore);
    }
}

// With owner affinity, a loader-thread Load only reads: the image waits in Loaded holding the
// bytes, and FinishOnOwnerThread makes the texture.
TEST_F(DiskFiles, ImageOnTheLoaderThreadWaitsForTheOwnerThread)
{
    restest::WriteFile("C:img.tga", restest::MakeTga(2, 2));
    auto image = std::make_shared<ImageResource>("C:img.tga");
    bool workLeft = false;
    std::thread loader([&] { workLeft = image->Load(DefaultFileLoader, true); });
    loader.join();
    EXPECT_TRUE(workLeft);
    EXPECT_EQ(image->GetState(), ResourceState::Loaded);
    EXPECT_EQ(image->GetFlags(), 1) << "bytes held for the owner thread";
    EXPECT_FALSE(image->IsValid());

    image->FinishOnOwnerThread();
    EXPECT_EQ(image->GetState(), ResourceState::Ready);
    EXPECT_EQ(image->GetFlags(), 6);
    EXPECT_TRUE(image->IsValid());
}

// Reset destroys the texture and returns to New but leaves info unchanged. A new Load then makes a
// second texture.
TEST_F(DiskFiles, ResetDestroysTheTextureOnce)
{
    restest::WriteFile("C:img.tga", restest::MakeTga(4, 4));
    auto image = std::make_shared<ImageResource>("C:img.tga");
    image->Load(DefaultFileLoader, false);
    ASSERT_TRUE(image->IsValid());
    image->Reset();
    EXPECT_FALSE(image->IsValid());
    EXPECT_EQ(image->GetFlags(), 0);
    EXPECT_EQ(image->GetState(), ResourceState::New);
    EXPECT_EQ(image->info.width, 4) << "info keeps its values";

    image->Load(DefaultFileLoader, false);
    EXPECT_TRUE(image->IsValid()) << "loads again after a reset";
    image.reset(); // destroys the second texture; the first is not destroyed again
}

// Only a single strict JSON value, optionally surrounded by white space, parses. Comments,
// trailing data, invalid UTF-8 and empty input fail, and dropRaw is set in every case.
TEST(JsonResource, ParsesExactlyOneStrictJsonText)
{
    struct Case
    {
        std::string text;
        bool ok;
        const char* why;
    };
    // A string built with an explicit length keeps its zero byte in size: std::string("{}\0", 3)
    // is 3 bytes, so the zero counts as data after the value.
    const Case cases[] = {
        {.text = "null", .ok = true, .why = "the four letters make a document holding null"},
        {.text = " {\"a\": [1, 2]}\r\n\t ", .ok = true, .why = "white space around the value"},
        {.text = "{\"a\": 1} x", .ok = false, .why = "something after the value"},
        {.text = "{} {}", .ok = false, .why = "two values"},
        {.text = "// note\n{}", .ok = false, .why = "line comment"},
        {.text = "{} /* note */", .ok = false, .why = "block comment"},
        {.text = "{\"a\": }", .ok = false, .why = "malformed"},
        {.text = "[1, 2,]", .ok = false, .why = "trailing comma"},
        {.text = "\"\xff\"", .ok = false, .why = "not UTF-8"},
        {.text = std::string("{}\0", 3), .ok = false, .why = "a zero byte after the value"},
        {.text = std::string("[1]\0 trailing junk", 18),
         .ok = false,
         .why = "text hidden behind a zero byte"},
        {.text = "", .ok = false, .why = "empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        JsonResource json("test.json");
        bool dropRaw = false;
        // The full string size is passed, so embedded zero bytes are part of the input.
        EXPECT_EQ(json.Process(c.text.data(), c.text.size(), dropRaw, ProcessStage::Both), c.ok);
        EXPECT_TRUE(dropRaw);
        EXPECT_EQ(json.GetJson() != nullptr, c.ok);
    }
}

// A failed parse, including one with null input, leaves the earlier document in place.
TEST(JsonResource, FailedParseKeepsTheDocumentItHad)
{
    JsonResource json("test.json");
    bool dropRaw = false;
    const std::string good = R"({"k": "v"})";
    ASSERT_TRUE(json.Process(good.data(), good.size(), dropRaw, ProcessStage::Both));
    // Kept so the document's identity can be compared after each failure.
    const auto before = json.GetJson();

    const std::string bad = R"({"k": )";
    EXPECT_FALSE(json.Process(bad.data(), bad.size(), dropRaw, ProcessStage::Both));
    EXPECT_EQ(json.GetJson(), before);
    EXPECT_FALSE(json.Process(nullptr, 0, dropRaw, ProcessStage::Both));
    EXPECT_EQ(json.GetJson(), before);
}

// CopyJson gives an independent value, null before any parse. GetJson hands out a shared document
// that stays alive after Unload and after the resource is gone.
TEST(JsonResource, CopiesAreDeepAndSharedDocumentsOutliveTheResource)
{
    auto json = std::make_shared<JsonResource>("test.json");
    EXPECT_TRUE(json->CopyJson().is_null());
    bool dropRaw = false;
    const std::string text = R"({"n": 1})";
    json->Process(text.data(), text.size(), dropRaw, ProcessStage::Both);

    nlohmann::json copy = json->CopyJson();
    copy["n"] = 2;
    EXPECT_EQ((*json->GetJson())["n"], 1);

    const auto shared = json->GetJson();
    // After Unload the resource no longer holds the document; the test's shared pointer still
    // reads 1 even after json.reset.
    json->Unload();
    EXPECT_EQ(json->GetJson(), nullptr);
    json.reset();
    EXPECT_EQ((*shared)["n"], 1);
}

// Loaded through DefaultFileLoader, every JSON file ends Ready. Flags are 6 only when the text
// parses, and 0 for broken, empty or missing files.
TEST_F(DiskFiles, JsonFileRoads)
{
    restest::WriteFile("C:ok.json", R"({"a": 1})");
    restest::WriteFile("C:bad.json", R"({"a": 1)");
    restest::WriteFile("C:empty.json", "");
    struct Case
    {
        const char* path;
        bool hasDocument;
    };
    for (const Case c :
         {Case{.path = "C:ok.json", .hasDocument = true}, Case{.path = "C:bad.json", .hasDocument = false},
          Case{.path = "C:empty.json", .hasDocument = false},
          Case{.path = "C:missing.json", .hasDocument = false}})
    {
        SCOPED_TRACE(c.path);
        auto json = std::make_shared<JsonResource>(c.path);
        json->Load(DefaultFileLoader, false);
        EXPECT_EQ(json->GetState(), ResourceState::Ready);
        EXPECT_EQ(json->GetFlags(), c.hasDocument ? 6 : 0);
        EXPECT_EQ(json->GetJson() != nullptr, c.hasDocument);
    }
}

// The embedded tree answers before the disk. A leading slash, a doubled slash or a trailing slash
// still reach the same entry.
TEST(EmbeddedFiles, TreeIsReadFirstWhateverTheSpelling)
{
    std::vector<uint8_t> expected;
    // The reference bytes come straight from the embedded tree and must be non-empty for the
    // comparison to mean anything.
    ASSERT_TRUE(ReadEmbeddedFile("assets/img/x.tga", expected));
    ASSERT_FALSE(expected.empty());
    for (const char* path : {"assets/img/x.tga", "/assets//img/x.tga/"})
    {
        SCOPED_TRACE(path);
        const Read read = LoadWithDefault(path);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.bytes, std::string(expected.begin(), expected.end()));
    }
}

// An embedded TGA loads synchronously into a 339 by 125 texture with flags 6, and a PNG under the
// same stem also decodes.
TEST(EmbeddedFiles, EmbeddedImageLoadsSynchronouslyIntoATexture)
{
    auto image = std::make_shared<ImageResource>("assets/img/big_button-1.tga");
    EXPECT_FALSE(image->Load(DefaultFileLoader, false));
    EXPECT_EQ(image->GetFlags(), 6);
    EXPECT_TRUE(image->IsValid());
    EXPECT_EQ(image->info.width, 339);
    EXPECT_EQ(image->info.height, 125);

    auto png = std::make_shared<ImageResource>("assets/img/big_button-1.tga.png");
    png->Load(DefaultFileLoader, false);
    EXPECT_TRUE(png->IsValid()) << "PNG decodes as well";
    EXPECT_EQ(png->info.width, 339);
}
