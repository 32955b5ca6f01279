#pragma once
// Textures by name as plain RGBA pixels. Game code registers them (the block atlas); the GPU
// renderer uploads a texture again only when its version has changed; headless runs keep the data.
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows from v = 0 upward, 4 bytes per pixel

    bool Valid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
    }
};

class Textures {
public:
    // An image whose size does not match its pixels is logged and ignored.
    static void Set(const std::string& name, TextureImage image);
    static const TextureImage* Find(const std::string& name);  // null when unknown
    static std::uint64_t Version(const std::string& name);     // 0 when unknown
    static void Clear();
};

}  // namespace kv
