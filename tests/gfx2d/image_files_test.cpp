// Picture files the readers refuse leave one log line naming the file and why.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx2d/image_c.h"
#include "support/faults.h"
#include "support/process.h"

namespace kestrel {
namespace {

std::string Le32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string Be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string BmpHeader(int32_t width, int32_t height) {
    std::string bytes = "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(40) + Le32(width) + Le32(height);
    bytes += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
    return bytes;
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// RGBA of one colour, row by row: a large picture in a small file.
void WriteOneColourPng(const std::string& path, int width, int height, int bitDepth) {
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * 4 * size_t(bitDepth) / 8, 0x5A);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(ImageFiles, RefusedPicturesLogTheFileAndWhy) {
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.bmp", "hello, not a picture", "not a BMP or PNG picture"},
        {"empty.png", "", "not a BMP or PNG picture"},
        {"huge.bmp", BmpHeader(20000, 20000), "too large"},
        {"huge-top-down.bmp", BmpHeader(20000, -20000), "too large"},
        {"cut.bmp", BmpHeader(4, 4), "damaged or unsupported BMP"},
        {"jpeg-inside.bmp", BmpHeader(1, 1).replace(30, 4, Le32(4)) + std::string("\xFF\xD8\xFF\xE0", 4),
         "damaged or unsupported BMP"},
        {"huge.png", kPngSignature + Be32(13) + "IHDR" + Be32(100000) + Be32(100000) + std::string(9, '\0'),
         "too large"},
        {"cut.png", kPngSignature + "\0\0", "damaged or unsupported PNG"},
    };
    for (const auto& c : cases) {
        test::TempTmpdir dir;
        std::string path = dir.File(c.name);
        test::WriteFile(path, c.bytes);
        ImageBuffer image;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(ReadImageFile(path.c_str(), kNoColourKey, image)) << c.name;
        testing::internal::GetCapturedStdout();
        std::string expected = "Picture refused: " + path + ": " + c.reason + "\r\n";
        EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")), expected) << c.name;
    }
}

TEST(ImageFiles, AMissingFileAndAGoodPictureLogAsExpected) {
    test::TempTmpdir dir;
    ImageBuffer image;
    std::string missing = dir.File("missing.bmp");
    EXPECT_FALSE(ReadImageFile(missing.c_str(), kNoColourKey, image));
    EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")),
              "Picture refused: " + missing + ": unreadable, or larger than 128 MB\r\n");

    test::TempTmpdir quiet;
    std::string good = quiet.File("good.bmp");
    std::string bytes = BmpHeader(1, 1) + std::string("\x10\x20\x30\x00", 4);
    test::WriteFile(good, bytes);
    EXPECT_TRUE(ReadImageFile(good.c_str(), kNoColourKey, image));
    EXPECT_EQ(test::ReadFile(quiet.File("ErrorLog.txt")), "") << "a picture that loads logs nothing";
}

// Memory that runs out while a large picture is read ends the program with runtime error 7 and
// its log line, whichever allocation fails: the file's bytes, the pixels, or libpng's own rows
// (16-bit rows 16384 wide: 128 KiB each, asked for before the pixels).
TEST(ImageFiles, RunningOutOfMemoryWhileReadingIsRuntimeError7) {
    if (test::SanitizerReservesAddressSpace()) GTEST_SKIP() << "the sanitizer's shadow memory outgrows any memory limit";
    constexpr int kSide = 4096;                            // the largest square picture allowed
    constexpr size_t kFileBytes = size_t(kSide) * kSide * 3;  // 48 MiB of file, 64 MiB of pixels
    constexpr int kWideSide = 16384, kWideRows = 256;  // a file of 32 KiB
    const struct {
        const char* failing;
        const char* file;
        size_t extraBytes;  // address space allowed above what the child has
    } cases[] = {
        {"the file's bytes", "large.bmp", 16u << 20},
        {"the pixels", "large.bmp", 80u << 20},
        {"the pixels of a PNG", "large.png", 16u << 20},
        {"libpng's rows", "wide.png", 64u << 10},
    };
    test::TempTmpdir dir;
    test::WriteFile(dir.File("large.bmp"), BmpHeader(kSide, kSide));
    std::filesystem::resize_file(dir.File("large.bmp"), 54 + kFileBytes);  // sparse: black rows, no disk taken
    // Written by a child, so that libpng's freed blocks stay out of the heap the readers inherit.
    ASSERT_EQ(test::RunInChild([&] {
                  WriteOneColourPng(dir.File("large.png"), kSide, kSide, 8);
                  WriteOneColourPng(dir.File("wide.png"), kWideSide, kWideRows, 16);
              }),
              0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        std::string path = dir.File(c.file);
        std::remove(dir.File("ErrorLog.txt").c_str());
        int status = test::RunInChild([&] {
            if (!test::LimitAddressSpace(c.extraBytes)) std::_Exit(100);
            ImageBuffer image;
            ReadImageFile(path.c_str(), kNoColourKey, image);
            std::_Exit(101);
        });
        EXPECT_EQ(status, 7);
        EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")).rfind("Runtime error 7 ", 0), 0u)
            << test::ReadFile(dir.File("ErrorLog.txt"));
    }
    // Without the limit both pictures load: the memory was all they lacked.
    for (const char* file : {"large.png", "wide.png"}) {
        ImageBuffer image;
        EXPECT_TRUE(ReadImageFile(dir.File(file).c_str(), kNoColourKey, image)) << file;
    }
}

}  // namespace
}  // namespace kestrel
