#pragma once
// The one table of the game's remote calls: every message with its argument types, its largest
// size, which way it travels and its handler on the network object (Engine::KaveltNetwork). The
// sender check happens here: a request whose player identifier is not that of the connection it
// arrived on is dropped before its handler runs.
#include <cstdint>
#include <string>

#include "platform/net/MessageTable.h"

namespace kv {

namespace msg {
inline constexpr const char* UpdatePlayerPosition = "UpdatePlayerPosition";
inline constexpr const char* UpdatePlayerRange = "UpdatePlayerRange";
inline constexpr const char* SendVoxelData = "SendVoxelData";
inline constexpr const char* ReceiveVoxelData = "ReceiveVoxelData";
inline constexpr const char* ServerPlaceBlock = "ServerPlaceBlock";
inline constexpr const char* ServerChangeBlock = "ServerChangeBlock";
inline constexpr const char* ReceivePlaceBlock = "ReceivePlaceBlock";
inline constexpr const char* ReceiveChangeBlock = "ReceiveChangeBlock";
// A player's pose: the client's own to the server, forwarded by the server to the players in range.
inline constexpr const char* UpdatePlayerPose = "UpdatePlayerPose";
}  // namespace msg

// The table for chunks of sideLength voxels (the largest chunk text is 4·S³ bytes).
net::MessageTable KaveltMessageTable(int sideLength);

// Chunk data text as bytes: each UTF-16 code unit as two bytes, low byte first.
net::Bytes ChunkTextToBytes(const std::u16string& text);
// The text back from bytes, two bytes per code unit; an odd count gives none.
bool ChunkTextFromBytes(const net::Bytes& bytes, std::u16string& text);

}  // namespace kv
