/*
 * Drives a group of simulated clients through connecting, playing, waiting for echoes and a final
 * check, then turns their counters into a summary and an exit code. RunBots fills one Config that
 * each Bot copies, and polls the bots in each phase so that replies are taken in between steps. A
 * Bot does not touch its chunk copy when it sends a change; the copy follows the change messages
 * that come back, and a queue matches its own echoes in order. StartCheck has to come after play,
 * because from then on OnData compares data it has no open request for instead of ignoring it.
 */
#include "app/Bots.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/RunReport.h"
#include "app/ServerRun.h"
#include "app/StopSignals.h"
#include "content/storage/ChunkDataCodec.h"
#include "core/EngineSettings.h"
#include "core/Index.h"
#include "game/ContentFiles.h"
#include "game/NetworkScene.h"
#include "interaction/KaveltMessages.h"
#include "interaction/KaveltServer.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/net/NetHost.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

double NowSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

struct Config {
    int side = 16;
    int maxRequests = 16;
    int heightRange = 4;
    int blockIds = 2;  // ids 1 .. blockIds-1 are placed
    double changeInterval = 0.5;   // 2 changes a second
    double poseInterval = 0.1;
    double moveInterval = 4;
    int area = 2;                   // bots wander within this many chunks of (0, 0, 0)
    int range = 1;                  // chunks held around the bot
    std::vector<std::string> events;  // per block id: its events class ("" none)
    std::vector<bool> solid;          // per block id
};

// The block rules the game's events apply (interaction/DefaultVoxelEvents), so a bot's copy of a
// chunk changes as the server's does. Bots change voxels away from the chunk's top and bottom
// layers, so the rules never reach into a neighbour chunk.
constexpr std::uint16_t kGround = 1, kSurface = 2, kPlant = 8;

// raw, up and down must all lie inside this chunk's array; OnChange sees to that by calling this
// just for y from 1 to side - 2. A block without an events class is stored and changes nothing
// else, even if it is solid.
void ApplyPlace(std::vector<std::uint16_t>& v, int raw, int up, int down, std::uint16_t data, const Config& cfg) {
    auto events = [&](std::uint16_t id) { return id < cfg.events.size() ? cfg.events[id] : std::string(); };
    v[raw] = data;
    const std::string e = events(data);
    if (e.empty()) return;
    if (e == "VoxelGrass" && v[up] != 0) v[raw] = kGround;
    // Read again because the line above may have replaced the block: grass placed under another
    // block is ground (1) by now, so solid[1] decides whether a surface block below turns to
    // ground.
    const std::uint16_t now = v[raw];
    if (now < cfg.solid.size() && cfg.solid[now] && v[down] == kSurface) v[down] = kGround;
}

void ApplyDestroy(std::vector<std::uint16_t>& v, int raw, int up, const Config& cfg) {
    const std::uint16_t old = v[raw];
    if (old < cfg.events.size() && !cfg.events[old].empty() && v[up] == kPlant) v[up] = 0;
    v[raw] = 0;
}

// A change on its way, kept until its echo returns, to compare place and id and to time it. data 0
// is a removal; at is the start of the play step.
struct Sent {
    Index chunk;
    int x, y, z, data;
    double at;
};

// Ordered so that a std::set keeps one entry per voxel: a voxel changed ten times is still checked
// once.
struct VoxelKey {
    Index chunk;
    int raw;
    bool operator<(const VoxelKey& o) const {
        return std::tie(chunk.x, chunk.y, chunk.z, raw) < std::tie(o.chunk.x, o.chunk.y, o.chunk.z, o.raw);
    }
};

// Each bot draws from its own seeded source, so a run can be repeated.
class BotRandom {
public:
    explicit BotRandom(std::uint32_t seed) : gen_(seed) {}
    // The distribution includes both its ends, hence the - 1: Range(-2, 3) gives -2 to 2. min must
    // be below maxExclusive, or the distribution has no valid range.
    int Range(int min, int maxExclusive) { return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gen_); }
    double Value() { return std::uniform_real_distribution<double>(0, 1)(gen_); }

private:
    std::mt19937 gen_;
};

class Bot {
public:
    // Sets up the handlers and the start position but does not call Connect yet. The handlers
    // capture this, so a Bot must stay at one address; RunBots keeps each behind a unique_ptr,
    // which a growing vector does not move.
    Bot(int number, const Config& cfg, const std::string& host, int port, const std::string& password)
        : number_(number), cfg_(cfg), rng_(static_cast<std::uint32_t>(1000 + number)) {
        net::MessageTable t = KaveltMessageTable(cfg.side);
        for (const net::MessageEntry& entry : std::vector<net::MessageEntry>(t.Entries())) t.SetHandler(entry.name, {});
        t.SetHandler(msg::ReceiveVoxelData, [this](net::PlayerId, const net::NetArgs& a) {
            OnData(Index(net::IntArg(a, 0), net::IntArg(a, 1), net::IntArg(a, 2)), net::BytesArg(a, 3));
        });
        // Both messages carry the same arguments: player, voxel x, y, z, chunk x, y, z, block id.
        // One handler takes both, and either can be the echo of the bot's own change.
        for (const char* name : {msg::ReceivePlaceBlock, msg::ReceiveChangeBlock})
            t.SetHandler(name, [this](net::PlayerId, const net::NetArgs& a) {
                OnChange(net::IntArg(a, 0), net::IntArg(a, 1), net::IntArg(a, 2), net::IntArg(a, 3),
                         Index(net::IntArg(a, 4), net::IntArg(a, 5), net::IntArg(a, 6)), net::IntArg(a, 7));
            });
        host_ = std::make_unique<net::NetHost>(std::move(t));
        host_->onConnectedToServer = [this] { OnConnected(); };
        host_->onConnectFailed = [this](const std::string& why) { failed_ = why; };
        host_->onConnectionLost = [this](const std::string& why) { failed_ = "connection lost: " + why; };
        pos_ = Index(rng_.Range(-cfg.area, cfg.area + 1), 0, rng_.Range(-cfg.area, cfg.area + 1));
        host_ip_ = host;
        port_ = port;
        password_ = password;
    }

    // Connecting is a step of its own: every bot comes from one address, and a server lets only a
    // few handshakes from one address run at once.
    void StartConnecting() {
        started_ = true;
        host_->Connect(host_ip_, port_, password_);
        password_.clear();
    }
    bool Started() const { return started_; }
    bool Connecting() const { return started_ && !Connected() && failed_.empty(); }

    void Poll() {
        if (started_) host_->Poll();
    }
    bool Connected() const { return host_->IsConnectedClient(); }
    const std::string& Failure() const { return failed_; }

    // One step of play at time now; changes only while `changing`.
    void Play(double now, bool changing) {
        if (!Connected()) return;
        RequestMissing();
        if (now >= nextPose_) {
            // Counted from now, not from the old due time, so after a slow step the bot sends one
            // pose instead of a burst to catch up.
            nextPose_ = now + cfg_.poseInterval;
            const float s = static_cast<float>(cfg_.side);
            host_->CallServer(msg::UpdatePlayerPose, {Id(), pos_.x * s + 8, pos_.y * s + 40, pos_.z * s + 8, 0.0f});
        }
        if (now >= nextMove_) {
            nextMove_ = now + cfg_.moveInterval * (0.75 + 0.5 * rng_.Value());
            Move();
        }
        if (changing && now >= nextChange_) {
            nextChange_ = now + cfg_.changeInterval;
            Change(now);
        }
    }

    // The end: asks again for every chunk it holds that saw a change.
    void StartCheck() {
        // The requests below are not entered in requested_; that is how OnData tells a check
        // answer from an ordinary one. Several changed voxels in one chunk lead to a single
        // request.
        checking_ = true;
        std::set<Index, decltype(&Less)> wanted(&Less);
        for (const VoxelKey& k : changedVoxels_)
            if (chunks_.count(k.chunk)) wanted.insert(k.chunk);
        checkWaiting_ = 0;
        for (const Index& c : wanted) {
            host_->CallServer(msg::SendVoxelData, {Id(), c.x, c.y, c.z});
            ++checkWaiting_;
        }
    }
    // checkWaiting_ is also 0 before the check starts, so checking_ has to be tested too. A bot
    // with no changed chunk is done at once.
    bool CheckDone() const { return checking_ && checkWaiting_ == 0; }
    bool Settled() const { return pending_.empty(); }

    std::uint64_t sent = 0, echoed = 0, received = 0, mismatched = 0, misordered = 0, checked = 0;
    std::vector<double> latencies;
    // What is left in the queue had no echo by the end. An echo out of order still takes an entry
    // off, so it counts as misordered and not as lost.
    std::size_t Lost() const { return pending_.size(); }
    net::NetHost& Host() { return *host_; }

private:
    static bool Less(const Index& a, const Index& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }
    int Id() const { return host_->OwnPlayer(); }
    // A cube around pos_, cut off at the height limits. RequestMissing, Move and OnData share this
    // test, so what is asked for, kept and accepted follows one rule, measured from the current
    // pos_.
    bool Held(const Index& c) const {
        return ChebyshevDistance(c, pos_) <= cfg_.range && c.y >= -cfg_.heightRange && c.y <= cfg_.heightRange;
    }

    void OnConnected() {
        host_->CallServer(msg::UpdatePlayerPosition, {Id(), pos_.x, pos_.y, pos_.z});
        host_->CallServer(msg::UpdatePlayerRange, {Id(), cfg_.range});
        nextChange_ = NowSeconds() + 1 + 0.5 * rng_.Value();
    }

    void RequestMissing() {
        for (int dz = -cfg_.range; dz <= cfg_.range; ++dz)
            for (int dy = -cfg_.range; dy <= cfg_.range; ++dy)
                for (int dx = -cfg_.range; dx <= cfg_.range; ++dx) {
                    if (inFlight_ >= cfg_.maxRequests) return;
                    Index c(pos_.x + dx, pos_.y + dy, pos_.z + dz);
                    if (!Held(c) || chunks_.count(c) || requested_.count(c)) continue;
                    requested_.insert(c);
                    // Kept equal to requested_.size(): both grow here and shrink together in
                    // OnData.
                    ++inFlight_;
                    host_->CallServer(msg::SendVoxelData, {Id(), c.x, c.y, c.z});
                }
    }

    void Move() {
        Index next = pos_;
        (rng_.Value() < 0.5 ? next.x : next.z) += rng_.Value() < 0.5 ? -1 : 1;
        next.x = std::clamp(next.x, -cfg_.area, cfg_.area);
        next.z = std::clamp(next.z, -cfg_.area, cfg_.area);
        if (next == pos_) return;
        pos_ = next;
        host_->CallServer(msg::UpdatePlayerPosition, {Id(), pos_.x, pos_.y, pos_.z});
        // Held needs the new pos_ set above. A dropped chunk loses its changed voxels too, as no
        // copy is left to compare; if the bot returns, the chunk is fetched anew.
        for (auto it = chunks_.begin(); it != chunks_.end();)
            it = Held(it->first) ? std::next(it) : chunks_.erase(it);
        std::erase_if(changedVoxels_, [this](const VoxelKey& k) { return !Held(k.chunk); });
    }

    void Change(double now) {
        if (!chunks_.count(pos_)) return;
        const int s = cfg_.side;
        // y stays from 1 to s - 2, which is 1 to 14 with side 16, so the voxels above and below
        // are in the same chunk.
        Sent c{pos_, rng_.Range(0, s), rng_.Range(1, s - 1), rng_.Range(0, s), 0, now};
        if (rng_.Value() < 0.5 && cfg_.blockIds > 1) c.data = rng_.Range(1, cfg_.blockIds);
        // Queued before the call, so an echo cannot arrive ahead of its entry. The bot's chunk
        // copy stays as it is until that echo.
        pending_.push_back(c);
        ++sent;
        host_->CallServer(msg::ServerPlaceBlock, {Id(), c.x, c.y, c.z, c.chunk.x, c.chunk.y, c.chunk.z, c.data});
    }

    void OnData(const Index& c, const net::Bytes& bytes) {
        std::u16string text;
        std::vector<std::uint16_t> voxels(static_cast<std::size_t>(cfg_.side) * cfg_.side * cfg_.side, 0);
        if (ChunkTextFromBytes(bytes, text)) DecompressData(text, voxels, c.ToString());
        // An open request is settled even if the bot has moved on: its slot is freed, and the data
        // is kept only if the chunk is still held.
        if (requested_.erase(c)) {
            --inFlight_;
            if (Held(c)) chunks_[c] = std::move(voxels);
            return;
        }
        if (!checking_) return;
        --checkWaiting_;
        auto held = chunks_.find(c);
        if (held == chunks_.end()) return;
        for (const VoxelKey& k : changedVoxels_) {
            if (!(k.chunk == c)) continue;
            ++checked;
            if (held->second[k.raw] != voxels[k.raw]) ++mismatched;
        }
    }

    void OnChange(int sender, int x, int y, int z, Index chunk, int data) {
        ++received;
        if (!OwningChunk(x, y, z, chunk, cfg_.side)) return;
        // x runs fastest, then y, then z: with side 16, (3, 2, 1) is 3 + 32 + 256 = 291, the voxel
        // above it 307 and the one below 275.
        const int raw = x + y * cfg_.side + z * cfg_.side * cfg_.side;
        if (auto it = chunks_.find(chunk); it != chunks_.end()) {
            const int up = raw + cfg_.side, down = raw - cfg_.side;
            if (y >= 1 && y <= cfg_.side - 2) {
                if (data != 0) ApplyPlace(it->second, raw, up, down, static_cast<std::uint16_t>(data), cfg_);
                else ApplyDestroy(it->second, raw, up, cfg_);
                // The neighbours are noted too, since the rules may have changed them; one change
                // can thus add three voxels to the check.
                for (int r : {raw, up, down}) changedVoxels_.insert({chunk, r});
            } else {
                it->second[raw] = static_cast<std::uint16_t>(data);  // not a bot's change: no rules mirrored
                changedVoxels_.insert({chunk, raw});
            }
        }
        if (sender != Id()) return;
        if (pending_.empty()) {
            ++misordered;
            return;
        }
        // Compared with the oldest entry alone, which is taken off whether it fits or not. If two
        // different changes A and B were sent and come back as B, A, both count as misordered.
        const Sent s = pending_.front();
        pending_.pop_front();
        if (s.chunk == chunk && s.x == x && s.y == y && s.z == z && s.data == data) {
            ++echoed;
            latencies.push_back((NowSeconds() - s.at) * 1000);
        } else {
            ++misordered;
        }
    }

    int number_;
    Config cfg_;
    BotRandom rng_;
    std::unique_ptr<net::NetHost> host_;
    std::string failed_;
    std::string host_ip_;
    int port_ = 0;
    std::string password_;  // until the connection starts
    bool started_ = false;
    Index pos_;
    std::unordered_map<Index, std::vector<std::uint16_t>, IndexHash> chunks_;
    // The comparer is a function pointer, so it must be passed in; a default one would be null.
    std::set<Index, decltype(&Less)> requested_{&Less};
    std::set<VoxelKey> changedVoxels_;
    int inFlight_ = 0;
    std::deque<Sent> pending_;
    double nextChange_ = 0, nextPose_ = 0, nextMove_ = 0;
    bool checking_ = false;
    int checkWaiting_ = 0;
};

// Sorts a copy, so the caller's order stays. The index is q * size with the fraction cut off: 4
// values with q 0.5 give index 2, the third smallest, and q 1.0 gives 4, held to 3, the largest.
// No values give 0.
double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Polls every bot until done() or `seconds` have passed.
template <class Done>
bool PollUntil(std::vector<std::unique_ptr<Bot>>& bots, double seconds, Done done) {
    // done is asked after each round and once more when the time is up, so it must bear being
    // called often; the connecting phase even starts bots from inside it.
    const double end = NowSeconds() + seconds;
    while (NowSeconds() < end) {
        for (auto& b : bots) b->Poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace

// bots, connect and passwordFile must be set, as they are read without a check; the rules in
// ParseCommandLine refuse --bots without the other two. Returns 2 for a malformed address, 1 for
// other failures or a run that found faults, and 0 otherwise.
int RunBots(const CommandLine& cl) {
    std::string error;
    std::optional<std::string> password = ReadPasswordFile(*cl.passwordFile, error);
    if (!password) {
        std::fprintf(stderr, "kavelt: %s\n", error.c_str());
        return 1;
    }
    std::string host;
    int port = 0;
    if (!ParseServerAddress(*cl.connect, NetworkSceneOptions::kDefaultPort, host, port)) {
        std::fprintf(stderr, "kavelt: --connect: \"%s\" is not an address HOST[:PORT]\n", cl.connect->c_str());
        return 2;
    }
    Config cfg;
    EngineSettings settings;
    if (auto err = LoadEngineSettings(AssetsFolder() + "/engine.json", settings)) Log::Warning(err->text);
    cfg.side = std::max(settings.lChunkSideLength, 1);
    // A limit of 0 would keep RequestMissing from asking for anything, so 0 and negative values
    // become 16.
    cfg.maxRequests = settings.lMaxChunkDataRequests > 0 ? settings.lMaxChunkDataRequests : 16;
    cfg.heightRange = std::max(settings.lHeightRange, 0);
    BlockContent blocks;
    // If this load fails the run goes on with the defaults: bots place id 1 and mirror no block
    // rules.
    if (!LoadBlockContent(AssetsFolder() + "/blocks.json", blocks)) {
        cfg.blockIds = static_cast<int>(blocks.blocks.size());
        for (const BlockEntry& b : blocks.blocks) {
            cfg.events.push_back(b.events);
            cfg.solid.push_back(b.transparency == Transparency::solid);
        }
    }

    const int n = *cl.bots;
    const double connectStart = NowSeconds();
    std::vector<std::unique_ptr<Bot>> bots;
    for (int i = 0; i < n; ++i) bots.push_back(std::make_unique<Bot>(i, cfg, host, port, *password));
    // In waves no larger than the server's per-address handshake limit, so none is turned away.
    const int wave = std::max(1, net::NetLimits{}.pendingPerAddress);
    const bool allIn = PollUntil(bots, 30, [&] {
        // The condition also does the work: it starts waiting bots until a full wave is
        // connecting, and each one that gets in or fails makes room for the next. The 30 s cover
        // all the bots together.
        int connecting = static_cast<int>(std::count_if(bots.begin(), bots.end(), [](auto& b) { return b->Connecting(); }));
        for (auto& b : bots)
            if (connecting < wave && !b->Started()) {
                b->StartConnecting();
                ++connecting;
            }
        return std::all_of(bots.begin(), bots.end(), [](auto& b) { return b->Connected() || !b->Failure().empty(); });
    });
    const double connectSeconds = NowSeconds() - connectStart;
    int failed = 0;
    for (auto& b : bots)
        if (!b->Connected()) {
            ++failed;
            std::fprintf(stderr, "kavelt: a bot could not connect: %s\n", b->Failure().empty() ? "no answer" : b->Failure().c_str());
        }
    // Bots still connecting after 30 s end the run. Ones that failed do not, as long as another
    // got in, but the exit code is then 1.
    if (!allIn || failed == n) return 1;

    // Play: 60 steps a second, for --frames steps or until SIGINT/SIGTERM.
    Runtime signalsOnly;  // SIGINT and SIGTERM end the play through the usual watch
    SignalWatch signals(signalsOnly);
    const double start = NowSeconds();
    std::int64_t steps = 0;
    while ((cl.frames < 0 || steps < cl.frames) && !signalsOnly.QuitRequested()) {
        signals.SampleInput();
        const double stepStart = NowSeconds();
        for (auto& b : bots) b->Poll();
        for (auto& b : bots) b->Play(stepStart, true);
        ++steps;
        // The rest of the 1/60 s goes to polling about every half millisecond; with one poll a
        // step, a measured latency could be up to 16.7 ms too long. A step that runs over is not
        // made up for.
        while (NowSeconds() < stepStart + 1.0 / 60) {
            for (auto& b : bots) b->Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const double played = NowSeconds() - start;
    // Every echo in, then every changed chunk checked against the server's.
    PollUntil(bots, 10, [&] { return std::all_of(bots.begin(), bots.end(), [](auto& b) { return b->Settled() || !b->Connected(); }); });
    // Play has stopped, so the bots send no more changes while the copies are compared. A bot
    // still missing echoes after the 10 s is checked all the same.
    for (auto& b : bots)
        if (b->Connected()) b->StartCheck();
    PollUntil(bots, 20, [&] { return std::all_of(bots.begin(), bots.end(), [](auto& b) { return b->CheckDone() || !b->Connected(); }); });

    std::uint64_t sent = 0, echoed = 0, received = 0, lost = 0, mismatched = 0, misordered = 0, checked = 0;
    int dropped = 0;
    std::vector<double> latencies;
    for (auto& b : bots) {
        sent += b->sent;
        echoed += b->echoed;
        received += b->received;
        lost += b->Lost();
        mismatched += b->mismatched;
        misordered += b->misordered;
        checked += b->checked;
        if (!b->Connected() || !b->CheckDone()) ++dropped;
        latencies.insert(latencies.end(), b->latencies.begin(), b->latencies.end());
    }
    const double p50 = Percentile(latencies, 0.5), p99 = Percentile(latencies, 0.99);
    std::printf("Bots: %d bots for %.1f s: changes sent %llu, received %llu (own echoes %llu), lost %llu, mismatched %llu "
                "(of %llu voxels checked), out of order %llu, bots dropped %d; latency p50 %.1f ms, p99 %.1f ms, max %.1f ms; "
                "connected in %.2f s\n",
                n, played, static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received),
                static_cast<unsigned long long>(echoed), static_cast<unsigned long long>(lost),
                static_cast<unsigned long long>(mismatched), static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(misordered), dropped + failed, p50, p99, Percentile(latencies, 1.0), connectSeconds);
    std::fflush(stdout);
    if (cl.report) {
        nlohmann::json j = {{"bots", n},          {"seconds", played},      {"changesSent", sent},
                            {"changesReceived", received}, {"echoes", echoed}, {"lost", lost},
                            {"mismatched", mismatched}, {"voxelsChecked", checked}, {"outOfOrder", misordered},
                            {"botsDropped", dropped + failed}, {"connectSeconds", connectSeconds}, {"latencyMs", {{"p50", p50}, {"p99", p99}, {"max", Percentile(latencies, 1.0)}}}};
        // Written even when the run found faults; failing to write it gives exit code 1 by itself.
        if (FileStatus st = WriteReportFile(*cl.report, j); !st) {
            std::fprintf(stderr, "kavelt: --report: %s\n", st.error.c_str());
            return 1;
        }
    }
    return lost == 0 && mismatched == 0 && misordered == 0 && dropped + failed == 0 ? 0 : 1;
}

}  // namespace kv
