// Texture upload: a picture rectangle padded into a power-of-two texture, flipped upside
// down, with colour bled into transparent texels (so linear filtering does not pull in black
// fringes), optionally turned into a normal map, and uploaded with or without mipmaps. Memory
// that cannot be had for it, ours or GL's, is runtime error 7.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/errors.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/sprite_table_c.h"
#include "platform/window.h"

namespace kestrel {

// Builds GL textures from a picture rectangle in stages on one zeroed RGBA buffer. CopyUpsideDown
// clips the rectangle into the buffer bottom row first. BleedColours then fills the colour of
// transparent texels, except for fonts, and MakeNormalMap optionally turns the blue channel into
// normals. The buffer is uploaded as level 0, and then optionally halved in place into a mipmap
// chain. GL errors are cleared before the uploads and drained afterwards, and any error deletes
// the textures that were made.
int MaxSlotTextureSide() {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return std::min<int>(maxSize, kMaxImageSide);
}

// Starts at 2 and doubles until size is reached, for example 100 gives 128 and 0 or 1 gives 2. The
// cap of 2^30 keeps the doubling from overflowing an int.
int TextureSide(int size) {
    int side = 2;
    while (side < size && side < (1 << 30)) side *= 2;
    return side;
}

void CopyUpsideDown(const ImageBuffer& image, int left, int top, int width, int height,
                    uint8_t* texels, int textureWidth) {
    // Columns are clipped to the picture, and texels left of column 0 stay as the caller zeroed
    // them. With left -2, picture column 0 lands at texel x 2.
    int64_t firstColumn = std::max(left, 0);
    int64_t endColumn = std::min<int64_t>(int64_t(left) + width, image.width);
    if (firstColumn >= endColumn) return;
    // Rectangle row k goes to texture row height-1-k. With height 3, row 0 lands at texture row 2.
    for (int k = 0; k < height; ++k) {
        int64_t source = int64_t(top) + k;
        if (source < 0 || source >= image.height) continue;
        uint8_t* out = texels + (size_t(height - 1 - k) * textureWidth + (firstColumn - left)) * 4;
        std::memcpy(out, image.Row(int32_t(source)) + size_t(firstColumn) * 4, size_t(endColumn - firstColumn) * 4);
    }
}

void BleedColours(uint8_t* texels, int textureWidth, int textureHeight) {
    // Only interior texels count as sources, so a texel on the texture border never passes its
    // colour on.
    auto opaqueInside = [&](int x, int y) {
        return x >= 1 && x <= textureWidth - 2 && y >= 1 && y <= textureHeight - 2 &&
               texels[(size_t(y) * textureWidth + x) * 4 + 3] != 0;
    };
    for (int y = 0; y < textureHeight; ++y) {
        for (int x = 0; x < textureWidth; ++x) {
            uint8_t* texel = texels + (size_t(y) * textureWidth + x) * 4;
            // Only RGB of fully transparent texels is written, and those never count as sources,
            // so the scan order does not change the result. A texel takes the mean of up to 8
            // opaque neighbours, or black when it has none.
            if (texel[3] != 0) continue;
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx || dy) && opaqueInside(x + dx, y + dy)) {
                        const uint8_t* near = texels + (size_t(y + dy) * textureWidth + x + dx) * 4;
                        for (int c = 0; c < 3; ++c) sum[c] += near[c];
                        ++n;
                    }
                }
            for (int c = 0; c < 3; ++c) texel[c] = n ? uint8_t(sum[c] / n) : 0;
        }
    }
}

void MakeNormalMap(uint8_t* texels, int textureWidth, int textureHeight) {
    size_t count = size_t(textureWidth) * textureHeight;
    // Blue heights are copied out first because the loop overwrites the texels in place. The
    // lookups wrap around the edges.
    std::vector<uint8_t> blue(count);
    for (size_t i = 0; i < count; ++i) blue[i] = texels[i * 4 + 2];
    auto h = [&](int x, int y) {
        x = (x + textureWidth) % textureWidth;
        y = (y + textureHeight) % textureHeight;
        return blue[size_t(y) * textureWidth + x] / 255.0f;
    };
    for (int y = 0; y < textureHeight; ++y) {
        for (int x = 0; x < textureWidth; ++x) {
            float dx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1)) -
                       (h(x - 1, y - 1) + 2 * h(x - 1, y) + h(x - 1, y + 1));
            float dy = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1)) -
                       (h(x - 1, y - 1) + 2 * h(x, y - 1) + h(x + 1, y - 1));
            // The normal (-dx, -dy, 1) is normalised and mapped from -1..1 to 0..255. A flat area
            // gives dx = dy = 0 and s = 1, so the texel becomes 127, 127, 255. Alpha is kept.
            float l = -dx, m = -dy;
            float s = 1.0f / std::sqrt(l * l + m * m + 1.0f);
            uint8_t* texel = texels + (size_t(y) * textureWidth + x) * 4;
            texel[0] = uint8_t((l * s + 1) * 0.5f * 255);
            texel[1] = uint8_t((m * s + 1) * 0.5f * 255);
            texel[2] = uint8_t((s + 1) * 0.5f * 255);
        }
    }
}

void HalveLevel(uint8_t* texels, int& width, int& height) {
    // Sides never drop below 1, and sources clamp to the last row or column, so 4x1 becomes 2x1
    // and averages each texel with itself vertically. The +2 rounds to nearest.
    int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    for (int y = 0; y < h; ++y) {
        int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < w; ++x) {
            int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const uint8_t* a = texels + (size_t(y0) * width + x0) * 4;
            const uint8_t* b = texels + (size_t(y0) * width + x1) * 4;
            const uint8_t* c = texels + (size_t(y1) * width + x0) * 4;
            const uint8_t* d = texels + (size_t(y1) * width + x1) * 4;
            // Each output index is no larger than the first source index it reads, so the in-place
            // writes do not clobber texels that are still to be read.
            uint8_t* out = texels + (size_t(y) * w + x) * 4;
            for (int i = 0; i < 4; ++i) out[i] = uint8_t((a[i] + b[i] + c[i] + d[i] + 2) / 4);
        }
    }
    width = w;
    height = h;
}

uint32_t NewTexture(uint32_t* name, int wrap, int minFilter, int magFilter) {
    if (*name) glDeleteTextures(1, name);
    GLuint created = 0;
    glGenTextures(1, &created);
    *name = created;
    glBindTexture(GL_TEXTURE_2D, created);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    return created;
}

// Loops because GL can hold several error flags at once.
void ClearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

namespace {

void UploadLevel(int level, int width, int height, const uint8_t* texels) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

void UploadMipmapChain(uint32_t* name, uint8_t* texels, int width, int height) {
    NewTexture(name, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    UploadLevel(0, width, height, texels);
    // Halves the caller's buffer in place, so level 0 must already be uploaded when this runs. An
    // 8x2 level yields 4x1, 2x1 and 1x1.
    for (int level = 1; width > 1 || height > 1; ++level) {
        HalveLevel(texels, width, height);
        UploadLevel(level, width, height, texels);
    }
}

// Reads every error the uploads since the last clearing left (one glGetError when there is
// none); false when there was any.
bool UploadsWentThrough() {
    bool clean = true;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        if (error == GL_OUT_OF_MEMORY) RuntimeError(kErrorNoStorage);
        clean = false;
    }
    return clean;
}

void DeleteTexture(uint32_t* name) {
    if (*name) glDeleteTextures(1, name);
    *name = 0;
}

}  // namespace

bool UploadImage(const ImageBuffer& image, int left, int top, int width, int height,
                 uint32_t* texture, uint32_t* mipmapTexture, bool normalMap, bool isFont,
                 UploadedSize* uploaded) {
    if (!texture || !platform::WindowIsOpen() || !image.pixels) return false;
    TexturesChanging();
    int maxSize = MaxSlotTextureSide();
    // A side of 0 runs to the picture's edge, for example width 100 with left 30 gives 70. It is
    // computed in 64 bits and then capped at maxSize, which keeps the top-left corner.
    int64_t wide = width ? width : int64_t(image.width) - left;
    int64_t high = height ? height : int64_t(image.height) - top;
    if (wide < 1 || high < 1 || maxSize < 2) return false;
    width = int(std::min<int64_t>(wide, maxSize));
    height = int(std::min<int64_t>(high, maxSize));
    int textureWidth = TextureSide(width), textureHeight = TextureSide(height);
    size_t bytes = size_t(textureWidth) * size_t(textureHeight) * 4;
    // Value-initialised to zero, so padding and clipped parts are transparent black.
    std::unique_ptr<uint8_t[]> texels(new (std::nothrow) uint8_t[bytes]());
    if (!texels) RuntimeError(kErrorNoStorage);
    CopyUpsideDown(image, left, top, width, height, texels.get(), textureWidth);
    if (!isFont) BleedColours(texels.get(), textureWidth, textureHeight);
    if (normalMap) {
        try {
            MakeNormalMap(texels.get(), textureWidth, textureHeight);
        } catch (const std::bad_alloc&) {
            RuntimeError(kErrorNoStorage);
        }
    }

    // Clearing the errors first means that UploadsWentThrough judges only the uploads below.
    ClearGlErrors();
    // The buffer is tightly packed, so unpack state left by other code must not stride or skip
    // into it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLint filter = isFont ? GL_NEAREST : GL_LINEAR;
    NewTexture(texture, GL_REPEAT, filter, filter);
    UploadLevel(0, textureWidth, textureHeight, texels.get());
    // Must follow level 0, since the chain destroys the texels.
    if (mipmapTexture) UploadMipmapChain(mipmapTexture, texels.get(), textureWidth, textureHeight);
    if (!UploadsWentThrough()) {
        DeleteTexture(texture);
        if (mipmapTexture) DeleteTexture(mipmapTexture);
        return false;
    }
    // Reports the capped picture size and the padded texture size, for example 100x60 in a 128x64
    // texture.
    if (uploaded) *uploaded = UploadedSize{width, height, textureWidth, textureHeight};
    return true;
}

}  // namespace kestrel
