// kavelt: the game, its headless modes and its command line.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "game/Scenes.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) { g_stopSignal = 1; }

// Quits the runtime when SIGINT or SIGTERM arrived, so OnQuit still runs.
class SignalWatch final : public kv::FrameService {
public:
    explicit SignalWatch(kv::Runtime& rt) : rt_(rt) {}
    void SampleInput() override {
        if (g_stopSignal) rt_.Quit();
    }

private:
    kv::Runtime& rt_;
};

}  // namespace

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

    std::string data = kv::Files::ResolveDataFolder(cl.dataFolder);
    if (kv::FileStatus st = kv::Files::SetDataFolder(data); !st) {
        std::fprintf(stderr, "kavelt: --data: %s\n", st.error.c_str());
        return 1;
    }
    kv::Log::OpenFile(data + "/kavelt.log");
    kv::Prefs::Open(data);

    if (!cl.headless) {
        std::fprintf(stderr,
                     "kavelt: no window can be opened yet; use --headless --frames N\n");
        return 1;
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    kv::Runtime runtime(std::make_unique<kv::RealClock>());
    SignalWatch signals(runtime);
    runtime.AddService(&signals);
    kv::RegisterScenes(runtime);
    kv::Log::Info("Kavelt starting headless, data folder " + data);
    runtime.LoadSceneNow(kv::kGameScene);
    runtime.Run(cl.frames);
    kv::Log::Info("Kavelt stopped after " + std::to_string(kv::Time::frameCount) + " frames");
    kv::Prefs::Close();
    kv::Log::CloseFile();
    return 0;
}
