// rml2png as a user runs it: a document on disk rendered to a PNG, read back pixel by pixel.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Components are ints, so gtest prints numbers and not characters. The defaulted == lets EXPECT_EQ
// compare whole pixels.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "rgba(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class Rml2PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array.
        char name[] = "/tmp/rml2png-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool in the test's folder; returns its exit status.
    int Run(const std::string& arguments) {
        // Changing into the test folder makes the relative file names resolve there. stderr.txt is
        // written inside it too and removed with it in TearDown.
        const std::string command = "cd '" + dir.string() + "' && '" RML2PNG_PATH "' " + arguments + " 2>stderr.txt";
        // std::system returns a wait status here, and WEXITSTATUS extracts the tool's exit code
        // from it.
        return WEXITSTATUS(std::system(command.c_str()));
    }

    fs::path dir;
};

TEST_F(Rml2PngTest, RendersADocumentToAPng) {
    std::ofstream(dir / "doc.rml") << R"(<rml><head><style>
body { display: block; width: 100px; height: 60px; background: #0000ff; font-family: Lato; font-size: 20px; }
#box { display: block; position: absolute; left: 10px; top: 10px; width: 40px; height: 20px; background: #ff0000; }
#text { display: block; position: absolute; left: 60px; top: 30px; color: #ffffff; }
</style></head><body><div id="box"/><div id="text">W</div></body></rml>)";
    ASSERT_EQ(Run("--size 120x80 --font /usr/share/fonts/truetype/lato/Lato-Regular.ttf doc.rml out.png"), 0);

    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb_image return RGBA, whatever the file stores.
    unsigned char* data = stbi_load((dir / "out.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr) << "no PNG written";
    ASSERT_EQ(w, 120);
    ASSERT_EQ(h, 80);
    auto at = [&](int x, int y) {
        // Rows are stored one after another, 4 bytes per pixel.
        const unsigned char* p = data + (y * w + x) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(5, 5), (Pixel{0, 0, 255, 255})) << "body background";
    EXPECT_EQ(at(10, 10), (Pixel{255, 0, 0, 255})) << "box, first pixel";
    // The box spans x 10..50 and y 10..30, so (49,29) is its last pixel and (50,29) lies just
    // right of it.
    EXPECT_EQ(at(49, 29), (Pixel{255, 0, 0, 255})) << "box, last pixel";
    EXPECT_EQ(at(50, 29), (Pixel{0, 0, 255, 255})) << "right of the box";
    // The body is 100×60 inside the 120×80 image, so (110,70) is not drawn.
    EXPECT_EQ(at(110, 70), (Pixel{0, 0, 0, 0})) << "outside the body";
    // The glyph leaves light pixels somewhere in its line.
    int light = 0;
    // Scans a 30×24 area from the text's top-left corner. White glyph pixels raise red over the
    // blue background, while blue stays at 255.
    for (int y = 30; y < 54; ++y)
        for (int x = 60; x < 90; ++x) light += at(x, y).r > 128 && at(x, y).b == 255;
    EXPECT_GT(light, 10) << "no text drawn";
    stbi_image_free(data);
}

TEST_F(Rml2PngTest, FailsOnAMissingDocument) {
    EXPECT_NE(Run("missing.rml out.png"), 0);
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    // Per this test, a missing output argument gives exit status 2.
    EXPECT_EQ(Run("only-one-argument.rml"), 2);
}

}  // namespace
