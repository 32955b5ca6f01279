#pragma once
// The network objects of the game scene, when the game runs as a server or as a client: the
// ConnectionInitializer with the network object's template (KaveltServer, KaveltClient and the
// player avatars) and the avatar template, a box with the player's number over it.
#include <string>
#include <vector>

namespace kv {

class Runtime;

struct NetworkSceneOptions {
    enum class Mode { None, Server, Client };
    static inline Mode mode = Mode::None;
    static inline std::string host;       // client: the server's address
    static inline int port = 0;
    static inline std::string password;   // from --password-file
    static inline int maxPlayers = 8;
    static inline double idleSeconds = 30;  // a player that sends nothing for this long is dropped
    static inline float autosaveSeconds = 60;
    static inline float serverChunkTimeout = 60;  // when the engine settings have none
    static inline std::vector<std::string> serverLimits;  // NAME=N (interaction/ServerLimits.h), checked before
    static constexpr int kDefaultPort = 7777;
};

// Adds the network objects for NetworkSceneOptions::mode (nothing for Mode::None) and switches the
// engine to network mode. Called by the game scene builder, before the components are created.
// The server's limits are its defaults, the speed limit derived from the player's own speeds
// (PlayerSpeedLimit), then serverLimits.
void AddNetworkObjects(Runtime& rt);

// Units a second a client's position may move across the ground on the server: twice the fastest a
// player moves by itself (walking with the speed boost, or flying), both stick axes held.
double PlayerSpeedLimit();

}  // namespace kv
