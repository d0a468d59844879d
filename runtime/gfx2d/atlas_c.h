// Shared atlas pages: small sprite and font slots keep a copy of their whole texture in a page
// they share with others, so that draws alternating among them sample one texture. Between two
// such draws no texture is bound anew and no filter is set, so GL's vertex buffer gathers
// consecutive quads of a page into one draw call; GL itself draws what it gathered before any
// state change or pixel read-back. A slot's own texture stays as it is: a draw the page cannot
// reproduce uses it.
#pragma once

#include <cstdint>

namespace kestrel {

constexpr int kAtlasPageSide = 1024;
constexpr int kAtlasSlotSideLimit = 128;  // larger slot textures stay on their own
// A copy of the texture's opposite edge around each copy: what GL_REPEAT and linear filtering
// reach beyond the texture's edge.
constexpr int kAtlasGutter = 1;

// Where a slot's texture lies in a page: texel (0, 0) of the slot's texture is texel
// (x, y) of the page.
struct AtlasPlace {
    int page = -1;
    uint32_t pageTexture = 0;
    int x = 0, y = 0;
};

// The slot's place, made on its first draw (the texture is copied then); false when the slot
// stays out (too large, a surface drawn into, no room, the atlas off).
bool AtlasPlaceOf(int slot, AtlasPlace& place);
// Sets the page's filters for a draw unless they are set already; the page must be bound.
void UseAtlasFilter(const AtlasPlace& place, bool linear);

// The slot's texture changed or went: its place is freed, a new one is made on its next draw.
void AtlasForgetSlot(int slot);
// The slot's texture is drawn into (an off-screen surface): it stays out until it is cleared.
void AtlasKeepOut(int slot);
// With the window: every place forgotten and the pages let go (deleted while `glUsable`).
void ReleaseAtlasPages(bool glUsable);

// On unless the environment sets KESTREL_ATLAS=0; tests switch it to compare. Switching lets
// every place go.
bool AtlasEnabled();
void SetAtlasEnabled(bool enabled);

// For tests: how many pages are in use.
int AtlasPageCount();

}  // namespace kestrel
