// kavelt: the game, its viewer and headless runs, from the command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRun.h"
#include "app/InputScript.h"
#include "app/StopSignals.h"
#include "app/WorldCheckRun.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/WorkerPool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kv::ParseResult parsed = kv::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    const kv::CommandLine& cl = *parsed.options;
    if (cl.help) {
        std::fputs(kv::UsageText().c_str(), stdout);
        return 0;
    }
    // Before the data folder, the log or the preferences are opened: a check changes nothing.
    if (cl.checkWorld) return kv::RunWorldCheck(cl);
    if (cl.workers) kv::WorkerPool::SetSharedWorkers(*cl.workers);

    // A script is read whole before anything starts: a bad line stops the run before frame 1.
    std::optional<kv::InputScript> script;
    if (cl.inputScript) {
        kv::FileResult<std::string> text = kv::Files::ReadText(*cl.inputScript, kv::kLargestInputScript);
        if (!text) {
            std::fprintf(stderr, "kavelt: --input-script: %s\n", text.error.c_str());
            return 2;
        }
        script = kv::ParseInputScript(*text.value, *cl.inputScript);
        if (!script->ok()) {
            std::fprintf(stderr, "kavelt: %s\n", script->error.c_str());
            return 2;
        }
    }

    std::string data = kv::Files::ResolveDataFolder(cl.dataFolder);
    if (kv::FileStatus st = kv::Files::SetDataFolder(data); !st) {
        std::fprintf(stderr, "kavelt: --data: %s\n", st.error.c_str());
        return 1;
    }
    kv::Log::OpenFile(data + "/kavelt.log");
    // Reproducible runs (tests, bug reports): the same number gives the same trees and creatures.
    if (const char* seed = std::getenv("KAVELT_RANDOM_SEED"); seed && *seed) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(seed, &end, 10);
        if (*end != '\0') {
            std::fprintf(stderr, "kavelt: KAVELT_RANDOM_SEED must be a whole number, not \"%s\"\n", seed);
            return 2;
        }
        kv::Random::Seed(static_cast<std::uint32_t>(value));
    }
    kv::Prefs::Open(data);
    kv::InstallStopSignals();

    int rc = kv::RunGame(cl, script ? &*script : nullptr);
    kv::Prefs::Close();
    kv::Log::CloseFile();
    return rc;
}
