// The message decoder, for messages the server receives and messages a client receives, on the
// game's table and the host's own messages: what decodes was allowed that way and is within its
// entry's limit, encodes back to exactly the same bytes, and those decode to the same arguments;
// the two directions differ only by the route; what is refused has a reason.
//
// Input: a byte for the chunk side of the game's table (1 + b % 8, so the limit of the largest
// message is within reach), then the message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/FuzzInput.h"
#include "interaction/KaveltMessages.h"
#include "platform/Log.h"
#include "platform/net/MessageTable.h"

namespace {

using kv::fuzz::Check;
using namespace kv::net;

MessageTable Table(int side) {
    MessageTable t = kv::KaveltMessageTable(side);
    // The host's own messages as NetHost adds them, and one of every type that goes both ways.
    t.Add({"@welcome", {NetType::Int}, 16, Route::ToClient, {}});
    t.Add({"@spawn",
           {NetType::String, NetType::Int, NetType::Float, NetType::Float, NetType::Float, NetType::Float,
            NetType::Float, NetType::Float, NetType::Float},
           320, Route::ToClient, {}});
    t.Add({"Every", {NetType::Int, NetType::Float, NetType::String, NetType::Bytes}, 48, Route::Both, {}});
    return t;
}

bool SameValue(const NetValue& a, const NetValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) return std::memcmp(f, &std::get<float>(b), sizeof(float)) == 0;
    return a == b;
}

bool SameArgs(const NetArgs& a, const NetArgs& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameValue(a[i], b[i])) return false;
    return true;
}

void CheckAccepted(const MessageTable& t, const DecodedMessage& m, const std::uint8_t* data, std::size_t size,
                   bool byServer) {
    const MessageEntry& e = *m.entry;
    Check(t.Find(e.name) == &e, "the entry is not the table's");
    Check(size <= e.maxSize, "\"" + e.name + "\" over its limit was accepted");
    Check(e.route != (byServer ? Route::ToClient : Route::ToServer), "\"" + e.name + "\" accepted against its route");
    Check(m.args.size() == e.args.size(), "argument count differs from the entry");
    for (std::size_t i = 0; i < m.args.size(); ++i) {
        Check(TypeOf(m.args[i]) == e.args[i], "argument type differs from the entry");
        if (auto* f = std::get_if<float>(&m.args[i])) Check(std::isfinite(*f), "a float that is not finite");
    }
    std::string error;
    const std::optional<Bytes> again = t.Encode(e.name, m.args, &error);
    Check(again.has_value(), "a decoded message does not encode: " + error);
    Check(again->size() == size && std::memcmp(again->data(), data, size) == 0, "encoded back, the bytes differ");
    const DecodeResult twice = t.Decode(again->data(), again->size(), byServer);
    Check(twice.message.has_value(), "encoded back, the message is refused: " + twice.error);
    Check(twice.message->entry == &e && SameArgs(twice.message->args, m.args), "decoded twice, the arguments differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (kv::Log::SetEchoToStderr(false), true);
    (void)quiet;
    if (size < 1) return 0;
    static MessageTable tables[8] = {Table(1), Table(2), Table(3), Table(4), Table(5), Table(6), Table(7), Table(8)};
    const MessageTable& t = tables[data[0] % 8];
    ++data;
    --size;

    const DecodeResult toServer = t.Decode(data, size, true);
    const DecodeResult toClient = t.Decode(data, size, false);
    for (const DecodeResult* r : {&toServer, &toClient}) {
        Check(r->message.has_value() != !r->error.empty(), "a result with both or neither of a message and a reason");
        if (r->message) CheckAccepted(t, *r->message, data, size, r == &toServer);
    }
    if (toServer.message && toClient.message) {
        Check(toServer.message->entry->route == Route::Both, "accepted both ways but not routed both ways");
        Check(SameArgs(toServer.message->args, toClient.message->args), "the directions decode differently");
    } else if (toServer.message || toClient.message) {
        const DecodeResult& refused = toServer.message ? toClient : toServer;
        Check(refused.error.find(" is not accepted from ") != std::string::npos,
              "the directions differ by more than the route: " + refused.error);
    } else {
        Check(toServer.error == toClient.error || toServer.error.find(" is not accepted from ") != std::string::npos ||
                  toClient.error.find(" is not accepted from ") != std::string::npos,
              "the directions refuse for different reasons: " + toServer.error + " / " + toClient.error);
    }
    return 0;
}
