// Image saving: file format choice, PNG content, colour-key round trips and failed saves,
// with the screen read back from a real GL context.
#include <sys/stat.h>

#include "draw_fixture.h"
#include "gfx2d/image_c.h"
#include "gfx2d/image_saving.h"
#include "gfx2d/images.h"
#include "support/faults.h"

namespace kestrel {
namespace {

using test::Packed;

// Decodes with kNoColourKey, so pixels come back as the file holds them: a BMP's key pixel reads
// back opaque, and only a PNG's own alpha can make a pixel transparent.
bool DecodeFile(const std::string& path, ImageBuffer& image) {
    return ReadImageFile(path.c_str(), kNoColourKey, image);
}

// Packs the pixel at (x, y) as 0xRRGGBBAA from the row's four bytes, red first. For example,
// opaque red reads as 0xFF0000FF.
uint32_t At(const ImageBuffer& image, int x, int y) {
    const uint8_t* p = image.Row(y) + x * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class Saving : public test::DrawWindow {
protected:
    // Fills the whole 64 x 48 screen and marks both corners, so a flipped or shifted save shows
    // up. The key rectangle takes the raw key value rather than a Packed colour, unlike every
    // other rectangle here.
    void DrawPattern() {
        DrawRect(0, 0, 64, 48, Packed(0x204060));
        DrawRect(0, 0, 2, 2, Packed(0xFF0000));     // top-left
        DrawRect(62, 46, 2, 2, Packed(0x00FF00));   // bottom-right
        DrawRect(10, 10, 4, 4, 0x8000FF);           // the key
        DrawRect(20, 10, 4, 4, Packed(0x000080));   // navy: green and blue of the key, red not
    }
    // Reads one pixel from each rectangle. Only the key pixel differs between the formats, so the
    // caller passes what it expects there.
    void ExpectPattern(const ImageBuffer& image, uint32_t keyPixel) {
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        EXPECT_EQ(At(image, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(At(image, 63, 47), 0x00FF00FFu);
        EXPECT_EQ(At(image, 30, 30), 0x204060FFu);
        EXPECT_EQ(At(image, 11, 11), keyPixel);
        EXPECT_EQ(At(image, 21, 11), 0x000080FFu);
    }
};

TEST_F(Saving, ScreenAsBmpAndPngKeepsPixelsAndMarksTheKey) {
    DrawPattern();
    std::string bmp = dir.File("shot.bmp"), png = dir.File("shot.PNG");
    ASSERT_EQ(SaveScreen(ValueString(bmp.c_str())), 1);
    ASSERT_EQ(SaveScreen(ValueString(png.c_str())), 1);
    std::string bmpBytes = test::ReadFile(bmp);
    // The 54-byte header is followed by 48 rows of 64 × 3 = 192 bytes. 192 is a multiple of 4, so
    // no row needs padding: 54 + 9216 bytes.
    EXPECT_EQ(bmpBytes.size(), 54u + 192u * 48u);
    // The name ends in upper-case .PNG and still yields a PNG file, whose signature spells "PNG"
    // in bytes 1 to 3.
    EXPECT_EQ(test::ReadFile(png).substr(1, 3), "PNG");
    ImageBuffer image;
    ASSERT_TRUE(DecodeFile(bmp, image));
    ExpectPattern(image, 0xFF0080FFu);  // written as the default key
    ASSERT_TRUE(DecodeFile(png, image));
    ExpectPattern(image, 0x0000FF00u);  // transparent
}

TEST_F(Saving, SavedKeyLoadsBackTransparent) {
    DrawPattern();
    for (const char* name : {"key.bmp", "key.png"}) {
        std::string path = dir.File(name);
        ASSERT_EQ(SaveScreen(ValueString(path.c_str())), 1);
        // The white fill under the sprite shows through only where the key was saved. Navy, which
        // shares green and blue with the key, must stay.
        ASSERT_EQ(LoadSprite(ValueString(path.c_str()), 4), 1) << name;
        Fill(0xFFFFFF);
        DrawSprite(4, 0, 0);
        EXPECT_EQ(Rgb(11, 11), 0xFFFFFFu) << name;
        EXPECT_EQ(Rgb(21, 11), 0x000080u) << name;
        EXPECT_EQ(Rgb(30, 30), 0x204060u) << name;
    }
}

TEST_F(Saving, GrabbedKeyPixelsAreTransparentBlackAndStayTransparentThroughSaving) {
    Fill(0x204060);
    DrawRect(4, 4, 8, 8, kDefaultSpriteKey);
    GrabSprite(6, 0, 0, 16, 16);
    std::vector<uint8_t> texels(32 * 32 * 4);
    glBindTexture(GL_TEXTURE_2D, Sprites().slots[6].texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Texture row 0 is the picture's bottom row: picture (6, 6) is texture row 9.
    const uint8_t* key = &texels[(9 * 32 + 6) * 4];
    // All four bytes of the key texel are zero: red, green, blue and alpha.
    EXPECT_EQ(key[0] | key[1] | key[2] | key[3], 0) << "no key colour to blend into edges";
    for (const char* name : {"grabbed.bmp", "grabbed.png"}) {
        std::string path = dir.File(name);
        ASSERT_EQ(SaveSprite(ValueString(path.c_str()), 6), 1);
        ASSERT_EQ(LoadSprite(ValueString(path.c_str()), 7), 1) << name;
        Fill(0xFFFFFF);
        DrawSprite(7, 0, 0);
        EXPECT_EQ(Rgb(6, 6), 0xFFFFFFu) << name;
        EXPECT_EQ(Rgb(1, 1), 0x204060u) << name;
    }
}

TEST_F(Saving, SpriteIsSavedAtItsPictureSize) {
    std::vector<uint32_t> rgba(200);
    // Pixel i has red i, green 0, blue 255 − i and full alpha. Index 0 is (0, 0), giving
    // 0x0000FFFF. Index 199 is (19, 9), giving red 0xC7 and blue 0x38.
    for (int i = 0; i < 200; ++i) rgba[size_t(i)] = uint32_t(i) << 24 | uint32_t(255 - i) << 8 | 0xFF;
    MakeSprite(5, 20, 10, rgba);
    // The texture is padded to 32 columns, yet the file must hold only the 20 x 10 picture.
    ASSERT_EQ(Sprites().slots[5].textureWidth, 32);
    BindSlot(5);
    std::string path = dir.File("sprite.png");
    ASSERT_EQ(SaveSprite(ValueString(path.c_str()), 5), 1);
    // Saving a sprite leaves the bound slot as it was.
    EXPECT_EQ(Render2D().currentSlot, 5);
    ImageBuffer image;
    ASSERT_TRUE(DecodeFile(path, image));
    ASSERT_EQ(image.width, 20);
    ASSERT_EQ(image.height, 10);
    EXPECT_EQ(At(image, 0, 0), 0x0000FFFFu);
    EXPECT_EQ(At(image, 19, 9), 0xC70038FFu);
    // An empty slot and a negative slot both answer 0, and neither creates a file.
    EXPECT_EQ(SaveSprite(ValueString(dir.File("empty.bmp").c_str()), 6), 0);
    EXPECT_EQ(SaveSprite(ValueString(dir.File("bad.bmp").c_str()), -3), 0);
    EXPECT_FALSE(test::FileExists(dir.File("empty.bmp")));
}

TEST_F(Saving, WithoutAKeyNoColourIsReplaced) {
    // Turns the key off. With a key, key pixels are rewritten on saving; with -1, white must come
    // back white.
    SetTransparentColour(-1);
    DrawRect(0, 0, 64, 48, Packed(0xFFFFFF));
    std::string path = dir.File("white.bmp");
    ASSERT_EQ(SaveScreen(ValueString(path.c_str())), 1);
    ImageBuffer image;
    ASSERT_TRUE(DecodeFile(path, image));
    EXPECT_EQ(At(image, 5, 5), 0xFFFFFFFFu);
}

TEST_F(Saving, FailedSaveLeavesNoFileAndKeepsTheOldOne) {
    EXPECT_EQ(SaveScreen(ValueString(dir.File("missing/shot.bmp").c_str())), 0);
    EXPECT_FALSE(test::FileExists(dir.File("missing/shot.bmp")));
    // An empty name fails like a missing folder.
    EXPECT_EQ(SaveScreen(ValueString("")), 0);
    // A folder in the way of the name: the save fails and the folder is untouched.
    std::string folder = dir.File("taken.png");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    test::WriteFile(folder + "/inside", "x");
    EXPECT_EQ(SaveScreen(ValueString(folder.c_str())), 0);
    EXPECT_EQ(test::ReadFile(folder + "/inside"), "x");
    std::string good = dir.File("good.bmp");
    test::WriteFile(good, "old");
    // A save over an existing file replaces it: "old" becomes a BMP starting with "BM".
    ASSERT_EQ(SaveScreen(ValueString(good.c_str())), 1);
    EXPECT_EQ(test::ReadFile(good).substr(0, 2), "BM");
}

// A full disk, a read-only folder and a folder the game may not write: every save answers 0,
// the old file stays whole, no temporary file is left, and the error log says which file and why.
TEST_F(Saving, SavesMeetingRealFaultsKeepTheOldFileAndSayWhy) {
    constexpr size_t kTmpfsBytes = 256 * 1024;
    SolidSprite(1, 8, 8, 0x336699FF);
    // Captureless lambdas convert to the plain function pointers of this table, one row per file
    // and format.
    const struct {
        const char* file;
        double (*save)(const std::string& path);
    } saves[] = {
        {"shot.bmp", [](const std::string& path) { return SaveScreen(ValueString(path.c_str())); }},
        {"shot.png", [](const std::string& path) { return SaveScreen(ValueString(path.c_str())); }},
        {"sprite.bmp", [](const std::string& path) { return SaveSprite(ValueString(path.c_str()), 1); }},
        {"sprite.png", [](const std::string& path) { return SaveSprite(ValueString(path.c_str()), 1); }},
    };
    std::string log = dir.File("ErrorLog.txt");
    for (const test::TmpfsFault& fault : test::kTmpfsFaults)
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(save.file) + ", " + fault.reason);
            // Each fault and save gets a freshly mounted small disk, so one case's full or
            // read-only state never reaches the next.
            test::SmallTmpfs disk(dir.File("disk"), kTmpfsBytes);
            if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
            std::string target = dir.File("disk/") + save.file;
            test::WriteFile(target, "old");
            ASSERT_TRUE(fault.apply(disk));
            // Kept for the rest of the iteration, so the save runs without the permission override
            // while the fault is in place.
            test::WithoutPermissionOverride owner(fault.withoutPermissionOverride);
            if (!owner.Failure().empty()) GTEST_SKIP() << owner.Failure();
            // The log is removed first, so the count of exactly one line below belongs to this
            // save alone.
            std::remove(log.c_str());
            EXPECT_EQ(save.save(target), 0);
            EXPECT_EQ(test::ReadFile(target), "old");
            EXPECT_EQ(test::Leftovers(dir.File("disk")), std::vector<std::string>());
            EXPECT_EQ(test::CountIn(log, "Cannot save " + target + ": " + fault.reason + "\r\n"), 1)
                << test::ReadFile(log);
        }
}

}  // namespace
}  // namespace kestrel
