/*
 * Checks the PNG reader against the PngSuite images in the shared folder. Each primary image is
 * compared byte for byte with libpng's untransformed decoding of its primary_check copy. Other
 * cases cover 16-bit samples reduced to their high byte and a colour key that applies only to
 * three-channel results. Corrupt, truncated and oversized or empty files must all be refused
 * without any output. Every file is read whole and handed to DecodePng together with its path.
 */
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "picture_fixtures.h"
#include "support/process.h"

namespace kestrel {
namespace {

// Ends in a slash, and callers append a folder name to it.
const std::string kSuite = std::string(KESTREL_SHARED_DIR) + "/pngsuite/";

std::vector<std::string> SuiteFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite + folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator yields entries in no set order, so sorting keeps the order of failures
    // the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

bool DecodeFile(const std::string& path, int32_t key, ImageBuffer& image) {
    std::string bytes = test::ReadFile(path);
    return DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), key,
                     path.c_str(), image);
}

TEST(PngReader, SuiteImagesMatchTheReferenceDecoding) {
    for (const std::string& name : SuiteFiles("primary")) {
        ImageBuffer image;
        testing::internal::CaptureStdout();
        // stdout is captured around the decode so that any message printed on success fails the
        // test.
        bool decoded = DecodeFile(kSuite + "primary/" + name, -1, image);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "") << name;
        ASSERT_TRUE(decoded) << name;
        test::Rgba reference;
        ASSERT_TRUE(test::ReadReference(kSuite + "primary_check/" + name, reference)) << name;
        ASSERT_EQ(uint32_t(image.width), reference.width) << name;
        ASSERT_EQ(uint32_t(image.height), reference.height) << name;
        // The references are plain 8-bit RGBA, so width x height x 4 bytes are compared.
        EXPECT_EQ(0, std::memcmp(image.pixels.get(), reference.pixels.data(), reference.pixels.size()))
            << name;
    }
}

// Writes a single-row 16-bit RGB PNG with width samples/3, storing each sample high byte first as
// PNG requires.
void WriteRgb16(const std::string& path, const std::vector<uint16_t>& samples) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(samples.size() / 3), 1, 16, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row;
    for (uint16_t sample : samples) row.insert(row.end(), {uint8_t(sample >> 8), uint8_t(sample)});
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(PngReader, SixteenBitSamplesKeepTheirHighByte) {
    for (const std::string& name : SuiteFiles("16bit")) {
        ImageBuffer image;
        ASSERT_TRUE(DecodeFile(kSuite + "16bit/" + name, -1, image)) << name;
        EXPECT_EQ(image.width, 32) << name;
    }
    // Two RGB pixels whose samples differ from their high byte in the low byte only.
    test::TempDir dir;
    std::string path = dir.File("deep.png");
    // The high bytes 12, 34, 56 and FF, 00, 7F are what is expected. Scaling would give something
    // else, because 0x12FF / 257 rounds to 0x13, not 0x12.
    WriteRgb16(path, {0x12FF, 0x3400, 0x5680, 0xFFFF, 0x0001, 0x7F7F});
    ImageBuffer image;
    ASSERT_TRUE(DecodeFile(path, -1, image));
    EXPECT_EQ(test::PixelAt(image, 0, 0), 0x123456FFu);
    EXPECT_EQ(test::PixelAt(image, 1, 0), 0xFF007FFFu);
}

TEST(PngReader, ColourKeyTouchesThreeChannelImagesOnly) {
    struct Case {
        const char* file;
        bool keyed;
    } cases[] = {
        {"basn2c08.png", true},   // RGB
        {"basn3p08.png", true},   // palette, expanded to RGB
        {"basn6a08.png", false},  // RGBA keeps its own alpha
        {"tbbn3p08.png", false},  // palette with transparency: RGBA
        {"basn0g08.png", false},  // grey
        {"basn4a08.png", false},  // grey with alpha
    };
    for (const Case& c : cases) {
        ImageBuffer plain, keyed;
        std::string path = kSuite + "primary/" + c.file;
        ASSERT_TRUE(DecodeFile(path, -1, plain)) << c.file;
        const uint8_t* p = plain.Row(0);
        // Red goes into the low byte, the same packing the key uses in the BMP tests.
        int32_t key = p[0] | p[1] << 8 | p[2] << 16;  // the colour of the top-left pixel
        ASSERT_TRUE(DecodeFile(path, key, keyed)) << c.file;
        int changed = 0;
        for (int32_t y = 0; y < plain.height; ++y)
            for (int32_t x = 0; x < plain.width; ++x) {
                const uint8_t* a = plain.Row(y) + x * 4;
                const uint8_t* b = keyed.Row(y) + x * 4;
                // Only changed pixels are checked; each must have had exactly the key colour and
                // must have become all zero.
                if (std::memcmp(a, b, 4) == 0) continue;
                ++changed;
                EXPECT_EQ((a[0] | a[1] << 8 | a[2] << 16), key) << c.file;
                EXPECT_EQ(test::PixelAt(keyed, x, y), 0u) << c.file;
            }
        // The top-left pixel itself carries the key, so a keyed image must change at least one
        // pixel and the others must change none.
        EXPECT_EQ(changed > 0, c.keyed) << c.file;
    }
}

TEST(PngReader, CorruptFilesAreRefusedSilently) {
    for (const std::string& name : SuiteFiles("corrupt")) {
        ImageBuffer image;
        // The 2 x 2 buffer from before must be freed when the file is refused, and nothing may be
        // printed to stdout or stderr.
        ASSERT_TRUE(image.Resize(2, 2));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeFile(kSuite + "corrupt/" + name, -1, image)) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        EXPECT_EQ(image.capacity, 0u) << name;
    }
}

TEST(PngReader, EveryTruncationIsRefused) {
    std::string whole = test::ReadFile(kSuite + "primary/basi2c08.png");
    // Sizes 0, 7, 14 and so on while size + 12 < total. Every cut therefore removes at least 13
    // bytes: the whole IEND chunk and more.
    for (size_t size = 0; size + 12 < whole.size(); size += 7) {  // the last 12 bytes are IEND
        ImageBuffer image;
        EXPECT_FALSE(DecodePng(reinterpret_cast<const uint8_t*>(whole.data()), size, -1, "", image))
            << size;
    }
}

// The suite's 32 x 32 grey image with other sides in its header (and a fixed CRC).
std::string WithSides(uint32_t width, uint32_t height) {
    std::string bytes = test::ReadFile(kSuite + "primary/basn0g08.png");
    for (int i = 0; i < 4; ++i) {
        // The 8-byte signature, the 4-byte length and the type "IHDR" put the width at offset 16
        // and the height at offset 20, both big-endian.
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    // The CRC covers the 4 type bytes and the 13 IHDR data bytes, which is 17 bytes from offset
    // 12, and it is stored at 29 = 12 + 17.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

TEST(PngReader, HugeOrEmptyHeadersAreRefusedBeforeDecoding) {
    // 16384 x 16384 is 268,435,456 pixels and 4096 x 4096 is 16,777,216. 0x80000000 is above PNG's
    // 2^31 - 1 limit on a side, and a zero width is empty.
    for (auto sides : {std::pair<uint32_t, uint32_t>{16384, 16384}, {16385, 1}, {1, 0x7FFFFFFF},
                       {0x80000000u, 1}, {0, 32}, {4096, 4096}}) {
        std::string bytes = WithSides(sides.first, sides.second);
        ImageBuffer image;
        EXPECT_FALSE(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), -1, "",
                               image))
            << sides.first << " x " << sides.second;
    }
}

}  // namespace
}  // namespace kestrel
