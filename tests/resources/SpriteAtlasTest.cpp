// Sprites: the texture-coordinate transform of a frame (plain and turned), the atlas file
// loader with its skipped elements and failures, and the sprite lookup.

#include "ResourceTestSupport.h"
#include "resources/ResourceManager.h"
#include "resources/SpriteObject.h"
#include "resources/SpriteRegistry.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <array>
#include <bimg/decode.h>
#include <bx/allocator.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <xxhash.h>

namespace
{

// The pointer is kept only so the registration runs during static initialisation; gtest owns the
// environment, initialises the no-op renderer before the first test and shuts it down after the
// last.
const auto* const kRenderer = ::testing::AddGlobalTestEnvironment(new restest::NoopRendererEnvironment);

struct UV
{
    float u;
    float v;
};

// Only the first two rows are computed, because only u and v are compared; an offset placed in
// either the third or the fourth column is added the same way, so the tests do not depend on which
// column holds it.
UV Apply(const float* m, UV p)
{
    // (u, v, 1, 1) through the column-major 4 x 4.
    return {m[0] * p.u + m[4] * p.v + m[8] + m[12], m[1] * p.u + m[5] * p.v + m[9] + m[13]};
}

} // namespace

// Exact equality holds only if the constructor forms each scale and offset as one single division
// of frame size or position by atlas size, with scales at elements 0 and 5 and offsets at 8 and 9.
TEST(SpriteObject, PlainFrameHasExactScalesOffsetsAndMatrix)
{
    // Arguments in order: image (null is enough, since only arithmetic is checked), atlas width
    // 1024, atlas height 2048, frame width 339, frame height 125, x 653, y 4, not rotated.
    const SpriteObject sprite(nullptr, 1024, 2048, 339, 125, 653, 4, false);
    EXPECT_EQ(sprite.uScale, 339.0f / 1024.0f);
    EXPECT_EQ(sprite.vScale, 125.0f / 2048.0f);
    EXPECT_EQ(sprite.uOffset, 653.0f / 1024.0f);
    EXPECT_EQ(sprite.vOffset, 4.0f / 2048.0f);
    EXPECT_FALSE(sprite.rotated);
    const std::array<float, 16> expected = {
        339.0f / 1024, 0, 0, 0, 0, 125.0f / 2048, 0, 0, 653.0f / 1024, 4.0f / 2048, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(sprite.uvMatrix[k], expected[k]) << "element " << k;
}

TEST(SpriteObject, TurnedFrameMapsCornersAndCentreExactly)
{
    // A 60 x 20 image stored turned a quarter turn clockwise at (100, 300): 20 wide, 60 high.
    const SpriteObject sprite(nullptr, 1024, 2048, 60, 20, 100, 300, true);
    // For a turned frame the scales swap: u spans the stored width, which is the frame height 20,
    // and v spans the stored height, the frame width 60.
    EXPECT_EQ(sprite.uScale, 20.0f / 1024);
    EXPECT_EQ(sprite.vScale, 60.0f / 2048);
    EXPECT_EQ(sprite.uOffset, 100.0f / 1024);
    EXPECT_EQ(sprite.vOffset, 300.0f / 2048);
    for (const UV p : {UV{0, 0}, UV{1, 0}, UV{0, 1}, UV{1, 1}, UV{0.5f, 0.5f}})
    {
        SCOPED_TRACE(testing::Message() << "(" << p.u << ", " << p.v << ")");
        const UV atlas = Apply(sprite.uvMatrix, p);
        // Corner (0, 0) lands on (uOffset + uScale, vOffset), which is atlas pixel (120, 300): the
        // source top-left sits at the stored block's top-right, so u runs backwards with v and v
        // runs with u.
        EXPECT_EQ(atlas.u, sprite.uOffset + sprite.uScale * (1 - p.v));
        EXPECT_EQ(atlas.v, sprite.vOffset + sprite.vScale * p.u);
    }
    EXPECT_EQ(sprite.uvMatrix[10], 1.0f);
    EXPECT_EQ(sprite.uvMatrix[15], 1.0f);
    // Here elements 0 and 5 are zero, element 4 is -uScale and element 1 is vScale, so the
    // determinant is uScale * vScale, which is positive.
    const float det = sprite.uvMatrix[0] * sprite.uvMatrix[5] - sprite.uvMatrix[4] * sprite.uvMatrix[1];
    EXPECT_NE(det, 0.0f) << "invertible";
}

// Pixel centres are used so that flooring lands inside the intended atlas pixel. For (sx, sy) =
// (0, 0), u is 33/256 + 5/256 * 0.9, which is pixel 37.5, floored to 37 = 33 + 5 - 1 - 0. v is
// 17/128 + 7/128 * (0.5/7), which is pixel 17.5, floored to 17.
TEST(SpriteObject, TurnedFrameSamplesEachSourcePixelWhereThePackerPutIt)
{
    // Source pixel (sx, sy) of a w x h image lies at stored pixel (h - 1 - sy, sx) from the frame's corner.
    const uint32_t w = 7, h = 5, x = 33, y = 17, atlasW = 256, atlasH = 128;
    const SpriteObject sprite(nullptr, atlasW, atlasH, w, h, x, y, true);
    for (uint32_t sy = 0; sy < h; ++sy)
        for (uint32_t sx = 0; sx < w; ++sx)
        {
            const UV centre{(static_cast<float>(sx) + 0.5f) / w, (static_cast<float>(sy) + 0.5f) / h};
            const UV atlas = Apply(sprite.uvMatrix, centre);
            EXPECT_EQ(static_cast<uint32_t>(std::floor(atlas.u * atlasW)), x + h - 1 - sy) << sx << "," << sy;
            EXPECT_EQ(static_cast<uint32_t>(std::floor(atlas.v * atlasH)), y + sx) << sx << "," << sy;
        }
}

// The product is a times b with column-major storage, so b's translation column (2, 3, 1) becomes
// 2 * col0 + 3 * col1 + col2 = (21, 27, 33). The second half checks that out may be the same array
// as a.
TEST(SpriteObject, MultiplyMat3IsColumnMajorAndMayWriteOverAnInput)
{
    const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // columns (1,2,3), (4,5,6), (7,8,9)
    const float b[9] = {1, 0, 0, 0, 1, 0, 2, 3, 1}; // translation by (2, 3)
    float out[9];
    EXPECT_EQ(MultiplyMat3(out, a, b), out);
    const float expected[9] = {1, 2, 3, 4, 5, 6, 1 * 2 + 4 * 3 + 7, 2 * 2 + 5 * 3 + 8, 3 * 2 + 6 * 3 + 9};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(out[k], expected[k]) << k;
    float inPlace[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    MultiplyMat3(inPlace, inPlace, b);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(inPlace[k], expected[k]) << k;
}

namespace
{

// The working directory is declared first, so the manager is built inside it and destroyed before
// the directory is left and removed.
class Atlas : public ::testing::Test
{
protected:
    SpriteRegistry& sprites() { return manager->sprites; }
    std::shared_ptr<SpriteObject> Find(const std::string& name) { return sprites().FindSprite(name); }
    // Seed 0 over the path bytes gives the key that the tests pass to GetByHash to probe the
    // manager's cache for a given path.
    static uint64_t Key(const std::string& path) { return XXH3_64bits_withSeed(path.data(), path.size(), 0); }

    restest::TempWorkingDirectory cwd;
    std::unique_ptr<ResourceManager> manager = std::make_unique<ResourceManager>();
};

// Scales divide by the meta size 128 x 64, and the image file is never written. Six entries
// register. The rest are skipped: a missing "rotated", a numeric "rotated", a text width, a
// numeric filename, no "frame", and the two non-object elements. Numbers that are not unsigned
// integers are still accepted and converted.
const char* const kFixture = R"({
  "frames": [
    {"filename": "plain", "frame": {"x": 8, "y": 4, "w": 16, "h": 32}, "rotated": false},
    {"filename": "turned", "frame": {"x": 40, "y": 0, "w": 30, "h": 10}, "rotated": true},
    {"filename": "twice", "frame": {"x": 1, "y": 1, "w": 1, "h": 1}, "rotated": false},
    {"filename": "twice", "frame": {"x": 2, "y": 2, "w": 2, "h": 2}, "rotated": false},
    {"filename": "no-rotated", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
    {"filename": "rotated-number", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "rotated": 1},
    {"filename": "w-text", "frame": {"x": 0, "y": 0, "w": "1", "h": 1}, "rotated": false},
    {"filename": 7, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "rotated": false},
    {"filename": "no-frame", "rotated": false},
    {"filename": "huge", "frame": {"x": 1.8446744073709556e19, "y": 1e30, "w": 1, "h": 1}, "rotated": false},
    {"filename": "converted", "frame": {"x": 3.9, "y": -1, "w": 4294967297, "h": 2}, "rotated": false},
    {"filename": "flags", "frame": {"x": true, "y": false, "w": 2.5, "h": -3.7}, "rotated": false},
    "not an object",
    42
  ],
  "meta": {"image": "fixture-missing.tga", "size": {"w": 128, "h": 64}}
})";

} // namespace

TEST_F(Atlas, RegistersEveryWellFormedFrameAndSkipsTheRest)
{
    // The working directory is fresh, so this name resolves to a file of exactly that name written
    // here.
    restest::WriteFile("C:atlas.json", kFixture);
    ASSERT_TRUE(sprites().LoadAtlas("C:atlas.json"));
    EXPECT_EQ(sprites().SpriteCount(), 6u) << "plain, turned, twice, huge, converted, flags";

    const auto plain = Find("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->x, 8u);
    EXPECT_EQ(plain->frameHeight, 32u);
    EXPECT_EQ(plain->uScale, 16.0f / 128);
    EXPECT_EQ(plain->vScale, 32.0f / 64);
    // The image is requested under "sprite_atlas/" plus meta.image. A missing image still yields a
    // cached, invalid resource rather than a failed load.
    EXPECT_FALSE(plain->image->IsValid()) << "the atlas image is missing, yet the load counts";
    EXPECT_EQ(plain->image, manager->GetByHash(Key("sprite_atlas/fixture-missing.tga")));

    const auto turned = Find("turned");
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->rotated);
    // Stored frame 30 x 10 turned: uScale is the height 10 over atlas width 128, and vScale is the
    // width 30 over atlas height 64.
    EXPECT_EQ(turned->uScale, 10.0f / 128);
    EXPECT_EQ(turned->vScale, 30.0f / 64);

    EXPECT_EQ(Find("twice")->x, 2u) << "the later frame wins";

    const auto converted = Find("converted");
    ASSERT_TRUE(converted);
    // 3.9 becomes 3. -1 wraps to 2^32 - 1. 4294967297 is 2^32 + 1, which leaves 1.
    EXPECT_EQ(converted->x, 3u) << "truncated toward zero";
    EXPECT_EQ(converted->y, 4294967295u) << "low 32 bits";
    EXPECT_EQ(converted->frameWidth, 1u) << "low 32 bits";
    const auto huge = Find("huge");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->x, 4096u) << "2^64 + 4096: low 32 bits, although no 64-bit integer holds it";
    EXPECT_EQ(huge->y, 0u) << "1e30 is a multiple of 2^32";
    const auto flags = Find("flags");
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->x, 1u) << "true";
    EXPECT_EQ(flags->y, 0u) << "false";
    EXPECT_EQ(flags->frameWidth, 2u) << "truncated toward zero";
    // -3.7 truncates to -3, then wraps to 2^32 - 3 = 4294967293.
    EXPECT_EQ(flags->frameHeight, 4294967293u) << "truncated toward zero, then low 32 bits";

    ASSERT_EQ(sprites().AtlasNames().size(), 1u);
    EXPECT_EQ(sprites().AtlasNames()[0].Decrypt(), "fixture-missing.tga");
    EXPECT_EQ(sprites().SpriteCount(), 6u) << "lookups of registered names add nothing";
}

// A reload registers fresh sprite objects under the same names, while holders of the earlier
// shared pointer keep the old one. The second file names the same image, and names are recorded
// once however many loads or files repeat them.
TEST_F(Atlas, LoadingAgainMakesNewSpritesAndKeepsOneName)
{
    restest::WriteFile("C:atlas.json", kFixture);
    ASSERT_TRUE(sprites().LoadAtlas("C:atlas.json"));
    const auto before = Find("plain");
    restest::WriteFile(
        "C:second.json",
        R"({"meta": {"image": "fixture-missing.tga", "size": {"w": 1, "h": 1}}, "frames": []})");
    ASSERT_TRUE(sprites().LoadAtlas("C:atlas.json"));
    ASSERT_TRUE(sprites().LoadAtlas("C:second.json"));
    EXPECT_NE(Find("plain"), before);
    EXPECT_EQ(before->x, 8u) << "a holder keeps the old sprite";
    EXPECT_EQ(sprites().AtlasNames().size(), 1u);
}

TEST_F(Atlas, BrokenFilesRegisterNothing)
{
    struct Case
    {
        const char* why;
        std::string text; // empty: no file at all
    };
    const std::string frames =
        R"("frames": [{"filename": "f", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}, "rotated": false}])";
    const std::string meta = R"("meta": {"image": "a.tga", "size": {"w": 4, "h": 4}})";
    // Drops the key text in front of the array, so frameList is just the bracketed list, with a
    // leading space that JSON ignores.
    const std::string frameList = frames.substr(9);
    const Case cases[] = {
        {.why = "missing file", .text = ""},
        {.why = "malformed JSON", .text = "{" + meta + ", " + frames},
        {.why = "root is an array", .text = "[" + frameList + "]"},
        {.why = "no meta", .text = "{" + frames + "}"},
        {.why = "meta not an object", .text = R"({"meta": 1, )" + frames + "}"},
        {.why = "image not a string",
         .text = R"({"meta": {"image": 3, "size": {"w": 4, "h": 4}}, )" + frames + "}"},
        {.why = "no size", .text = R"({"meta": {"image": "a.tga"}, )" + frames + "}"},
        {.why = "size w not a number",
         .text = R"({"meta": {"image": "a.tga", "size": {"w": "4", "h": 4}}, )" + frames + "}"},
        {.why = "size h missing",
         .text = R"({"meta": {"image": "a.tga", "size": {"w": 4}}, )" + frames + "}"},
        {.why = "no frames", .text = "{" + meta + "}"},
        {.why = "frames is an object", .text = "{" + meta + R"(, "frames": {"f": {}}})"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // Each case gets its own file name, so the missing-file case (the first, which writes
        // nothing) cannot pick up a file left by another case.
        const std::string path = "C:broken" + std::to_string(n++) + ".json";
        if (!c.text.empty())
            restest::WriteFile(path, c.text);
        EXPECT_FALSE(sprites().LoadAtlas(path));
        EXPECT_EQ(sprites().SpriteCount(), 0u);
        EXPECT_TRUE(sprites().AtlasNames().empty());
        // No broken description ever requests the image, so every check shown here fails before
        // the image is fetched.
        EXPECT_EQ(manager->GetByHash(Key("sprite_atlas/a.tga")), nullptr) << "the image is not requested";
    }
}

// An empty frame list is a success: the image is still requested and its name recorded.
TEST_F(Atlas, EmptyFramesStillRequestTheImageAndRecordItsName)
{
    restest::WriteFile("C:empty.json",
                       R"({"meta": {"image": "b.tga", "size": {"w": 4, "h": 4}}, "frames": []})");
    EXPECT_TRUE(sprites().LoadAtlas("C:empty.json"));
    EXPECT_EQ(sprites().SpriteCount(), 0u);
    EXPECT_NE(manager->GetByHash(Key("sprite_atlas/b.tga")), nullptr);
    ASSERT_EQ(sprites().AtlasNames().size(), 1u);
    EXPECT_EQ(sprites().AtlasNames()[0].Decrypt(), "b.tga");
}

// The cache is keyed by path alone, so a path already held as the other resource type makes
// LoadAtlas fail. atlas2 is a new path, so in the second half only the image lookup can fail, and
// nothing may be registered before it does.
TEST_F(Atlas, PathsCachedAsTheOtherKindFail)
{
    restest::WriteFile("C:atlas.json", kFixture);
    manager->Get<ImageResource>("C:atlas.json", LoadMode::Sync, {}, CallbackMode::OwnerThread);
    EXPECT_FALSE(sprites().LoadAtlas("C:atlas.json")) << "the description is cached as an image";

    manager->Get<JsonResource>("sprite_atlas/fixture-missing.tga", LoadMode::Sync, {},
                               CallbackMode::OwnerThread);
    restest::WriteFile("C:atlas2.json", kFixture);
    EXPECT_FALSE(sprites().LoadAtlas("C:atlas2.json")) << "the image path is cached as JSON";
    EXPECT_EQ(sprites().SpriteCount(), 0u);
    EXPECT_TRUE(sprites().AtlasNames().empty());
}

// A name not in the registry is loaded as an image at that path, and the sprite covers the whole
// image: the atlas size equals the frame size and the matrix is the identity. Names that fail to
// load return null and are not registered, though the failed image entry stays in the manager's
// cache.
TEST_F(Atlas, FindSpriteFallsBackToAWholeImage)
{
    restest::WriteFile("C:icon.tga", restest::MakeTga(6, 10));
    const auto sprite = Find("C:icon.tga");
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->image->IsValid());
    EXPECT_EQ(sprite->atlasWidth, 6u);
    EXPECT_EQ(sprite->atlasHeight, 10u);
    EXPECT_EQ(sprite->frameWidth, 6u);
    EXPECT_EQ(sprite->frameHeight, 10u);
    const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(sprite->uvMatrix[k], identity[k]) << k;
    EXPECT_EQ(Find("C:icon.tga"), sprite) << "registered";
    EXPECT_EQ(sprites().SpriteCount(), 1u);

    EXPECT_EQ(Find("C:nothing.tga"), nullptr);
    EXPECT_EQ(Find("assets/img/none.tga"), nullptr);
    EXPECT_EQ(sprites().SpriteCount(), 1u) << "nothing registered for unloadable names";
    EXPECT_NE(manager->GetByHash(Key("C:nothing.tga")), nullptr) << "the failed image stays cached";
}

// Clearing the manager also empties its sprite registry and atlas names, while sprites already
// handed out keep their image alive.
TEST_F(Atlas, ClearEmptiesTheRegistryWhileHoldersKeepTheirSprites)
{
    restest::WriteFile("C:icon.tga", restest::MakeTga(2, 2));
    const auto sprite = Find("C:icon.tga");
    manager->Clear();
    EXPECT_EQ(sprites().SpriteCount(), 0u);
    EXPECT_TRUE(sprites().AtlasNames().empty());
    EXPECT_TRUE(sprite->image->IsValid()) << "the sprite keeps its image and texture alive";
}

namespace
{

// A decoded RGBA8 image from the embedded tree.
struct Pixels
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    // Packs the four bytes as 0xRRGGBBAA, the same layout MakeTga takes. The row offset is widened
    // to size_t before multiplying, and there is no bounds check, so callers must pass coordinates
    // inside the image.
    uint32_t At(uint32_t px, uint32_t py) const
    {
        const uint8_t* p = &rgba[(static_cast<std::size_t>(py) * width + px) * 4];
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }
};

// A file that cannot be read or decoded adds a non-fatal failure and returns a 0 x 0 image, so the
// callers' size assertions stop the test. The decoded bytes are copied out before the container is
// freed.
Pixels Decode(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadEmbeddedFile(path, bytes)) << path;
    bx::DefaultAllocator allocator;
    bimg::ImageContainer* image = bimg::imageParse(
        &allocator, bytes.data(), static_cast<uint32_t>(bytes.size()), bimg::TextureFormat::RGBA8);
    Pixels pixels;
    if (image == nullptr)
    {
        ADD_FAILURE() << "cannot decode " << path;
        return pixels;
    }
    pixels.width = image->m_width;
    pixels.height = image->m_height;
    const auto* data = static_cast<const uint8_t*>(image->m_data);
    pixels.rgba.assign(data, data + image->m_size);
    bimg::imageFree(image);
    return pixels;
}

} // namespace

// The embedded atlas holds 23 images, 7 of them turned, all pointing at one shared atlas image.
// The big button's frame has the same numbers as the plain constructor test.
TEST_F(Atlas, EmbeddedAtlasRegistersOneSpritePerImage)
{
    ASSERT_TRUE(sprites().LoadAtlas("sprite_atlas/atlas-0.json"));
    EXPECT_EQ(sprites().SpriteCount(), 23u);
    ASSERT_EQ(sprites().AtlasNames().size(), 1u);
    EXPECT_EQ(sprites().AtlasNames()[0].Decrypt(), "atlas-0.tga");

    const auto button = Find("assets/img/big_button-1.tga");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->image->IsValid());
    EXPECT_EQ(button->image->info.width, 1024);
    EXPECT_EQ(button->image->info.height, 2048);
    EXPECT_EQ(button->x, 653u);
    EXPECT_EQ(button->y, 4u);
    EXPECT_EQ(button->frameWidth, 339u);
    EXPECT_EQ(button->frameHeight, 125u);
    EXPECT_FALSE(button->rotated);

    int rotated = 0;
    // Walking the description's own frame list checks that every listed filename, not just a
    // sample, resolves to a registered sprite.
    const auto document =
        manager->Get<JsonResource>("sprite_atlas/atlas-0.json", LoadMode::Sync, {}, CallbackMode::OwnerThread)
            ->GetJson();
    for (const auto& frame : (*document)["frames"])
    {
        const auto sprite = Find(frame["filename"].get<std::string>());
        ASSERT_TRUE(sprite) << frame["filename"];
        EXPECT_EQ(sprite->image, button->image) << "every sprite shares the one atlas image";
        rotated += sprite->rotated ? 1 : 0;
    }
    EXPECT_EQ(rotated, 7);
}

// Each frame's source image is also embedded under its filename. Five pixel centres per sprite go
// through the sprite's matrix and are floored to atlas pixels. Equal colours there show the
// offsets, the scales and the turned mapping agree with what the packer wrote.
TEST_F(Atlas, EmbeddedAtlasPixelsMatchTheSourceImagesThroughTheMatrix)
{
    ASSERT_TRUE(sprites().LoadAtlas("sprite_atlas/atlas-0.json"));
    const Pixels atlas = Decode("sprite_atlas/atlas-0.tga");
    ASSERT_EQ(atlas.width, 1024u);
    ASSERT_EQ(atlas.height, 2048u);
    const auto document =
        manager->Get<JsonResource>("sprite_atlas/atlas-0.json", LoadMode::Sync, {}, CallbackMode::OwnerThread)
            ->GetJson();
    for (const auto& frame : (*document)["frames"])
    {
        const std::string name = frame["filename"].get<std::string>();
        SCOPED_TRACE(name);
        const auto sprite = Find(name);
        ASSERT_TRUE(sprite);
        const Pixels source = Decode(name);
        ASSERT_EQ(source.width, sprite->frameWidth);
        ASSERT_EQ(source.height, sprite->frameHeight);
        // The centres of the four corner pixels and of the middle pixel.
        const uint32_t w = source.width, h = source.height;
        // For a frame one pixel wide or high, some of these points coincide, which is harmless.
        const uint32_t points[5][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}};
        for (const auto& point : points)
        {
            const UV uv{(static_cast<float>(point[0]) + 0.5f) / static_cast<float>(w),
                        (static_cast<float>(point[1]) + 0.5f) / static_cast<float>(h)};
            const UV at = Apply(sprite->uvMatrix, uv);
            const auto ax = static_cast<uint32_t>(std::floor(at.u * static_cast<float>(atlas.width)));
            const auto ay = static_cast<uint32_t>(std::floor(at.v * static_cast<float>(atlas.height)));
            EXPECT_EQ(atlas.At(ax, ay), source.At(point[0], point[1]))
                << "source pixel (" << point[0] << ", " << point[1] << ") at atlas (" << ax << ", " << ay
                << ")";
        }
    }
}
