/*
 * Draws the block atlas in code, pixel by pixel. DrawBlockAtlas goes through the tiles of the
 * block content, has DrawTile paint each on a Canvas of its own, and copies the packed pixels into
 * one RGBA image, which RegisterBlockAtlas hands to Textures. DrawTile finds the painter by tile
 * name in a table built on first use. Variation comes from Hash, seeded from the tile's name, so a
 * tile looks the same whatever else is drawn before it. Colours stay floats on a 0 to 255 scale
 * until Pack rounds and clamps them, so a painter may overshoot on the way.
 */
#include "game/Atlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace kv {
namespace {

// The noise and filling loops follow this size, but many painters place details at fixed pixels,
// such as 15 for the foot of the mushroom stem and 7.5 for the centre of the log. Those would need
// redrawing if the size changed.
constexpr int N = kAtlasTilePixels;

// A colour given with three values is opaque, because alpha falls back to 255.
struct Rgba {
    float r, g, b, a = 255;
};

// Alpha is left alone, so shading a pixel does not change how transparent it is.
Rgba Mul(Rgba c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// A repeatable value in [0, 1) per pixel and seed: every run draws the same atlas.
float Hash(int x, int y, std::uint32_t seed) {
    // The arithmetic is unsigned so that overflow wraps in a defined way; with signed integers
    // these products would be undefined behaviour.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    // The shifts carry the high bits down, which matters because only the low 24 bits are used for
    // the result.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // A float holds every 24-bit integer exactly, so the largest result is 16777215 / 16777216,
    // still below 1. The book colours rely on this when they turn a hash into an array index.
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

std::uint32_t Seed(const std::string& s) {
    std::uint32_t h = 2166136261u;
    // Going through unsigned char gives the same seed for names with bytes above 127 whether or
    // not plain char is signed.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A new canvas has no defined colours, so a painter has to Fill, Clear or write every pixel before
// it calls something that reads them, such as Noise or Bevel.
class Canvas {
public:
    Rgba px[N][N];  // [y][x], y = 0 at the top

    void Fill(Rgba c) {
        for (auto& row : px)
            for (auto& p : row) p = c;
    }
    // Brightness noise of ±amount around each pixel's colour.
    void Noise(float amount, std::uint32_t seed) {
        // The hash is stretched from 0..1 to -1..1, so an amount of 0.1 scales a pixel by 0.9 to
        // 1.1. One factor for all three channels changes the brightness and keeps the hue.
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) px[y][x] = Mul(px[y][x], 1 + (Hash(x, y, seed) * 2 - 1) * amount);
    }
    // Recolours about the given share of pixels: 0.1 hits roughly one in ten. Painters that also
    // use Noise pass another seed here; with the same one, the speckles would fall exactly on the
    // pixels that Noise darkened most.
    void Speckle(Rgba c, float chance, std::uint32_t seed) {
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                if (Hash(x, y, seed) < chance) px[y][x] = c;
    }
    // Drops pixels outside the tile, which lets leaning grass blades run over the edge. Code that
    // writes px directly has to keep within the bounds itself.
    void Set(int x, int y, Rgba c) {
        if (x >= 0 && x < N && y >= 0 && y < N) px[y][x] = c;
    }
    // Both corners are included, so equal coordinates draw a line one pixel thick.
    void Rect(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    // Light top-left edge, dark bottom-right edge: a block that catches the light.
    void Bevel(float amount) {
        // Corners are scaled twice. With an amount of 0.2 the top-left corner gets 1.2 * 1.2 =
        // 1.44, and the top-right and bottom-left get 1.2 * 0.8 = 0.96, close to the plain colour.
        for (int i = 0; i < N; ++i) {
            px[0][i] = Mul(px[0][i], 1 + amount);
            px[i][0] = Mul(px[i][0], 1 + amount);
            px[N - 1][i] = Mul(px[N - 1][i], 1 - amount);
            px[i][N - 1] = Mul(px[i][N - 1], 1 - amount);
        }
    }
    // Blobs of a colour: a few seeds grown by a pixel or two.
    void Clusters(Rgba c, int count, std::uint32_t seed) {
        for (int i = 0; i < count; ++i) {
            // The centre lies between 2 and N - 3, so the whole 3 by 3 blob stays at least one
            // pixel away from the border.
            int cx = 2 + static_cast<int>(Hash(i, 1, seed) * (N - 4));
            int cy = 2 + static_cast<int>(Hash(i, 2, seed) * (N - 4));
            // The centre and its four direct neighbours are drawn in every blob, and each corner
            // with a chance of 0.4, so a blob has 5 to 9 pixels. The hashes use the position in
            // the tile, so where two blobs overlap they agree on the shade.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx == 0 || dy == 0 || Hash(cx + dx, cy + dy, seed + 7) < 0.4f))
                        Set(cx + dx, cy + dy, Mul(c, 0.85f + 0.3f * Hash(cx + dx, cy + dy, seed + 3)));
        }
    }
    void Clear() { Fill({0, 0, 0, 0}); }
};

void Bricks(Canvas& c, Rgba brick, Rgba mortar, int rowHeight, int brickWidth, std::uint32_t seed) {
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            int row = y / rowHeight;
            // Odd rows move by half a brick. With bricks 8 wide, row 0 has its upright joints at x
            // = 7 and 15, and row 1 at x = 3 and 11.
            int shifted = x + (row % 2) * (brickWidth / 2);
            bool joint = y % rowHeight == rowHeight - 1 || shifted % brickWidth == brickWidth - 1;
            // The number is the same for all pixels of one brick, so the hash below gives the
            // brick a single shade between 0.9 and 1.1.
            int brickId = shifted / brickWidth + row * 7;
            c.px[y][x] = joint ? mortar : Mul(brick, 0.9f + 0.2f * Hash(brickId, row, seed));
        }
    c.Noise(0.06f, seed + 1);
}

// Irregular stones with dark gaps between them (nearest of a few seed points).
void Cobbles(Canvas& c, Rgba stone, Rgba gap, std::uint32_t seed) {
    struct P { float x, y, shade; };
    P pts[12];
    // Each stone has a centre anywhere in the tile and a shade from 0.75 to 1.2.
    for (int i = 0; i < 12; ++i)
        pts[i] = {Hash(i, 0, seed) * N, Hash(i, 1, seed) * N, 0.75f + 0.45f * Hash(i, 2, seed)};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Distances to the nearest and the second nearest centre; their difference shows how
            // close the pixel is to the border between two stones.
            float best = 1e9f, second = 1e9f;
            int which = 0;
            // Each centre is also tried shifted by a whole tile in every direction, so stones cut
            // off at one edge go on at the opposite one and the tile repeats without a seam.
            for (int i = 0; i < 12; ++i)
                for (int ox = -1; ox <= 1; ++ox)
                    for (int oy = -1; oy <= 1; ++oy) {
                        // Measured from the middle of the pixel. In a tile of 16, pixel 15 is 14.5
                        // away from a centre at x = 1, but only 1.5 from its copy at x = 17.
                        float dx = x + 0.5f - (pts[i].x + ox * N), dy = y + 0.5f - (pts[i].y + oy * N);
                        float d = std::sqrt(dx * dx + dy * dy);
                        if (d < best) {
                            // The old nearest has to move to second place before it is
                            // overwritten, or the gap test would compare the wrong pair.
                            second = best;
                            best = d;
                            which = i;
                        } else if (d < second) {
                            second = d;
                        }
                    }
            // Distances of 3.0 and 3.8 differ by 0.8 and give a gap; 3.0 and 4.5 differ by 1.5 and
            // give stone in the nearest centre's shade.
            c.px[y][x] = second - best < 1.1f ? gap : Mul(stone, pts[which].shade);
        }
    c.Noise(0.07f, seed + 5);
}

void Planks(Canvas& c, Rgba wood, std::uint32_t seed) {
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Boards are four pixels high, and their end joints alternate between x = 4 and x = 11
            // so that they do not line up.
            int board = y / 4;
            int jointAt = (board % 2) ? 11 : 4;
            Rgba p = Mul(wood, 0.92f + 0.1f * Hash(board, 0, seed));
            // Three neighbouring pixels share one hash, which draws the grain as short horizontal
            // streaks.
            p = Mul(p, 0.94f + 0.1f * Hash(x / 3, y, seed + 2));  // grain
            // The seam under a board comes before the end joint, so it runs through unbroken. Both
            // start again from the plain wood colour and carry no grain.
            if (y % 4 == 3) p = Mul(wood, 0.6f);
            else if (x == jointAt) p = Mul(wood, 0.7f);
            c.px[y][x] = p;
        }
}

void Wool(Canvas& c, Rgba color, std::uint32_t seed) {
    c.Fill(color);
    // Every fourth diagonal is a little darker, which gives the weave; the hash adds up to 5
    // percent either way.
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            c.px[y][x] = Mul(color, ((x + y) % 4 == 0 ? 0.92f : 1.0f) * (0.95f + 0.1f * Hash(x, y, seed)));
}

void Ore(Canvas& c, Rgba spot, std::uint32_t seed) {
    c.Fill({125, 125, 125});
    // The noise goes on before the spots, so only the rock is roughened and the ore keeps its own
    // shades.
    c.Noise(0.12f, seed + 11);
    c.Clusters(spot, 5, seed);
}

void Plant(Canvas& c, Rgba blade, std::uint32_t seed) {
    c.Clear();
    for (int i = 0; i < 7; ++i) {
        // Seven blades stand 2.1 pixels apart, each moved right by up to 1.2, so the last one
        // starts between 14.1 and 15.3.
        float x = 1.5f + i * 2.1f + Hash(i, 0, seed) * 1.2f;
        // Gives heights from 6 to 14 pixels.
        int height = 6 + static_cast<int>(Hash(i, 1, seed) * 9);
        float lean = (Hash(i, 2, seed) - 0.5f) * 0.5f;
        // Grows from the bottom row upwards, moving sideways by at most a quarter pixel per row
        // and brightening from 0.7 at the root towards 1.1 at the tip.
        for (int k = 0; k < height; ++k)
            c.Set(static_cast<int>(x + lean * k), N - 1 - k, Mul(blade, 0.7f + 0.4f * k / height));
    }
}

void Flower(Canvas& c, Rgba petal, Rgba middle) {
    c.Clear();
    Rgba stem{62, 128, 40};
    // The stem goes first because the petals have to cover its top pixel at row 7. Below row 12 it
    // steps one pixel to the right.
    for (int y = 7; y < N; ++y) c.Set(7 + (y > 12 ? 1 : 0), y, stem);
    c.Set(6, 11, stem), c.Set(5, 10, stem), c.Set(9, 12, stem), c.Set(10, 11, stem);
    // Of the 5 by 5 square only the four corners have a distance sum of 4 and are left out, so 21
    // pixels remain. The shade falls by 0.08 a step, to 0.76 at the rim.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) + std::abs(dy) <= 3) c.Set(7 + dx, 5 + dy, Mul(petal, 1 - 0.08f * (std::abs(dx) + std::abs(dy))));
    c.Set(7, 5, middle);
}

void Mushroom(Canvas& c, Rgba cap, bool dots) {
    c.Clear();
    c.Rect(7, 9, 8, 15, {222, 214, 196});
    for (int y = 4; y <= 9; ++y) {
        // The cap is 4 pixels wide in its top row, then 8, then 10. It is drawn after the stem, so
        // its dark lower row covers the stem's top.
        int half = y == 4 ? 2 : y == 5 ? 4 : 5;
        for (int x = 8 - half; x < 8 + half; ++x) c.Set(x, y, Mul(cap, y == 9 ? 0.75f : 1.0f));
    }
    if (dots) c.Set(5, 6, {240, 240, 240}), c.Set(9, 5, {240, 240, 240}), c.Set(11, 7, {240, 240, 240});
}

void Door(Canvas& c, std::uint32_t seed) {
    Rgba wood{156, 120, 72};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Four columns share one shade and so form an upright board; the fourth of them is
            // then darkened as the seam.
            Rgba p = Mul(wood, 0.92f + 0.12f * Hash(x / 4, 0, seed));
            p = Mul(p, 0.95f + 0.08f * Hash(x, y / 3, seed + 1));
            if (x % 4 == 3) p = Mul(wood, 0.72f);
            c.px[y][x] = p;
        }
    // The frame comes after the boards, or their seams would cut through it.
    Rgba frame = Mul(wood, 0.6f);
    c.Rect(0, 0, N - 1, 0, frame), c.Rect(0, N - 1, N - 1, N - 1, frame);
    c.Rect(0, 0, 0, N - 1, frame), c.Rect(N - 1, 0, N - 1, N - 1, frame);
    // Two small panes at the top, a handle on the right.
    c.Rect(3, 2, 6, 5, {168, 200, 220}), c.Rect(9, 2, 12, 5, {168, 200, 220});
    c.Set(3, 2, {220, 236, 245}), c.Set(9, 2, {220, 236, 245});
    c.Rect(12, 8, 13, 9, {70, 70, 74});
    c.Rect(1, 7, N - 2, 7, frame);
}

using Painter = std::function<void(Canvas&, std::uint32_t)>;

// The table is a function-local static: it is built on the first call and shared by all later
// ones.
const std::unordered_map<std::string, Painter>& Painters() {
    static const std::unordered_map<std::string, Painter> table = [] {
        std::unordered_map<std::string, Painter> t;
        const Rgba dirt{134, 96, 67}, grass{96, 160, 56}, stone{125, 125, 125};
        // The painters capture by value because the colours are locals of the lambda that builds
        // the table and are gone by the time a tile is painted.
        t["dirt"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill(dirt);
            c.Noise(0.14f, s);
            c.Speckle(Mul(dirt, 0.7f), 0.08f, s + 1);
            c.Speckle({150, 130, 110}, 0.03f, s + 2);
        };
        t["grass_top"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill(grass);
            c.Noise(0.13f, s);
            c.Speckle(Mul(grass, 0.78f), 0.12f, s + 1);
            c.Speckle(Mul(grass, 1.15f), 0.06f, s + 2);
        };
        t["grass_side"] = [=](Canvas& c, std::uint32_t s) {
            // The capture copies the table as it stands at this point, so "dirt" has to be entered
            // above; otherwise at() would throw when the tile is painted. The dirt is drawn with
            // this tile's seed, so its grains differ from those of the dirt tile.
            t.at("dirt")(c, s);
            for (int x = 0; x < N; ++x) {
                // The turf hangs down 2 to 5 pixels, chosen anew for each column, which gives the
                // ragged lower edge.
                int depth = 2 + static_cast<int>(Hash(x, 0, s + 3) * 3.2f);
                for (int y = 0; y < depth; ++y) c.px[y][x] = Mul(grass, 0.88f + 0.2f * Hash(x, y, s + 4));
            }
        };
        t["stone"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill(stone);
            c.Noise(0.1f, s);
            c.Clusters(Mul(stone, 0.82f), 4, s + 1);
            c.Speckle(Mul(stone, 1.12f), 0.05f, s + 2);
        };
        t["cobblestone"] = [=](Canvas& c, std::uint32_t s) { Cobbles(c, {128, 128, 128}, {70, 70, 72}, s); };
        t["mossy_cobblestone"] = [=](Canvas& c, std::uint32_t s) {
            Cobbles(c, {122, 124, 120}, {64, 70, 60}, s);
            c.Clusters({78, 122, 52}, 6, s + 9);
        };
        t["planks"] = [=](Canvas& c, std::uint32_t s) { Planks(c, {168, 134, 80}, s); };
        t["log_side"] = [=](Canvas& c, std::uint32_t s) {
            Rgba bark{104, 80, 50};
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) {
                    float stripe = (x % 3 == 0) ? 0.72f : 1.0f;
                    c.px[y][x] = Mul(bark, stripe * (0.88f + 0.22f * Hash(x, y / 2, s)));
                }
        };
        t["log_top"] = [=](Canvas& c, std::uint32_t s) {
            Rgba wood{178, 146, 92};
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) {
                    // Taking the larger of the two offsets makes the rings square. The distances
                    // are 0.5, 1.5 and so on to 7.5, so the dark rings lie at 0.5, 3.5 and 6.5,
                    // and the outermost pixels at 7.5 become bark.
                    float d = std::max(std::abs(x - 7.5f), std::abs(y - 7.5f));
                    Rgba p = (static_cast<int>(d) % 3 == 0) ? Mul(wood, 0.8f) : wood;
                    if (d > 6.5f) p = {104, 80, 50};
                    c.px[y][x] = Mul(p, 0.94f + 0.1f * Hash(x, y, s));
                }
        };
        t["door"] = [=](Canvas& c, std::uint32_t s) { Door(c, s); };
        // Same drawing as the closed door, but the seed comes from the name, so the boards differ
        // slightly in shade.
        t["door_open"] = [=](Canvas& c, std::uint32_t s) { Door(c, s); };
        t["tall_grass"] = [=](Canvas& c, std::uint32_t s) { Plant(c, {92, 156, 52}, s); };
        t["leaves"] = [=](Canvas& c, std::uint32_t s) {
            Rgba leaf{58, 124, 38};
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) {
                    // About 22 percent of the pixels become holes. The shade takes a second hash,
                    // because the first is at least 0.22 wherever a leaf is drawn and would leave
                    // out the darkest shades.
                    float h = Hash(x, y, s);
                    c.px[y][x] = h < 0.22f ? Rgba{0, 0, 0, 0} : Mul(leaf, 0.72f + 0.5f * Hash(x, y, s + 1));
                }
        };
        t["glass"] = [=](Canvas& c, std::uint32_t) {
            // The pane is mostly see-through, with an opaque frame and two fainter diagonal glints
            // on top. The seed is not used, so nothing here is random.
            c.Fill({200, 228, 240, 40});
            Rgba frame{214, 226, 232, 255};
            c.Rect(0, 0, N - 1, 0, frame), c.Rect(0, N - 1, N - 1, N - 1, frame);
            c.Rect(0, 0, 0, N - 1, frame), c.Rect(N - 1, 0, N - 1, N - 1, frame);
            for (int i = 0; i < 4; ++i) c.Set(3 + i, 6 - i, {255, 255, 255, 170}), c.Set(9 + i, 12 - i, {255, 255, 255, 140});
        };
        t["sand"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({219, 207, 160});
            c.Noise(0.07f, s);
            c.Speckle({200, 186, 140}, 0.1f, s + 1);
        };
        t["gravel"] = [=](Canvas& c, std::uint32_t s) {
            Cobbles(c, {136, 128, 124}, {100, 92, 88}, s);
            c.Speckle({90, 84, 82}, 0.1f, s + 2);
        };
        t["bricks"] = [=](Canvas& c, std::uint32_t s) { Bricks(c, {150, 74, 58}, {188, 178, 168}, 4, 8, s); };
        t["brick_red"] = [=](Canvas& c, std::uint32_t s) { Bricks(c, {170, 60, 48}, {120, 110, 104}, 4, 8, s); };
        // With bricks as wide as a 16-pixel tile, each of the two rows has one upright joint, at x
        // = 15 above and x = 7 below.
        t["stone_bricks"] = [=](Canvas& c, std::uint32_t s) { Bricks(c, {124, 124, 124}, {82, 82, 82}, 8, 16, s); };
        t["coal_ore"] = [=](Canvas& c, std::uint32_t s) { Ore(c, {34, 34, 34}, s); };
        t["iron_ore"] = [=](Canvas& c, std::uint32_t s) { Ore(c, {216, 176, 146}, s); };
        t["gold_ore"] = [=](Canvas& c, std::uint32_t s) { Ore(c, {250, 214, 60}, s); };
        t["diamond_ore"] = [=](Canvas& c, std::uint32_t s) { Ore(c, {96, 232, 226}, s); };
        t["snow"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({242, 248, 250});
            c.Speckle({222, 232, 240}, 0.15f, s);
        };
        t["ice"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({150, 190, 250, 190});
            c.Noise(0.05f, s);
            for (int i = 0; i < 6; ++i) c.Set(2 + i, 9 - i, {210, 230, 255, 220});
        };
        t["clay"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({160, 166, 180});
            c.Noise(0.05f, s);
        };
        t["bookshelf"] = [=](Canvas& c, std::uint32_t s) {
            Planks(c, {168, 134, 80}, s);
            const Rgba books[] = {{150, 40, 40}, {50, 80, 150}, {60, 120, 60}, {170, 140, 60}, {110, 60, 120}};
            for (int shelf = 0; shelf < 2; ++shelf)
                for (int x = 1; x < N - 1; ++x) {
                    // Each column is a book of its own. The hash stays below 1, so the index runs
                    // from 0 to 4 and fits the five colours.
                    Rgba b = books[static_cast<int>(Hash(x, shelf, s + 3) * 5)];
                    // The upper shelf fills rows 2 to 6 and the lower one rows 9 to 13; about
                    // three books in ten start a row lower. The planks drawn before show through
                    // in between.
                    int top = 2 + shelf * 7 + (Hash(x, shelf, s + 4) < 0.3f ? 1 : 0);
                    for (int y = top; y < 7 + shelf * 7; ++y) c.Set(x, y, Mul(b, x % 2 ? 0.85f : 1.0f));
                }
        };
        t["obsidian"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({22, 18, 32});
            c.Clusters({60, 40, 90}, 5, s);
        };
        t["sandstone"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({216, 202, 150});
            // The two layers are drawn before the noise so that they are roughened along with the
            // rest.
            for (int x = 0; x < N; ++x) c.Set(x, 4, {196, 180, 128}), c.Set(x, 11, {196, 180, 128});
            c.Noise(0.04f, s);
        };
        t["pumpkin"] = [=](Canvas& c, std::uint32_t s) {
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) c.px[y][x] = Mul(Rgba{214, 124, 24}, (x % 4 == 0) ? 0.78f : 1.0f);
            c.Noise(0.05f, s);
        };
        t["melon"] = [=](Canvas& c, std::uint32_t s) {
            // Each row is shifted by 0 or 1 pixel, which frays the edges of the two-pixel stripes.
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) c.px[y][x] = (x + static_cast<int>(Hash(0, y, s) * 2)) % 4 < 2 ? Rgba{86, 150, 40} : Rgba{130, 180, 50};
        };
        t["cactus"] = [=](Canvas& c, std::uint32_t s) {
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) c.px[y][x] = Mul(Rgba{70, 130, 50}, (x % 5 == 2) ? 0.75f : 1.0f);
            c.Speckle({20, 40, 20}, 0.04f, s);
            c.Bevel(0.2f);
        };
        const std::pair<const char*, Rgba> wools[] = {
            {"wool_white", {234, 236, 236}},  {"wool_orange", {240, 118, 20}}, {"wool_magenta", {190, 68, 180}},
            {"wool_light_blue", {58, 176, 218}}, {"wool_yellow", {248, 198, 40}}, {"wool_lime", {112, 186, 26}},
            {"wool_pink", {238, 142, 172}},  {"wool_gray", {62, 68, 72}},      {"wool_light_gray", {142, 142, 136}},
            {"wool_cyan", {22, 138, 146}},   {"wool_purple", {122, 42, 172}},  {"wool_blue", {52, 58, 160}},
            {"wool_brown", {114, 72, 40}},   {"wool_green", {84, 110, 28}},    {"wool_red", {160, 38, 34}},
            {"wool_black", {22, 22, 26}}};
        // Each painter keeps its own copy of the colour, since the loop variable is gone after
        // each turn.
        for (auto [name, color] : wools) t[name] = [=](Canvas& c, std::uint32_t s) { Wool(c, color, s); };
        t["netherrack"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({110, 50, 50});
            c.Noise(0.2f, s);
        };
        t["glowstone"] = [=](Canvas& c, std::uint32_t s) { Cobbles(c, {250, 210, 120}, {170, 120, 60}, s); };
        // Makes a painter for a given base colour. The inner lambda has to copy the colour,
        // because the parameter ends when this call returns.
        auto metal = [](Rgba base) {
            return [=](Canvas& c, std::uint32_t s) {
                c.Fill(base);
                c.Noise(0.04f, s);
                c.Bevel(0.22f);
            };
        };
        t["lapis_block"] = metal({38, 68, 160});
        t["gold_block"] = metal({246, 208, 62});
        t["iron_block"] = metal({220, 220, 220});
        t["diamond_block"] = metal({100, 222, 216});
        t["quartz"] = metal({236, 230, 222});
        t["copper"] = metal({192, 108, 76});
        t["terracotta"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({152, 94, 68});
            c.Noise(0.04f, s);
        };
        t["hay"] = [=](Canvas& c, std::uint32_t s) {
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) c.px[y][x] = Mul(Rgba{200, 170, 40}, 0.85f + 0.25f * Hash(x, y / 4, s));
            // The two bindings go over the straw, so they stay in one flat colour.
            c.Rect(0, 3, N - 1, 4, {140, 60, 30}), c.Rect(0, 11, N - 1, 12, {140, 60, 30});
        };
        t["sponge"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({200, 196, 70});
            c.Speckle({150, 140, 40}, 0.18f, s);
        };
        t["prismarine"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({94, 164, 150});
            c.Noise(0.15f, s);
            c.Clusters({70, 120, 130}, 4, s + 1);
        };
        t["end_stone"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({220, 222, 160});
            c.Speckle({190, 190, 130}, 0.12f, s);
        };
        t["mushroom_red"] = [=](Canvas& c, std::uint32_t) { Mushroom(c, {200, 40, 36}, true); };
        t["mushroom_brown"] = [=](Canvas& c, std::uint32_t) { Mushroom(c, {150, 110, 80}, false); };
        t["flower_red"] = [=](Canvas& c, std::uint32_t) { Flower(c, {210, 30, 30}, {250, 220, 60}); };
        t["flower_yellow"] = [=](Canvas& c, std::uint32_t) { Flower(c, {250, 230, 50}, {200, 140, 30}); };
        t["crafting"] = [=](Canvas& c, std::uint32_t s) {
            Planks(c, {168, 134, 80}, s);
            c.Rect(2, 2, 13, 13, {120, 88, 52});
            // Lines fall at 2, 6 and 10 in both directions, over the panel drawn just before.
            for (int i = 2; i <= 13; i += 4) c.Rect(i, 2, i, 13, {80, 60, 36}), c.Rect(2, i, 13, i, {80, 60, 36});
        };
        t["furnace"] = [=](Canvas& c, std::uint32_t s) {
            Cobbles(c, {120, 120, 120}, {76, 76, 76}, s);
            // The dark opening comes first and the glow covers only its lower rows, leaving a dark
            // rim at the sides and top.
            c.Rect(4, 8, 11, 13, {30, 28, 28});
            c.Rect(5, 11, 10, 13, {230, 120, 30});
        };
        t["tnt"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({196, 50, 40});
            c.Noise(0.06f, s);
            c.Rect(0, 5, N - 1, 10, {236, 232, 220});
            // In a tile of 16 the bars start at x = 3, 7 and 11 and are two pixels wide. Band and
            // bars come after the noise and so stay even.
            for (int x = 3; x < N - 3; x += 4) c.Rect(x, 6, x + 1, 9, {30, 30, 30});
        };
        t["basalt"] = [=](Canvas& c, std::uint32_t s) {
            for (int y = 0; y < N; ++y)
                for (int x = 0; x < N; ++x) c.px[y][x] = Mul(Rgba{72, 72, 78}, (x % 4 == 0 ? 0.75f : 1.0f) * (0.9f + 0.2f * Hash(x, y / 3, s)));
        };
        t["ash"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({176, 172, 170});
            c.Noise(0.12f, s);
        };
        t["marble"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({238, 238, 234});
            for (int x = 0; x < N; ++x) {
                // The wave keeps to rows 4 to 12, and the seed shifts its phase. The second vein
                // runs nine rows lower and wraps round: 10 + 9 = 19 becomes row 3 in a tile of 16.
                int y = static_cast<int>(8 + 4 * std::sin(x * 0.6f + Hash(0, 0, s) * 6));
                c.Set(x, y, {180, 180, 184});
                c.Set(x, (y + 9) % N, {200, 200, 204});
            }
        };
        t["granite"] = [=](Canvas& c, std::uint32_t s) {
            c.Fill({160, 110, 90});
            c.Speckle({200, 150, 130}, 0.15f, s);
            // Where both speckles hit the same pixel, this darker one wins because it comes later.
            c.Speckle({110, 80, 70}, 0.1f, s + 1);
        };
        return t;
    }();
    return table;
}

std::uint32_t Pack(Rgba c) {
    // Clamping comes before the cast, so 255 * 1.2 = 306 is stored as 255. Without it the extra
    // bits would spill into the next channel.
    auto b = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    // Red takes the lowest byte and alpha the highest; DrawBlockAtlas takes the bytes apart in the
    // same order, so the two have to change together.
    return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
}

}  // namespace

TilePixels DrawTile(const std::string& name) {
    Canvas c;
    const std::uint32_t seed = Seed(name);
    const auto& painters = Painters();
    if (auto it = painters.find(name); it != painters.end()) {
        it->second(c, seed);
    } else {
        // A name without a painter gets a base colour of its own, each channel between 80 and 230,
        // so new tiles can be told apart before someone draws them.
        c.Fill({80 + Hash(1, 0, seed) * 150, 80 + Hash(2, 0, seed) * 150, 80 + Hash(3, 0, seed) * 150});
        c.Noise(0.1f, seed);
    }
    TilePixels out{};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) out[y][x] = Pack(c.px[y][x]);
    return out;
}

TextureImage DrawBlockAtlas(const BlockContent& content) {
    TextureImage image;
    // A table with no columns or rows still gives an image of one tile, not one of zero size.
    image.width = std::max(content.atlasColumns, 1) * N;
    image.height = std::max(content.atlasRows, 1) * N;
    // Widening the first factor makes the whole product size_t, so it is not limited to int. Cells
    // that no tile uses stay transparent black.
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    for (const AtlasTile& tile : content.tiles) {
        // Without this test, a tile placed off the grid would be written into other tiles or past
        // the end of the pixel buffer.
        if (tile.at.x < 0 || tile.at.y < 0 || tile.at.x >= content.atlasColumns || tile.at.y >= content.atlasRows)
            continue;
        const TilePixels pixels = DrawTile(tile.name);
        for (int y = 0; y < N; ++y) {
            // The tile's top row lies at the larger v.
            const int row = tile.at.y * N + (N - 1 - y);
            for (int x = 0; x < N; ++x) {
                const std::uint32_t p = pixels[y][x];
                // Four bytes a pixel. For the tile at (1, 0) in an atlas 64 pixels wide, its
                // top-left pixel goes to row 15 and byte (15 * 64 + 16) * 4 = 3904.
                std::uint8_t* dst = &image.rgba[(static_cast<std::size_t>(row) * image.width + tile.at.x * N + x) * 4];
                dst[0] = p & 0xff, dst[1] = (p >> 8) & 0xff, dst[2] = (p >> 16) & 0xff, dst[3] = p >> 24;
            }
        }
    }
    return image;
}

void RegisterBlockAtlas(const BlockContent& content) { Textures::Set("atlas", DrawBlockAtlas(content)); }

}  // namespace kv
