/*
 * Keeps named RGBA images in one table shared by all callers, each stamped from a common counter
 * whenever it is set. A reader that remembers the stamp can tell whether the pixels were replaced
 * without comparing them.
 */
#include "platform/render/Textures.h"

#include <unordered_map>

#include "platform/Log.h"

namespace kv {
namespace {

struct Entry {
    TextureImage image;
    std::uint64_t version = 0;
};

std::unordered_map<std::string, Entry>& Table() {
    static std::unordered_map<std::string, Entry> table;
    return table;
}

// Starts at 1 because 0 means unknown. Clear leaves it running, so a name registered again never
// repeats an earlier stamp.
std::uint64_t g_nextVersion = 1;

}  // namespace

void Textures::Set(const std::string& name, TextureImage image) {
    if (!image.Valid()) {
        Log::Error("Texture \"" + name + "\": " + std::to_string(image.width) + "x" +
                   std::to_string(image.height) + " does not match its " + std::to_string(image.rgba.size()) +
                   " bytes; ignored");
        return;
    }
    Entry& e = Table()[name];
    e.image = std::move(image);
    e.version = g_nextVersion++;
}

const TextureImage* Textures::Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second.image;
}

std::uint64_t Textures::Version(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? 0 : it->second.version;
}

void Textures::Clear() { Table().clear(); }

}  // namespace kv
