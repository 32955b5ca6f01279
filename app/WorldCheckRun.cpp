/*
 * Checks one saved world from the command line and reports on it. The world's folder is found
 * first, then the engine settings and block table are loaded, because the rules for the check are
 * built from both. CheckWorldFolder does the checking and the rest prints its result. Findings and
 * the summary go to stdout, refusals and progress to stderr, so either can be redirected alone.
 */
#include "app/WorldCheckRun.h"

#include <cstdio>
#include <string>

#include "content/storage/WorldCheck.h"
#include "core/EngineSettings.h"
#include "game/ContentFiles.h"
#include "menus/WorldFolders.h"
#include "platform/Files.h"

namespace kv {

// cl.checkWorld must be set, as it is dereferenced untested; main calls this only when it is.
int RunWorldCheck(const CommandLine& cl) {
    const std::string& name = *cl.checkWorld;
    // The folder the game would open; the data folder is not made here, nor the log opened.
    const std::string root = WorldFolders::RootBeside(Files::ResolveDataFolder(cl.dataFolder));
    const std::string folder = root + name + "/";
    if (!Files::IsFolder(folder)) {
        std::fprintf(stderr, "kavelt: --check-world: there is no world \"%s\" in %s\n", name.c_str(), root.c_str());
        return 2;
    }
    // The chunk size and the block table the game would play the world with.
    EngineSettings settings;
    if (auto err = LoadEngineSettings(AssetsFolder() + "/engine.json", settings)) {
        std::fprintf(stderr, "kavelt: --check-world: %s\n", err->text.c_str());
        return 2;
    }
    BlockContent blocks;
    if (auto err = LoadBlockContent(AssetsFolder() + "/blocks.json", blocks)) {
        std::fprintf(stderr, "kavelt: --check-world: %s\n", err->text.c_str());
        return 2;
    }
    const int side = settings.lChunkSideLength;
    if (side < 1 || side > 40) {
        std::fprintf(stderr, "kavelt: --check-world: the chunk side length %d of engine.json is not one region files hold (1 to 40)\n",
                     side);
        return 2;
    }
    const WorldCheckRules rules{side, static_cast<std::uint32_t>(blocks.blocks.size())};
    std::printf("Checking world \"%s\" in %s (chunks of %d x %d x %d voxels, block ids 0 to %u)\n", name.c_str(),
                folder.c_str(), side, side, side, rules.blockIds - 1);
    // Pushes the heading out before the long check, even when stdout is a buffered pipe.
    std::fflush(stdout);
    const WorldCheckResult result = CheckWorldFolder(folder, rules, [](int done, int total) {
        // With 250 files this prints at 100, 200 and 250; with 60 it prints nothing.
        if (done % kWorldCheckProgressEvery == 0 || (done == total && total >= kWorldCheckProgressEvery))
            std::fprintf(stderr, "kavelt: --check-world: %d of %d region files checked\n", done, total);
    });
    for (const WorldFinding& f : result.damage) std::printf("damaged: %s\n", FindingText(f).c_str());
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());
    const std::string seed = result.seed ? "seed " + std::to_string(*result.seed) : "no usable seed";
    std::size_t damagedFiles = 0;
    // Counts a file wherever its name differs from the finding before, which relies on findings of
    // one file being adjacent: a, a, b gives 2.
    for (std::size_t i = 0; i < result.damage.size(); ++i)
        damagedFiles += i == 0 || result.damage[i].file != result.damage[i - 1].file;
    // The temporary string behind the last c_str() lives until printf returns, so it must stay
    // inside this call.
    std::printf("World \"%s\": %d region files, %lld saved chunks, %s: %s\n", name.c_str(), result.regionFiles,
                static_cast<long long>(result.chunks), seed.c_str(),
                result.Sound() ? "no damage found"
                               : (std::to_string(result.damage.size()) + " damaged (in " + std::to_string(damagedFiles) +
                                  (damagedFiles == 1 ? " file)" : " files)"))
                                     .c_str());
    return result.Sound() ? 0 : 1;
}

}  // namespace kv
