/*
 * Finds a text's place in a shared page, or rasterises it and copies it in. The key of size,
 * alignment and text leads to a stored entry; a miss goes through Font::RenderText, then Place on
 * the newest page, or NewPage when that one is full. Pages, entries and a use counter live in one
 * static state, and the counter decides which page is dropped.
 */
#include "platform/render/TextAtlas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/render/Font.h"

namespace platform {

namespace {

constexpr int kPad = 1;  // transparent texels between texts so filtering does not bleed

// The keys let a dropped page take its entries with it. Entries name a page by id because erasing
// a page shifts the positions of the others.
struct Page {
    std::shared_ptr<Texture> texture;
    int shelfX = 0, shelfY = 0, shelfH = 0;
    std::vector<std::string> keys;
    uint64_t id = 0;
    uint64_t lastUse = 0;  // of any of its texts
};

struct Placed {
    TextAtlas::Entry entry;
    uint64_t page = 0;
};

struct AtlasState {
    std::deque<Page> pages;
    std::map<std::string, Placed> entries;
    uint64_t clock = 0, nextPageId = 0;
};

AtlasState& State() {
    static AtlasState s;
    return s;
}

// The clock counts uses, not time: a larger lastUse means a more recent use.
void Touch(AtlasState& s, uint64_t pageId) {
    for (Page& p : s.pages)
        if (p.id == pageId) p.lastUse = ++s.clock;
}

// The page whose texts were used longest ago gives way: a counter's old values go, the
// texts on screen every frame stay.
Page& NewPage(AtlasState& s) {
    if (static_cast<int>(s.pages.size()) >= TextAtlas::kMaxPages) {
        auto stale = s.pages.begin();
        for (auto it = s.pages.begin(); it != s.pages.end(); ++it)
            if (it->lastUse < stale->lastUse) stale = it;
        // The entries must go with the page, or a later Find would return a place on a page no
        // longer kept. Entries already handed out share the texture and keep it alive.
        for (const std::string& k : stale->keys) s.entries.erase(k);
        s.pages.erase(stale);
    }
    Page p;
    p.id = ++s.nextPageId;
    p.lastUse = ++s.clock;
    p.texture = std::make_shared<Texture>(TextAtlas::kPageSize, TextAtlas::kPageSize, false);
    p.texture->name = "TextAtlas";
    // A new texture starts opaque, so alpha is cleared to make the gaps transparent.
    p.texture->Fill(255, 255, 255, 0);
    s.pages.push_back(std::move(p));
    return s.pages.back();
}

// Room for w x h on the page's shelves; false when the page is full.
bool Place(Page& p, int w, int h, int& x, int& y) {
    // Starts a new shelf above the tallest text of this one. Two 100 x 30 texts land at x 1 and
    // 102, both at y 1; the next shelf's texts sit at y 32.
    if (p.shelfX + w + kPad > TextAtlas::kPageSize) {
        p.shelfY += p.shelfH + kPad;
        p.shelfX = 0;
        p.shelfH = 0;
    }
    if (p.shelfY + h + kPad > TextAtlas::kPageSize) return false;
    x = p.shelfX + kPad;
    y = p.shelfY + kPad;
    p.shelfX += w + kPad;
    p.shelfH = std::max(p.shelfH, h);
    return true;
}

}  // namespace

bool TextAtlas::Find(const std::string& text, int pixelSize, int alignment, Entry& out) {
    AtlasState& s = State();
    // The text comes last, so colons inside it cannot make two keys alike.
    std::string key = std::to_string(pixelSize) + ":" + std::to_string(alignment) + ":" + text;
    if (auto it = s.entries.find(key); it != s.entries.end()) {
        Touch(s, it->second.page);
        out = it->second.entry;
        return true;
    }
    auto tex = Font::RenderText(text, pixelSize, alignment);
    if (!tex) return false;
    Entry e;
    e.width = tex->width();
    e.height = tex->height();
    // Texts over 254 pixels either way keep their own texture, with uvs 0 to 1. This limit also
    // guarantees that Place succeeds on an empty page below.
    if (e.width + 2 * kPad > kPageSize / 2 || e.height + 2 * kPad > kPageSize / 2 ||
        !tex->isReadable()) {
        e.texture = tex;
        out = e;
        return true;
    }
    int x = 0, y = 0;
    if (s.pages.empty() || !Place(s.pages.back(), e.width, e.height, x, y))
        Place(NewPage(s), e.width, e.height, x, y);
    Page& page = s.pages.back();
    std::vector<uint8_t>& dst = page.texture->pixels();
    const std::vector<uint8_t>& src = tex->pixels();
    // Rows are copied one by one because the strides differ: the page's is 512 pixels, the text's
    // its own width.
    for (int row = 0; row < e.height; ++row)
        std::memcpy(&dst[(static_cast<size_t>(y + row) * kPageSize + x) * 4],
                    &src[static_cast<size_t>(row) * e.width * 4], static_cast<size_t>(e.width) * 4);
    page.texture->ApplyRegion(x, y, e.width, e.height);
    const float k = 1.0f / kPageSize;
    e.texture = page.texture;
    e.uvMin = {x * k, y * k};
    e.uvMax = {(x + e.width) * k, (y + e.height) * k};
    page.keys.push_back(key);
    page.lastUse = ++s.clock;
    s.entries[key] = {e, page.id};
    out = e;
    return true;
}

int TextAtlas::pageCount() { return static_cast<int>(State().pages.size()); }

void TextAtlas::Clear() {
    State().pages.clear();
    State().entries.clear();
}

}  // namespace platform
