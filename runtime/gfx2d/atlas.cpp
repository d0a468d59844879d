// Atlas pages: placing slot textures on shelves of square pages, copying them in with their
// wrapped gutters, and freeing and reusing their places.
#include "gfx2d/atlas_c.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "gfx2d/sprite_table_c.h"
#include "platform/system.h"
#include "platform/window.h"

namespace kestrel {
namespace {

// 4 MB a page; beyond these, slots keep their own texture.
constexpr int kMaxAtlasPages = 16;

// A rectangle of a page, gutters included.
struct Cell {
    // Positions are in page texels. Width and height include kAtlasGutter on every side, so a
    // 64x32 texture takes a 66x34 cell.
    int x = 0, y = 0, width = 0, height = 0;
};

// A row of cells of one height, filled from the left.
struct Shelf {
    // nextX is the first free column. A shelf only takes cells of exactly its height.
    int y = 0, height = 0, nextX = 0;
};

struct Page {
    // Once users falls back to zero, the shelves and freed cells are reset, but the texture stays
    // allocated for reuse.
    uint32_t texture = 0;
    GLint filter = 0;       // the filters last set; 0 = not known
    std::vector<Shelf> shelves;
    int nextShelfY = 0;
    std::vector<Cell> freed;  // cells given back, taken again by a texture of their size
    int users = 0;
};

// kUnplaced is tried again on the next AtlasPlaceOf. kOut is not tried until AtlasForgetSlot
// resets it.
enum class PlaceState : uint8_t { kUnplaced, kPlaced, kOut };

struct SlotPlace {
    PlaceState state = PlaceState::kUnplaced;
    uint8_t page = 0;
    Cell cell;
};

// decided turns true once the environment has been read or SetAtlasEnabled has been called. texels
// and cellTexels are scratch buffers reused by every copy.
struct AtlasState {
    bool decided = false;
    bool enabled = true;
    std::vector<Page> pages;
    std::vector<SlotPlace> places;  // one per slot once anything is placed
    std::vector<uint8_t> texels, cellTexels;
};

AtlasState& Atlas() {
    // The state is allocated once and never deleted, so it outlives static destruction.
    static AtlasState* atlas = new AtlasState();
    return *atlas;
}

bool TakeFreedCell(Page& page, int width, int height, Cell& cell) {
    for (size_t i = 0; i < page.freed.size(); ++i) {
        // Only an exact size match is reused: a freed 34x34 cell is never given to an 18x18
        // texture.
        if (page.freed[i].width != width || page.freed[i].height != height) continue;
        cell = page.freed[i];
        page.freed.erase(page.freed.begin() + ptrdiff_t(i));
        return true;
    }
    return false;
}

bool FindRoom(Page& page, int width, int height, Cell& cell) {
    // Room is sought in order: a freed cell, then a shelf of the same height with room left, then
    // a new shelf below the others. A 34-wide cell on a shelf with nextX 1000 needs 1034 > 1024,
    // so it goes further on.
    if (TakeFreedCell(page, width, height, cell)) return true;
    for (Shelf& shelf : page.shelves) {
        if (shelf.height != height || shelf.nextX + width > kAtlasPageSide) continue;
        cell = {shelf.nextX, shelf.y, width, height};
        shelf.nextX += width;
        return true;
    }
    if (page.nextShelfY + height > kAtlasPageSide) return false;
    // The new shelf already counts this cell's width as used.
    page.shelves.push_back({page.nextShelfY, height, width});
    cell = {0, page.nextShelfY, width, height};
    page.nextShelfY += height;
    return true;
}

bool AddPage() {
    AtlasState& atlas = Atlas();
    // At most 16 pages exist, each 1024 x 1024 RGBA8, which is 4 MiB.
    if (int(atlas.pages.size()) >= kMaxAtlasPages) return false;
    // Earlier errors are cleared so that glGetError reports only this allocation.
    ClearGlErrors();
    uint32_t texture = 0;
    NewTexture(&texture, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasPageSide, kAtlasPageSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return false;
    }
    Page page;
    page.texture = texture;
    // GL_NEAREST matches the filter passed to NewTexture, so UseAtlasFilter knows the filter the
    // page really has.
    page.filter = GL_NEAREST;
    atlas.pages.push_back(std::move(page));
    return true;
}

// A page with room for the cell, opening a new one when every page is full.
bool PlaceCell(int width, int height, int& pageIndex, Cell& cell) {
    AtlasState& atlas = Atlas();
    // First fit in page order, so older pages fill up before a new page is opened.
    for (size_t i = 0; i < atlas.pages.size(); ++i) {
        if (FindRoom(atlas.pages[i], width, height, cell)) {
            pageIndex = int(i);
            return true;
        }
    }
    if (!AddPage()) return false;
    pageIndex = int(atlas.pages.size()) - 1;
    return FindRoom(atlas.pages.back(), width, height, cell);
}

// The slot's texture read back and written into the cell, each gutter texel taken from where
// GL_REPEAT wraps to.
bool CopyIntoCell(const SpriteSlot& s, const Page& page, const Cell& cell) {
    AtlasState& atlas = Atlas();
    int w = s.textureWidth, h = s.textureHeight;
    try {
        // When memory runs out the copy is refused and the slot stays out.
        atlas.texels.resize(size_t(w) * h * 4);
        atlas.cellTexels.resize(size_t(cell.width) * cell.height * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ClearGlErrors();
    glBindTexture(GL_TEXTURE_2D, s.texture);
    // With alignment 1, no row length and no skips, the read-back rows are tightly packed, w * 4
    // bytes each.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.texels.data());
    const uint8_t* from = atlas.texels.data();
    uint8_t* to = atlas.cellTexels.data();
    for (int y = 0; y < cell.height; ++y) {
        // Rows wrap as GL_REPEAT would. With a gutter of 1 and h = 32, cell row 0 takes texture
        // row 31, row 1 takes row 0, and row 33 takes row 0.
        int sourceY = (y - kAtlasGutter + h) % h;
        for (int x = 0; x < cell.width; ++x) {
            int sourceX = (x - kAtlasGutter + w) % w;
            std::copy_n(from + (size_t(sourceY) * w + sourceX) * 4, 4, to + (size_t(y) * cell.width + x) * 4);
        }
    }
    glBindTexture(GL_TEXTURE_2D, page.texture);
    // The unpack state is reset the same way, so glTexSubImage2D reads the cell buffer as tightly
    // packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, cell.x, cell.y, cell.width, cell.height, GL_RGBA, GL_UNSIGNED_BYTE, to);
    return glGetError() == GL_NO_ERROR;
}

void FreePlace(SlotPlace& place) {
    // Only a placed slot hands its cell back. Unplaced and kept-out slots are left as they are.
    if (place.state != PlaceState::kPlaced) return;
    AtlasState& atlas = Atlas();
    // The index is checked because ReleaseAtlasPages may have emptied the pages.
    if (place.page < atlas.pages.size()) {
        Page& page = atlas.pages[place.page];
        page.freed.push_back(place.cell);
        // When the last user leaves, the page's layout is reset so it can be packed anew from the
        // top.
        if (--page.users == 0) {
            page.shelves.clear();
            page.freed.clear();
            page.nextShelfY = 0;
        }
    }
    place.state = PlaceState::kUnplaced;
}

bool Eligible(const SpriteSlot& s) {
    return s.texture != 0 && s.textureWidth > 0 && s.textureHeight > 0 && s.textureWidth <= kAtlasSlotSideLimit &&
           s.textureHeight <= kAtlasSlotSideLimit;
}

// Places the slot's texture; a slot that cannot have a place stays out until it changes.
void Place(int slot, SlotPlace& place) {
    const SpriteSlot& s = Sprites().slots[slot];
    int pageIndex = 0;
    Cell cell;
    // kOut is set first so that every early return leaves the slot out instead of retrying on
    // every draw.
    place.state = PlaceState::kOut;
    if (!Eligible(s) || !PlaceCell(s.textureWidth + 2 * kAtlasGutter, s.textureHeight + 2 * kAtlasGutter, pageIndex, cell))
        return;
    Page& page = Atlas().pages[size_t(pageIndex)];
    if (!CopyIntoCell(s, page, cell)) {
        // The cell goes back to the freed list for reuse, and users is not counted up.
        page.freed.push_back(cell);
        return;
    }
    ++page.users;
    place = {PlaceState::kPlaced, uint8_t(pageIndex), cell};
}

}  // namespace

bool AtlasEnabled() {
    AtlasState& atlas = Atlas();
    if (!atlas.decided) {
        // The environment is read once. Any value other than "0" leaves the atlas on.
        atlas.enabled = platform::EnvironmentValue("KESTREL_ATLAS") != "0";
        atlas.decided = true;
    }
    return atlas.enabled;
}

void SetAtlasEnabled(bool enabled) {
    AtlasState& atlas = Atlas();
    // An explicit setting overrides the environment, which is then never read.
    atlas.decided = true;
    if (atlas.enabled == enabled) return;
    atlas.enabled = enabled;
    // Switching drops every page and place. Textures are deleted only while the window is open.
    ReleaseAtlasPages(platform::WindowIsOpen());
}

bool AtlasPlaceOf(int slot, AtlasPlace& out) {
    if (slot < 0 || slot >= kSlotCount || !AtlasEnabled()) return false;
    AtlasState& atlas = Atlas();
    // One place per slot is made on first use.
    if (atlas.places.empty()) atlas.places.resize(kSlotCount);
    SlotPlace& place = atlas.places[size_t(slot)];
    // Only an unplaced slot is placed here. A slot that is kept out returns false.
    if (place.state == PlaceState::kUnplaced) Place(slot, place);
    if (place.state != PlaceState::kPlaced) return false;
    out.page = place.page;
    out.pageTexture = atlas.pages[place.page].texture;
    // The returned position skips the gutter, so it names the texel that holds the slot's texel
    // (0, 0).
    out.x = place.cell.x + kAtlasGutter;
    out.y = place.cell.y + kAtlasGutter;
    return true;
}

void UseAtlasFilter(const AtlasPlace& place, bool linear) {
    AtlasState& atlas = Atlas();
    if (place.page < 0 || size_t(place.page) >= atlas.pages.size()) return;
    Page& page = atlas.pages[size_t(place.page)];
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // The cached filter avoids setting the parameters again on every draw.
    if (page.filter == filter) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    page.filter = filter;
}

void AtlasForgetSlot(int slot) {
    AtlasState& atlas = Atlas();
    if (slot < 0 || slot >= kSlotCount || atlas.places.empty()) return;
    FreePlace(atlas.places[size_t(slot)]);
    // A kept-out slot is also reset to unplaced here, which lets it be placed again.
    atlas.places[size_t(slot)].state = PlaceState::kUnplaced;
}

void AtlasKeepOut(int slot) {
    AtlasState& atlas = Atlas();
    if (slot < 0 || slot >= kSlotCount) return;
    if (atlas.places.empty()) atlas.places.resize(kSlotCount);
    FreePlace(atlas.places[size_t(slot)]);
    // The slot stays out until AtlasForgetSlot resets it.
    atlas.places[size_t(slot)].state = PlaceState::kOut;
}

void ReleaseAtlasPages(bool glUsable) {
    AtlasState& atlas = Atlas();
    // Without a usable context, the texture names are dropped without being deleted.
    if (glUsable)
        for (Page& page : atlas.pages) glDeleteTextures(1, &page.texture);
    atlas.pages.clear();
    // With places cleared, the next AtlasPlaceOf resizes them and places slots on fresh pages.
    atlas.places.clear();
}

int AtlasPageCount() {
    int used = 0;
    // Pages with no users stay allocated but are not counted.
    for (const Page& page : Atlas().pages) used += page.users > 0 ? 1 : 0;
    return used;
}

}  // namespace kestrel
