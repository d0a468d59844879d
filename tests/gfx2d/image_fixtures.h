// Picture fixtures for the gfx2d tests: those of the codecs tests, a GL window, and texture
// read-back.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/picture_fixtures.h"
#include "gfx2d/image_c.h"
#include "platform/window.h"

namespace kestrel::test {

// One GL window for every test of a suite that reads textures back.
class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!platform::WindowIsOpen()) {
            platform::WindowRequest request;
            request.width = 64;
            request.height = 64;
            request.title = "gfx2d tests";
            platform::WindowOpen(request);
        }
    }
    void SetUp() override { ASSERT_TRUE(platform::WindowIsOpen()) << platform::WindowError(); }
};

// Level `level` of a texture as RGBA rows, texture row 0 first.
inline std::vector<uint8_t> TextureTexels(GLuint texture, int level, int* width, int* height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
    std::vector<uint8_t> texels(size_t(*width) * size_t(*height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

}  // namespace kestrel::test
