#pragma once
// A PNG read back for the picture tests: pixels as RGB, rows from the top.
#include <stb_image.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kv::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    // The sky's bright blue, deepening upward from the background colour at the horizon.
    static bool IsSky(const unsigned char* c) { return c[2] > 180 && c[2] > c[1] + 20 && c[1] > c[0] + 20; }
    // Share of the pixels of row y that are sky.
    double SkyInRow(int y) const {
        int sky = 0;
        for (int x = 0; x < width; ++x) sky += IsSky(At(x, y));
        return width ? static_cast<double>(sky) / width : 0;
    }
};

// An empty picture when the file is missing or not a PNG.
inline Picture LoadPicture(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

}  // namespace kv::test
