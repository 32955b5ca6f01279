// The engine settings loader against a reference reading of the same JSON: a setting given with
// its type (whole numbers within int) is taken, every other field keeps its value, and a wrong
// type, an unknown key, a document that is not one object or not JSON at all is an error that
// names the file.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/EngineSettings.h"
#include "fuzz/FuzzInput.h"
#include "game/ContentFiles.h"
#include "platform/Log.h"

namespace {

using kv::fuzz::Check;
using nlohmann::json;

bool Takes(const json& v, int*) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    return v.is_number_integer() && v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
}
bool Takes(const json& v, float*) { return v.is_number(); }
bool Takes(const json& v, bool*) { return v.is_boolean(); }
bool Takes(const json& v, std::string*) { return v.is_string(); }

// Values no document is likely to hold, so a field that was wrongly written shows.
kv::EngineSettings Sentinels() {
    kv::EngineSettings s;
    int i = 0;
    for (const kv::EngineSetting& setting : kv::EngineSettingTable()) {
        ++i;
        std::visit(
            [&](const auto& b) {
                auto& field = s.*b.field;
                using T = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<T, std::string>) field = "sentinel " + std::to_string(i);
                else if constexpr (std::is_same_v<T, bool>) field = i % 2 == 0;
                else field = static_cast<T>(-7000 - i);
            },
            setting.value);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (kv::Log::SetEchoToStderr(false), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = kv::fuzz::ScratchFile(text, "engine.json");

    kv::EngineSettings loaded = Sentinels();
    const std::optional<kv::ContentError> error = kv::LoadEngineSettings(path, loaded);

    kv::EngineSettings expected = Sentinels();
    const json doc = json::parse(text, nullptr, false);
    bool ok = !doc.is_discarded() && doc.is_object();
    if (ok) {
        for (const kv::EngineSetting& setting : kv::EngineSettingTable()) {
            if (!doc.contains(setting.key)) continue;
            const json& v = doc[setting.key];
            std::visit(
                [&](const auto& b) {
                    auto& field = expected.*b.field;
                    if (Takes(v, &field)) field = v.get<std::decay_t<decltype(field)>>();
                    else ok = false;
                },
                setting.value);
        }
        for (const auto& [key, value] : doc.items()) {
            bool known = false;
            for (const kv::EngineSetting& setting : kv::EngineSettingTable()) known |= key == setting.key;
            ok &= known;
        }
    }
    Check(error.has_value() == !ok, ok ? "a sound document was refused" : "a faulty document was accepted");
    if (error) {
        Check(error->text.find(path) != std::string::npos, "the error does not name the file");
        return 0;
    }
    for (const kv::EngineSetting& setting : kv::EngineSettingTable()) {
        std::visit(
            [&](const auto& b) {
                const auto& got = loaded.*b.field;
                const auto& want = expected.*b.field;
                if constexpr (std::is_same_v<std::decay_t<decltype(got)>, float>)
                    Check(got == want || (got != got && want != want), std::string("setting ") + setting.key);
                else
                    Check(got == want, std::string("setting ") + setting.key);
            },
            setting.value);
    }
    return 0;
}
