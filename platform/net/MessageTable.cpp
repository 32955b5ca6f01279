/*
 * Keeps the list of known messages and turns calls into bytes and back, with each entry as the
 * contract for both directions. The entries sit in a vector and a map from name to index finds
 * them, so the two must change together. Encode checks the arguments and the total size before it
 * builds any output, and Decode walks the received bytes with a position that it tests against the
 * frame size before it reads on. Both report a refusal as text instead of throwing. Add also
 * maintains the largest size limit over all entries.
 */
#include "platform/net/MessageTable.h"

#include <cmath>
#include <cstring>

namespace kv::net {

const char* NetTypeName(NetType type) {
    switch (type) {
        case NetType::Int: return "int";
        case NetType::Float: return "float";
        case NetType::String: return "string";
        case NetType::Bytes: return "bytes";
    }
    return "unknown";
}

NetType TypeOf(const NetValue& value) {
    switch (value.index()) {
        case 0: return NetType::Int;
        case 1: return NetType::Float;
        case 2: return NetType::String;
        default: return NetType::Bytes;
    }
}

// Counts the type byte plus four bytes, which hold the number itself or the payload length. An int
// takes 5 bytes whatever payload says, and a 4-byte string takes 1 + 4 + 4 = 9.
std::size_t EncodedArgSize(NetType type, std::size_t payload) {
    return type == NetType::Int || type == NetType::Float ? 1 + 4 : 1 + 4 + payload;
}

std::size_t EncodedHeaderSize(std::string_view name) { return 1 + name.size() + 1; }

namespace {

void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Each byte is widened before its shift, so the top byte does not pass through a signed int. Bytes
// 01 02 00 00 give 1 + 512 = 513 whatever the host's byte order.
std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::size_t PayloadOf(const NetValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return s->size();
    if (auto* b = std::get_if<Bytes>(&v)) return b->size();
    return 0;
}

}  // namespace

// Empty names and names over 255 bytes are dropped without a report, because the name length
// travels in one byte that Decode refuses when it is 0. A replaced entry keeps its index, while a
// new one can make the vector move its storage, so pointers obtained from Find should not be kept
// across a call.
void MessageTable::Add(MessageEntry entry) {
    if (entry.name.empty() || entry.name.size() > 255) return;
    if (auto it = byName_.find(entry.name); it != byName_.end()) {
        entries_[it->second] = std::move(entry);
    } else {
        // The index is stored before the move below, which leaves entry.name unusable as a key.
        byName_[entry.name] = entries_.size();
        entries_.push_back(std::move(entry));
    }
    // Recomputed over all entries, since replacing the one with the highest limit may lower the
    // maximum.
    largest_ = 0;
    for (const MessageEntry& e : entries_) largest_ = std::max(largest_, e.maxSize);
}

bool MessageTable::SetHandler(const std::string& name, MessageHandler handler) {
    auto it = byName_.find(name);
    if (it == byName_.end()) return false;
    entries_[it->second].handler = std::move(handler);
    return true;
}

const MessageEntry* MessageTable::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &entries_[it->second];
}

std::optional<Bytes> MessageTable::Encode(const std::string& name, const NetArgs& args, std::string* error) const {
    auto fail = [&](std::string why) -> std::optional<Bytes> {
        if (error) *error = "cannot send \"" + name + "\": " + why;
        return std::nullopt;
    };
    const MessageEntry* entry = Find(name);
    if (!entry) return fail("no such message");
    if (args.size() != entry->args.size()) return fail("wrong number of arguments");
    std::size_t size = EncodedHeaderSize(name);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (TypeOf(args[i]) != entry->args[i])
            return fail("argument " + std::to_string(i + 1) + " is not " + NetTypeName(entry->args[i]));
        // A message "hit" with an int and a 4-byte string adds up to 5 + 5 + 9 = 19 bytes, exactly
        // what the code below writes.
        size += EncodedArgSize(entry->args[i], PayloadOf(args[i]));
    }
    if (size > entry->maxSize) return fail("over its limit of " + std::to_string(entry->maxSize) + " bytes");
    Bytes out;
    out.reserve(size);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<std::uint8_t>(args.size()));
    for (const NetValue& v : args) {
        out.push_back(static_cast<std::uint8_t>(TypeOf(v)));
        if (auto* i = std::get_if<std::int32_t>(&v)) {
            PutU32(out, static_cast<std::uint32_t>(*i));
        } else if (auto* f = std::get_if<float>(&v)) {
            std::uint32_t bits;
            std::memcpy(&bits, f, 4);
            PutU32(out, bits);
        } else if (auto* s = std::get_if<std::string>(&v)) {
            PutU32(out, static_cast<std::uint32_t>(s->size()));
            out.insert(out.end(), s->begin(), s->end());
        } else {
            const Bytes& b = std::get<Bytes>(v);
            PutU32(out, static_cast<std::uint32_t>(b.size()));
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    return out;
}

DecodeResult MessageTable::Decode(const std::uint8_t* data, std::size_t size, bool receivedByServer) const {
    auto fail = [](std::string why) { return DecodeResult{std::nullopt, std::move(why)}; };
    if (size < 2) return fail("a message of " + std::to_string(size) + " bytes is too short");
    const std::size_t nameLen = data[0];
    // Besides the name there must be room for its length byte and the argument count: a 5-byte
    // name needs at least 7 bytes.
    if (nameLen == 0 || 1 + nameLen + 1 > size) return fail("the message name does not fit the frame");
    std::string_view name(reinterpret_cast<const char*>(data + 1), nameLen);
    const MessageEntry* entry = Find(name);
    std::string quoted = "\"" + std::string(name) + "\"";
    if (!entry) return fail("unknown message " + quoted);
    if (size > entry->maxSize)
        return fail(quoted + " of " + std::to_string(size) + " bytes is over its limit of " +
                    std::to_string(entry->maxSize));
    if (receivedByServer && entry->route == Route::ToClient) return fail(quoted + " is not accepted from a client");
    if (!receivedByServer && entry->route == Route::ToServer) return fail(quoted + " is not accepted from the server");
    std::size_t pos = 1 + nameLen;
    const std::size_t count = data[pos++];
    if (count != entry->args.size())
        return fail(quoted + " has " + std::to_string(count) + " arguments instead of " +
                    std::to_string(entry->args.size()));
    DecodedMessage msg;
    msg.entry = entry;
    msg.args.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string which = quoted + " argument " + std::to_string(i + 1);
        if (pos >= size) return fail(which + " is missing");
        const NetType want = entry->args[i];
        if (data[pos] != static_cast<std::uint8_t>(want))
            return fail(which + " is not " + NetTypeName(want));
        ++pos;
        // pos is at most size here, because the type byte was inside the frame, so the unsigned
        // subtraction cannot wrap.
        if (size - pos < 4) return fail(which + " is cut short");
        const std::uint32_t word = GetU32(data + pos);
        pos += 4;
        switch (want) {
            case NetType::Int: msg.args.emplace_back(static_cast<std::int32_t>(word)); break;
            case NetType::Float: {
                float f;
                std::memcpy(&f, &word, 4);
                if (!std::isfinite(f)) return fail(which + " is not a finite number");
                msg.args.emplace_back(f);
                break;
            }
            case NetType::String:
            case NetType::Bytes:
                // Comparing with what remains avoids adding a length chosen by the peer to pos,
                // which could overflow. With 10 bytes left, a length of 11 is refused before any
                // copy.
                if (word > size - pos) return fail(which + " is longer than the frame");
                if (want == NetType::String)
                    msg.args.emplace_back(std::string(reinterpret_cast<const char*>(data + pos), word));
                else
                    msg.args.emplace_back(Bytes(data + pos, data + pos + word));
                pos += word;
                break;
        }
    }
    if (pos != size) return fail(quoted + " has " + std::to_string(size - pos) + " bytes left over");
    return {std::move(msg), {}};
}

}  // namespace kv::net
