#include "app/RunReport.h"

#include <exception>
#include <filesystem>

#include "app/UiSection.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "creatures/CreatureCensus.h"
#include "game/ReportSections.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Time.h"

namespace kv {
namespace {

std::string WorldFolder() {
    // Normalising keeps a trailing slash, so the loop strips it: /tmp/Worlds/demo/ becomes
    // /tmp/Worlds/demo. The size test keeps a lone / from becoming empty.
    std::string folder = std::filesystem::path(Engine::WorldPath).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// By tag, and of those how many stand on the ground and how many are hidden.
nlohmann::json CreaturesSection(const Runtime& runtime) {
    const CreatureCensus c = CountCreatures(runtime);
    return {{"tame", c.tame}, {"hostile", c.hostile}, {"grounded", c.grounded}, {"hidden", c.hidden}};
}

}  // namespace

nlohmann::json BuildRunReport(const Runtime& runtime) {
    nlohmann::json report = {
        {"frames", Time::frameCount},
        {"gameSeconds", Time::gameTime},
        {"world",
         {{"name", Engine::WorldName},
          {"folder", WorldFolder()},
          // 0 until the terrain first needs the seed: none is known yet.
          {"seed", Engine::WorldSeed != 0 ? nlohmann::json(Engine::WorldSeed) : nlohmann::json()},
          {"chunksLoaded", ChunkManager::Chunks.size()}}},
        {"player", nullptr},
        {"creatures", CreaturesSection(runtime)},
        {"ui", UiSection()},
    };
    for (const auto& [name, provider] : ReportSections::All()) {
        try {
            report[name] = provider ? provider() : nlohmann::json();
        } catch (const std::exception& e) {
            Log::Error("Run report: the section \"" + name + "\" failed: " + e.what());
            report[name] = nullptr;
        }
    }
    return report;
}

FileStatus WriteRunReport(const std::string& path, const Runtime& runtime) {
    return WriteReportFile(path, BuildRunReport(runtime));
}

FileStatus WriteReportFile(const std::string& path, const nlohmann::json& report) {
    // The path was checked when the run began; what is there now counts.
    if (FileStatus st = Files::CheckRegularOrMissing(path); !st)
        return {st.error + "; a report is written only to a regular file or a new path"};
    return Files::WriteText(path, report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace kv
