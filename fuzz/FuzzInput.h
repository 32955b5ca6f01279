#pragma once
// Shared by the fuzz targets: a failed property stops the run with the reason (libFuzzer keeps
// the input that broke it), and the input is written to a scratch file for loaders that take paths.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kv::fuzz {

[[noreturn]] inline void Broken(const std::string& why) {
    std::fprintf(stderr, "property broken: %s\n", why.c_str());
    std::abort();
}

inline void Check(bool ok, const std::string& why) {
    if (!ok) Broken(why);
}

// A file of this process holding bytes; the same path every call.
inline std::string ScratchFile(std::string_view bytes, const char* name) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kavelt-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

}  // namespace kv::fuzz
