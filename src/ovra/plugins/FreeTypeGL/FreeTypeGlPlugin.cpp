// The engine's text plug-in: fonts through FreeType, glyphs rasterised on first
// use into one coverage atlas per font, strings laid out into textured quads.
#include "ovra/pluginapi/PluginAbi.h"
#include "ovra/pluginapi/TextPluginApi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Turns UTF-8 strings into textured triangles, with one coverage atlas and one vertex batch per
// font. load_font files a new Font in gFonts under an index, by which begin, print and draw find
// it again. Printing decodes the text, takes glyphs from the cache or rasterises them into the
// atlas, and appends quads to the batch; drawing hands over the atlas, when changed, and then the
// batch. start must have succeeded before load_font can work, as it opens the shared gFreeType.
const OvraPluginHost* gHost = nullptr;
FT_Library gFreeType = nullptr;

void log_line(int level, const std::string& text)
{
    if (gHost && gHost->log)
        gHost->log(level, text.c_str());
}

// Sizes and offsets are in pixels, u and v in fractions of the atlas. The defaults describe a
// glyph that failed to load: no quad and no advance.
struct Glyph {
    bool inAtlas = false; // false: nothing to draw (blank, or no room left)
    int width = 0, height = 0, left = 0, top = 0;
    float advance = 0.0f;
    unsigned index = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class Font {
public:
    Font(FT_Face face, int atlasWidth, int atlasHeight)
        : m_Face(face)
        , m_Width(atlasWidth)
        , m_Height(atlasHeight)
        , m_Atlas(static_cast<std::size_t>(atlasWidth) * static_cast<std::size_t>(atlasHeight), 0)
    {
    }
    ~Font() { FT_Done_Face(m_Face); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void begin() { m_Batch.clear(); }
    void print(float x, float y, const float rgba[4], const char* text);
    void draw(int index, const OvraTextRenderer& renderer);

private:
    const Glyph& glyph(std::uint32_t codepoint);
    bool place(int width, int height, int& x, int& y);
    void quad(float x0, float yTop, const Glyph& g, const float rgba[4]);

    FT_Face m_Face;
    int m_Width, m_Height;
    std::vector<unsigned char> m_Atlas;
    bool m_AtlasChanged = true;
    // Starts at 1 so that the atlas edge stays blank too; the empty gaps keep a filtered lookup at
    // a glyph's border from picking up its neighbour.
    int m_PenX = 1, m_PenY = 1, m_RowHeight = 0; // shelf packing, one texel apart
    std::unordered_map<std::uint32_t, Glyph> m_Glyphs;
    std::vector<float> m_Batch;
};

std::map<int, std::unique_ptr<Font>> gFonts;
// Does not go back in cleanup or stop, so the index of a released font is not handed to a later
// one.
int gNextFont = 1;

// Next code point of UTF-8 text; malformed bytes give U+FFFD and are skipped one by one.
std::uint32_t next_codepoint(const unsigned char*& p)
{
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (c >= 0xF8)
        extra = -1;
    if (extra < 0)
        return 0xFFFD;
    // The lead byte keeps 5, 4 or 3 low bits for 1, 2 or 3 further bytes. For E2 82 AC, cp starts
    // as 2, becomes 0x82 and ends as 0x20AC.
    std::uint32_t cp = c & (0x3Fu >> extra);
    for (int i = 0; i < extra; ++i) {
        // The offending byte is not consumed: it may start the next character, or be the
        // terminating zero that print stops at.
        if ((*p & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

// Sets glyphs side by side and opens a new shelf below the tallest one when the row is full. In an
// atlas 64 wide, glyphs 20 wide land at x = 1, 22 and 43; the pen then stands at 64 and the next
// one wraps. False means that this glyph has no room.
bool Font::place(int width, int height, int& x, int& y)
{
    if (width + 2 > m_Width || height + 2 > m_Height)
        return false;
    if (m_PenX + width + 1 > m_Width) {
        m_PenX = 1;
        m_PenY += m_RowHeight + 1;
        m_RowHeight = 0;
    }
    if (m_PenY + height + 1 > m_Height)
        return false;
    x = m_PenX;
    y = m_PenY;
    m_PenX += width + 1;
    if (height > m_RowHeight)
        m_RowHeight = height;
    return true;
}

const Glyph& Font::glyph(std::uint32_t codepoint)
{
    auto found = m_Glyphs.find(codepoint);
    if (found != m_Glyphs.end())
        return found->second;
    // Stored before loading, so a glyph that fails or finds no room is remembered as such and not
    // tried again. The reference returned stays valid as the map grows, since unordered_map does
    // not move its elements.
    Glyph& g = m_Glyphs[codepoint];
    g.index = FT_Get_Char_Index(m_Face, codepoint);
    if (FT_Load_Glyph(m_Face, g.index, FT_LOAD_RENDER) != 0)
        return g;
    const FT_GlyphSlot slot = m_Face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType counts in 1/64 pixel, so 704 becomes 11. Set before the checks below, so that a
    // space, or a glyph without room, still moves the pen.
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    if (g.width == 0 || g.height == 0 || !bitmap.buffer)
        return g;
    int ax = 0, ay = 0;
    if (!place(g.width, g.height, ax, ay))
        return g;
    const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int r = 0; r < g.height; ++r) {
        // A negative pitch means rows stored bottom up; the index is turned round so that the
        // glyph's top row comes first in the atlas.
        const unsigned char* src = bitmap.buffer + (bitmap.pitch < 0 ? g.height - 1 - r : r) * pitch;
        unsigned char* dst = &m_Atlas[static_cast<std::size_t>(ay + r) * static_cast<std::size_t>(m_Width) + ax];
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int c = 0; c < g.width; ++c)
                dst[c] = (src[c / 8] & (0x80 >> (c % 8))) ? 255 : 0;
        } else {
            std::memcpy(dst, src, static_cast<std::size_t>(g.width));
        }
    }
    g.inAtlas = true;
    g.u0 = static_cast<float>(ax) / static_cast<float>(m_Width);
    g.v0 = static_cast<float>(ay) / static_cast<float>(m_Height);
    g.u1 = static_cast<float>(ax + g.width) / static_cast<float>(m_Width);
    g.v1 = static_cast<float>(ay + g.height) / static_cast<float>(m_Height);
    m_AtlasChanged = true;
    return g;
}

// yTop grows downwards like the pen: with the baseline at 100, a glyph with top 12 and height 15
// spans 88 to 103 and is stored as -88 to -103.
void Font::quad(float x0, float yTop, const Glyph& g, const float rgba[4])
{
    const float x1 = x0 + static_cast<float>(g.width);
    const float yBottom = yTop + static_cast<float>(g.height);
    // Corners: position (y negated to point up), texture coordinate.
    const float corners[4][4] = { { x0, -yTop, g.u0, g.v0 }, { x0, -yBottom, g.u0, g.v1 }, { x1, -yBottom, g.u1, g.v1 },
        { x1, -yTop, g.u1, g.v0 } };
    static const int kOrder[6] = { 0, 1, 2, 0, 2, 3 };
    for (int i : kOrder) {
        const float* c = corners[i];
        const float vertex[OVRA_TEXT_VERTEX_FLOATS]
            = { c[0], c[1], 0.0f, c[2], c[3], rgba[0], rgba[1], rgba[2], rgba[3] };
        m_Batch.insert(m_Batch.end(), vertex, vertex + OVRA_TEXT_VERTEX_FLOATS);
    }
}

// Appends to the batch without clearing it, so several calls between begin and draw go out
// together.
void Font::print(float x, float y, const float rgba[4], const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const float lineHeight = static_cast<float>(m_Face->size->metrics.height) / 64.0f;
    float penX = x, penY = y;
    unsigned previous = 0;
    while (*p) {
        const std::uint32_t cp = next_codepoint(p);
        if (cp == '\n') {
            penX = x;
            penY += lineHeight;
            previous = 0;
            continue;
        }
        const Glyph& g = glyph(cp);
        if (previous && g.index && FT_HAS_KERNING(m_Face)) {
            FT_Vector delta { 0, 0 };
            if (FT_Get_Kerning(m_Face, previous, g.index, FT_KERNING_DEFAULT, &delta) == 0)
                penX += static_cast<float>(delta.x) / 64.0f;
        }
        if (g.inAtlas)
            quad(penX + static_cast<float>(g.left), penY - static_cast<float>(g.top), g, rgba);
        penX += g.advance;
        previous = g.index;
    }
}

void Font::draw(int index, const OvraTextRenderer& renderer)
{
    // The atlas goes first because the triangles may refer to glyphs just added to it. The flag
    // starts true, so that the first draw hands the atlas over, and stays set while there is no
    // update_atlas to take it.
    if (m_AtlasChanged && renderer.update_atlas) {
        renderer.update_atlas(renderer.user, index, m_Atlas.data(), m_Width, m_Height);
        m_AtlasChanged = false;
    }
    if (!m_Batch.empty() && renderer.draw_triangles)
        renderer.draw_triangles(
            renderer.user, index, m_Batch.data(), static_cast<int>(m_Batch.size() / OVRA_TEXT_VERTEX_FLOATS));
    m_Batch.clear();
}

Font* find_font(int index)
{
    auto it = gFonts.find(index);
    return it == gFonts.end() ? nullptr : it->second.get();
}

int load_font(const char* path, float size, int atlasWidth, int atlasHeight)
{
    // Written as !(size > 0.0f) so that NaN is refused as well.
    if (!gFreeType || !path || !(size > 0.0f) || size > 4096.0f || atlasWidth <= 0 || atlasHeight <= 0
        || atlasWidth > 16384 || atlasHeight > 16384)
        return 0;
    FT_Face face = nullptr;
    if (FT_New_Face(gFreeType, path, 0, &face) != 0) {
        log_line(2, std::string("unable to read the font file ") + path);
        return 0;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size + 0.5f)) != 0) {
        log_line(2, std::string("the font file has no glyphs of that size: ") + path);
        FT_Done_Face(face);
        return 0;
    }
    try {
        const int index = gNextFont++;
        gFonts[index] = std::make_unique<Font>(face, atlasWidth, atlasHeight);
        return index;
    } catch (...) {
        FT_Done_Face(face);
        return 0;
    }
}

void release_font(int index)
{
    gFonts.erase(index);
}

// The library stays open, so load_font can be called again afterwards.
void cleanup()
{
    gFonts.clear();
}

int begin(int index)
{
    Font* font = find_font(index);
    if (!font)
        return 0;
    font->begin();
    return 1;
}

int print(int index, float x, float y, float r, float g, float b, float a, const char* text)
{
    Font* font = find_font(index);
    if (!font || !text)
        return 0;
    const float rgba[4] = { r, g, b, a };
    // No C++ exception may cross the C table; one can come from the growing batch or glyph map.
    try {
        font->print(x, y, rgba, text);
    } catch (...) {
        return 0;
    }
    return 1;
}

int draw(int index, const OvraTextRenderer* renderer)
{
    Font* font = find_font(index);
    if (!font || !renderer)
        return 0;
    font->draw(index, *renderer);
    return 1;
}

int start(const OvraPluginHost* host, int)
{
    gHost = host;
    if (!gFreeType && FT_Init_FreeType(&gFreeType) != 0) {
        gFreeType = nullptr;
        log_line(4, "unable to start FreeType.");
        return 0;
    }
    return 1;
}

void stop()
{
    // Fonts go first: their destructors call FT_Done_Face, which needs the library still open.
    gFonts.clear();
    if (gFreeType)
        FT_Done_FreeType(gFreeType);
    gFreeType = nullptr;
    gHost = nullptr;
}

const OvraTextApi kApi = { OVRA_TEXT_API_VERSION, &load_font, &release_font, &cleanup, &begin, &print, &draw };
const OvraPluginInfo kInfo = { OVRA_PLUGIN_ABI_VERSION, "FreeTypeGL", &start, &stop, &kApi };

} // namespace

extern "C" __attribute__((visibility("default"))) const OvraPluginInfo* ovra_plugin_info(void)
{
    return &kInfo;
}
