#pragma once
// CPace over ristretto255 with SHA-512 (the CFRG's balanced password-authenticated key exchange),
// built on libsodium. Both sides derive a generator from the password-related string (PRS), the
// channel identifier (CI) and the session id (sid); each sends its share Y = y·g and derives
// K = y·Y_peer and from it the intermediate session key ISK. Someone who watches gets nothing to
// test a password against; someone who takes part without the password gets one guess per run.
//
// The functions are the steps of the protocol, exposed one by one so that each can be checked
// against the published test vectors. Every one that takes a point from outside fails (none)
// on an encoding that is not a valid ristretto255 element or on a result that is the identity.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/net/NetValue.h"

namespace kv::net::cpace {

inline constexpr std::size_t kPointBytes = 32;
inline constexpr std::size_t kScalarBytes = 32;
inline constexpr std::size_t kIskBytes = 64;
inline constexpr std::size_t kTagBytes = 64;
inline constexpr std::string_view kDsi = "CPaceRistretto255";

using Point = std::array<std::uint8_t, kPointBytes>;
using Scalar = std::array<std::uint8_t, kScalarBytes>;
using Isk = std::array<std::uint8_t, kIskBytes>;
using Tag = std::array<std::uint8_t, kTagBytes>;

// The length in LEB128, then the bytes.
void AppendWithLength(Bytes& out, const std::uint8_t* data, std::size_t size);
void AppendWithLength(Bytes& out, std::string_view text);
Bytes LvCat(std::initializer_list<std::string_view> parts);

// lv_cat(DSI, PRS, zero padding, CI, sid): the padding makes DSI and PRS fill SHA-512's first block.
Bytes GeneratorString(std::string_view prs, std::string_view ci, std::string_view sid);
// The generator: SHA-512 of the generator string mapped to the group (none if the map fails).
std::optional<Point> CalculateGenerator(std::string_view prs, std::string_view ci, std::string_view sid);

// A fresh secret scalar, uniform in [1, order).
Scalar SampleScalar();
// y·X; none when X is not a valid encoding or the result is the identity (the party must abort).
std::optional<Point> ScalarMultVfy(const Scalar& y, const Point& x);

// The initiator-responder transcript lv_cat(Ya, ADa) || lv_cat(Yb, ADb).
Bytes TranscriptIr(const Point& ya, std::string_view adA, const Point& yb, std::string_view adB);
// ISK = SHA-512(lv_cat(DSI || "_ISK", sid, K) || transcript).
Isk IntermediateSessionKey(std::string_view sid, const Point& k, const Bytes& transcript);

// Explicit key confirmation: each side tags the message it sent with HMAC-SHA-512 under
// mac_key = SHA-512("CPaceMac" || sid || ISK).
Tag ConfirmationTag(const Isk& isk, std::string_view sid, const Point& y, std::string_view ad);

inline std::string_view View(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }
template <std::size_t N>
std::string_view View(const std::array<std::uint8_t, N>& a) {
    return View(a.data(), N);
}

}  // namespace kv::net::cpace
