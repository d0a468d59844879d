// Image saving: the back buffer or a sprite's picture written as a 24-bit BMP or an RGBA PNG.
// Pixels showing the colour key are written so that the file loads back transparent there.
// The file is built in memory by the codecs and put in place in one step.
#include "gfx2d/image_saving.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

#include "base/paths_c.h"
#include "base/save_failure_c.h"
#include "codecs/image_codecs_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/image_saving_c.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"
#include "platform/atomic_file.h"

namespace kestrel {
namespace {

bool ValidBlock(const uint8_t* pixels, int width, int height, int stride) {
    return pixels && width > 0 && height > 0 && stride >= width &&
           int64_t(stride) * height <= (int64_t(1) << 28);
}

DrawnKey ProbedKey() {
    DrawnKey key;
    key.present = ProbeKeyColour(key.red, key.green, key.blue);
    return key;
}

// Packs BGRA texels into BGR in place, transparent ones in the colour the key shows once
// drawn, so that the file loads back transparent there whatever colour the texel held.
void KeyTransparentTexels(std::vector<uint8_t>& texels, size_t count, const DrawnKey& key) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = &texels[i * 4];
        uint8_t* out = &texels[i * 3];
        bool transparent = key.present && in[3] == 0;
        uint8_t b = transparent ? key.blue : in[0], g = transparent ? key.green : in[1];
        uint8_t r = transparent ? key.red : in[2];
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
}

bool WriteWithKey(const char* path, const uint8_t* pixels, int width, int height, int stride,
                  const DrawnKey& key) {
    if (!path || !*path || !ValidBlock(pixels, width, height, stride)) return false;
    std::string native = NativePath(path), failure = "not enough memory to encode the picture";
    std::vector<uint8_t> file;
    bool encoded = false;
    try {
        if (IsPngName(path)) {
            encoded = EncodePng(pixels, width, height, stride, key, file);
        } else {
            file = EncodeBmp(pixels, width, height, stride, key);
            encoded = true;
        }
    } catch (const std::bad_alloc&) {
    }
    if (encoded && platform::ReplaceFileContents(native, file.data(), file.size(), failure)) return true;
    LogSaveFailure(native, failure);
    return false;
}

}  // namespace

// The key mode of the original interface is never turned on by a command; it changes nothing.
bool WriteImageFile(const char* path, const uint8_t* pixels, int width, int height, int stride,
                    bool /*keyMode*/) {
    return WriteWithKey(path, pixels, width, height, stride, ProbedKey());
}

// Writes the back buffer; 1 on success, 0 on failure.
double SaveScreen(const ValueString& path) {
    if (!HaveGlContext()) return 0;
    int width = 0, height = 0;
    ScreenSize(width, height);
    if (width < 1 || height < 1) return 0;
    ReplayPendingFrame();
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (Render2D().currentTarget < 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    return WriteImageFile(path.CStr(), pixels.data(), width, height, width, false) ? 1 : 0;
}

// Writes a sprite's picture (not the padding of its texture); 1 on success, 0 on failure.
double SaveSprite(const ValueString& path, double sprite) {
    int slot = 0;
    if (!HaveGlContext() || !SlotFromNumber(sprite, slot)) return 0;
    const SpriteSlot& s = Sprites().slots[slot];
    if (!s.texture || s.width < 1 || s.height < 1) return 0;
    std::vector<uint8_t> texels;
    GLint textureWidth = 0, textureHeight = 0;
    {
        KeepCurrentSlot keep;
        glBindTexture(GL_TEXTURE_2D, s.texture);
        // The buffer follows the texture GL holds, whatever the slot records.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
        if (s.width > textureWidth || s.height > textureHeight) return 0;
        try {
            texels.resize(size_t(textureWidth) * size_t(textureHeight) * 4);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    }
    DrawnKey key = ProbedKey();
    KeyTransparentTexels(texels, size_t(textureWidth) * size_t(textureHeight), key);
    return WriteWithKey(path.CStr(), texels.data(), s.width, s.height, textureWidth, key) ? 1 : 0;
}

}  // namespace kestrel
