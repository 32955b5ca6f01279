/*
 * Builds the table that ties each remote call to its argument types, size limit, direction and
 * handler, and converts chunk text to and from bytes. Requests to the server pass FromItsSender
 * first, then OnNetworkObject finds the component that handles them. Messages to a client skip the
 * sender check, as any player number in them was written by the server. The argument numbers read
 * in a handler have to follow the order used by the calls in KaveltClient and KaveltServer.
 */
#include "interaction/KaveltMessages.h"

#include <glm/glm.hpp>

#include "core/Engine.h"
#include "interaction/KaveltClient.h"
#include "interaction/KaveltServer.h"
#include "interaction/PlayerAvatars.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace kv {
namespace {

using net::IntArg;
using net::NetArgs;
using net::NetType;
using net::PlayerId;
using net::Route;

constexpr NetType I = NetType::Int;
constexpr NetType F = NetType::Float;

// Adds up the encoded header, the arguments and the payload. The payload is the room for the
// contents of a Bytes argument, whose length the type alone does not tell.
std::size_t SizeOf(const char* name, std::initializer_list<NetType> args, std::size_t payload = 0) {
    std::size_t n = net::EncodedHeaderSize(name) + payload;
    for (NetType t : args) n += net::EncodedArgSize(t);
    return n;
}

// Gives null, with a warning, both when there is no network object and when it lacks the
// component; callers then drop the message.
template <class T>
T* OnNetworkObject(const char* message) {
    T* c = Engine::KaveltNetwork ? Engine::KaveltNetwork->GetComponent<T>() : nullptr;
    if (!c) Log::Warning(std::string("Kavelt: \"") + message + "\" arrived while there is no network object; dropped.");
    return c;
}

// The sender check: the identifier in a request must be the one of its connection. The server
// counts the ones that are not and drops a client that keeps sending them.
bool FromItsSender(const char* message, PlayerId from, const NetArgs& a) {
    if (IntArg(a, 0) == from) return true;
    // Without a server component the message is still dropped, just not counted.
    if (auto* s = Engine::KaveltNetwork ? Engine::KaveltNetwork->GetComponent<KaveltServer>() : nullptr)
        s->SpoofedId(from, IntArg(a, 0), message);
    return false;
}

}  // namespace

net::Bytes ChunkTextToBytes(const std::u16string& text) {
    net::Bytes out(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The code unit 0x1234 becomes 0x34, 0x12, whatever the byte order of the machine, so both
        // peers read the same text.
        out[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return out;
}

bool ChunkTextFromBytes(const net::Bytes& bytes, std::u16string& text) {
    // Text is left untouched in this case, so the caller must look at the result before using it.
    if (bytes.size() % 2 != 0) return false;
    text.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}

net::MessageTable KaveltMessageTable(int sideLength) {
    // At least 1, so that a negative side cannot turn into a huge unsigned size.
    const std::size_t s = static_cast<std::size_t>(std::max(sideLength, 1));
    // Two code units, or four bytes, for each voxel: a side of 16 allows 4 * 4096 = 16384 bytes.
    const std::size_t largestChunkText = 4 * s * s * s;
    net::MessageTable t;
    using namespace msg;
    t.Add({UpdatePlayerPosition, {I, I, I, I}, SizeOf(UpdatePlayerPosition, {I, I, I, I}), Route::ToServer,
           [](PlayerId from, const NetArgs& a) {
               // The number in argument 0 is used only for this check; from here on the handlers
               // pass the connection's own number.
               if (!FromItsSender(msg::UpdatePlayerPosition, from, a)) return;
               if (auto* s = OnNetworkObject<KaveltServer>(msg::UpdatePlayerPosition))
                   s->UpdatePlayerPosition(from, IntArg(a, 1), IntArg(a, 2), IntArg(a, 3));
           }});
    t.Add({UpdatePlayerRange, {I, I}, SizeOf(UpdatePlayerRange, {I, I}), Route::ToServer,
           [](PlayerId from, const NetArgs& a) {
               if (!FromItsSender(msg::UpdatePlayerRange, from, a)) return;
               if (auto* s = OnNetworkObject<KaveltServer>(msg::UpdatePlayerRange)) s->UpdatePlayerRange(from, IntArg(a, 1));
           }});
    t.Add({SendVoxelData, {I, I, I, I}, SizeOf(SendVoxelData, {I, I, I, I}), Route::ToServer,
           [](PlayerId from, const NetArgs& a) {
               if (!FromItsSender(msg::SendVoxelData, from, a)) return;
               if (auto* s = OnNetworkObject<KaveltServer>(msg::SendVoxelData))
                   s->SendVoxelData(from, IntArg(a, 1), IntArg(a, 2), IntArg(a, 3));
           }});
    // The only message with a payload; the other size limits follow from the argument types alone.
    t.Add({ReceiveVoxelData, {I, I, I, NetType::Bytes}, SizeOf(ReceiveVoxelData, {I, I, I, NetType::Bytes}, largestChunkText),
           Route::ToClient, [](PlayerId, const NetArgs& a) {
               if (auto* c = OnNetworkObject<KaveltClient>(msg::ReceiveVoxelData))
                   c->ReceiveVoxelData(IntArg(a, 0), IntArg(a, 1), IntArg(a, 2), net::BytesArg(a, 3));
           }});
    // Placing and changing have the same arguments and differ only in names and handlers, so one
    // pass adds both directions for each. The handlers capture the name and the flag by value
    // because they outlive the loop.
    for (bool change : {false, true}) {
        const char* toServer = change ? ServerChangeBlock : ServerPlaceBlock;
        const char* toClient = change ? ReceiveChangeBlock : ReceivePlaceBlock;
        t.Add({toServer, {I, I, I, I, I, I, I, I}, SizeOf(toServer, {I, I, I, I, I, I, I, I}), Route::ToServer,
               [toServer, change](PlayerId from, const NetArgs& a) {
                   if (!FromItsSender(toServer, from, a)) return;
                   auto* s = OnNetworkObject<KaveltServer>(toServer);
                   if (!s) return;
                   if (change)
                       s->ServerChangeBlock(from, IntArg(a, 1), IntArg(a, 2), IntArg(a, 3), IntArg(a, 4), IntArg(a, 5),
                                            IntArg(a, 6), IntArg(a, 7));
                   else
                       s->ServerPlaceBlock(from, IntArg(a, 1), IntArg(a, 2), IntArg(a, 3), IntArg(a, 4), IntArg(a, 5),
                                           IntArg(a, 6), IntArg(a, 7));
               }});
        // Argument 0 is the player who made the change, not the peer that sent this message.
        t.Add({toClient, {I, I, I, I, I, I, I, I}, SizeOf(toClient, {I, I, I, I, I, I, I, I}), Route::ToClient,
               [toClient, change](PlayerId, const NetArgs& a) {
                   auto* c = OnNetworkObject<KaveltClient>(toClient);
                   if (!c) return;
                   if (change)
                       c->ReceiveChangeBlock(IntArg(a, 0), IntArg(a, 1), IntArg(a, 2), IntArg(a, 3), IntArg(a, 4),
                                             IntArg(a, 5), IntArg(a, 6), IntArg(a, 7));
                   else
                       c->ReceivePlaceBlock(IntArg(a, 0), IntArg(a, 1), IntArg(a, 2), IntArg(a, 3), IntArg(a, 4),
                                            IntArg(a, 5), IntArg(a, 6), IntArg(a, 7));
               }});
    }
    // One message serves both ways, so the handler decides by the role of this peer: a server
    // checks and forwards, a client shows the avatar.
    t.Add({UpdatePlayerPose, {I, F, F, F, F}, SizeOf(UpdatePlayerPose, {I, F, F, F, F}), Route::Both,
           [](PlayerId from, const NetArgs& a) {
               const glm::vec3 pos(net::FloatArg(a, 1), net::FloatArg(a, 2), net::FloatArg(a, 3));
               const float yaw = net::FloatArg(a, 4);
               if (!Engine::KaveltNetwork) return;
               if (auto* s = Engine::KaveltNetwork->GetComponent<KaveltServer>(); s && s->IsServerPeer()) {
                   // Checked on the server only: on a client the pose comes from the server but
                   // names another player, so the check would reject it.
                   if (!FromItsSender(msg::UpdatePlayerPose, from, a)) return;
                   s->ForwardPose(from, pos, yaw);
               } else if (auto* avatars = Engine::KaveltNetwork->GetComponent<PlayerAvatars>()) {
                   avatars->ReceivePose(IntArg(a, 0), pos, yaw);
               }
           }});
    return t;
}

}  // namespace kv
