#pragma once
// MessageTable: every remote call a peer understands — its name, argument types, largest encoded
// size, which way it may travel and its handler. Encoding and decoding go through the table, so a
// message that is unknown, too large or has the wrong arguments never reaches a handler.
//
// Encoding (little endian): u8 name length, name, u8 argument count, then per argument a u8 type
// and its value — int and float 4 bytes, string and bytes a u32 length and the bytes.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/NetValue.h"

namespace kv::net {

enum class Route : std::uint8_t {
    ToServer,  // a client calls the server
    ToClient,  // the server calls one player
    Both,
};

using MessageHandler = std::function<void(PlayerId from, const NetArgs& args)>;

struct MessageEntry {
    std::string name;
    std::vector<NetType> args;
    std::size_t maxSize = 0;  // largest encoded message in bytes
    Route route = Route::ToServer;
    MessageHandler handler;   // may be empty: the message is checked and then dropped
};

struct DecodedMessage {
    const MessageEntry* entry = nullptr;
    NetArgs args;
};

struct DecodeResult {
    std::optional<DecodedMessage> message;
    std::string error;  // why the message was refused, when it was
};

class MessageTable {
public:
    // Adds or replaces the entry of entry.name; names are at most 255 bytes.
    void Add(MessageEntry entry);
    // Gives an existing entry a new handler; false when there is no such entry.
    bool SetHandler(const std::string& name, MessageHandler handler);
    const MessageEntry* Find(std::string_view name) const;
    const std::vector<MessageEntry>& Entries() const { return entries_; }
    std::size_t LargestMessage() const { return largest_; }

    // The encoded call; empty with error set when the arguments do not fit the entry.
    std::optional<Bytes> Encode(const std::string& name, const NetArgs& args, std::string* error = nullptr) const;
    // Checks everything: known name, allowed route for the side that receives it, size, argument
    // count and types, lengths, finite floats, no bytes left over.
    DecodeResult Decode(const std::uint8_t* data, std::size_t size, bool receivedByServer) const;

private:
    std::vector<MessageEntry> entries_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::size_t largest_ = 0;
};

// Encoded size of one argument of a type with a given payload length (strings and bytes).
std::size_t EncodedArgSize(NetType type, std::size_t payload = 0);
// Encoded size of a message with this name and these argument sizes.
std::size_t EncodedHeaderSize(std::string_view name);

}  // namespace kv::net
