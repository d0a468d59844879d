// A renderer window for the drawing tests, with pixel read-back and sprites made from
// colour lists.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/lifecycle_c.h"
#include "core/runtime_c.h"
#include "gfx2d/drawing.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/framebuffers_c.h"
#include "gfx2d/images.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"
#include "platform/window.h"
#include "support/process.h"

namespace kestrel::test {

class DrawWindow : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    virtual bool WantAlphaBits() const { return false; }
    virtual int WindowWidth() const { return kWidth; }
    virtual int WindowHeight() const { return kHeight; }

    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        // Other test programs open windows meanwhile and take the focus: a frame must not
        // stand still for that.
        Core().autoPause = 0;
        Core().paused = 0;
        renderer = NewRenderer();
        renderer->alphaBits = WantAlphaBits();
        Renderer = renderer;
        ASSERT_TRUE(renderer->CreateGLWindow(WindowWidth(), WindowHeight(), 0, 60, 0))
            << platform::WindowError();
        // The log starts with what the test itself writes (a process's first window reports
        // the software renderer).
        std::remove(dir.File("ErrorLog.txt").c_str());
        SetAlphaMode(0);
        ResetRenderState(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        if (renderer) {
            UseScreen(-1);
            delete renderer;
        }
        Renderer = nullptr;
        Core().autoPause = 1;
        SetFramebuffersDisabled(false);
        Sprites().spriteColourKey = kDefaultSpriteKey;
        Sprites().fontColourKey = 0;
    }

    // Window pixel (top-left based) as 0xRRGGBBAA.
    uint32_t Pixel(int x, int y) const {
        uint8_t p[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, WindowHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    // Colour part only, as 0xRRGGBB.
    uint32_t Rgb(int x, int y) const { return Pixel(x, y) >> 8; }

    // A sprite from 0xRRGGBBAA colours listed top row first.
    void MakeSprite(int slot, int w, int h, const std::vector<uint32_t>& rgba) {
        ImageBuffer image;
        ASSERT_TRUE(image.Resize(w, h));
        for (int i = 0; i < w * h; ++i)
            for (int c = 0; c < 4; ++c) image.pixels[size_t(i) * 4 + c] = uint8_t(rgba[size_t(i)] >> (24 - 8 * c));
        ClearSlot(slot);
        SpriteSlot& s = Sprites().slots[slot];
        UploadedSize size;
        ASSERT_TRUE(UploadImage(image, 0, 0, 0, 0, &s.texture, nullptr, false, false, &size));
        s.textureWidth = int16_t(size.textureWidth);
        s.textureHeight = int16_t(size.textureHeight);
        s.width = int16_t(w);
        s.height = int16_t(h);
    }
    void SolidSprite(int slot, int w, int h, uint32_t rgba) {
        MakeSprite(slot, w, h, std::vector<uint32_t>(size_t(w) * h, rgba));
    }
    // Fills the window with one colour (0xRRGGBB).
    void Fill(uint32_t rgb) {
        glClearColor(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
    }

    TempTmpdir dir;
    OpenGLDurudozi* renderer = nullptr;
};

// Packed game colour (red + green * 256 + blue * 65536) from 0xRRGGBB.
inline double Packed(uint32_t rgb) {
    return double(((rgb >> 16) & 255) | (rgb & 0xFF00) | ((rgb & 255) << 16));
}

}  // namespace kestrel::test
