#pragma once
// The values a remote call carries: 32-bit ints, floats, strings and byte arrays, and the
// identifiers of the peers (the server is player 0).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kv::net {

using PlayerId = int;
inline constexpr PlayerId kServerPlayer = 0;
inline constexpr PlayerId kNoPlayer = -1;

enum class NetType : std::uint8_t { Int = 1, Float = 2, String = 3, Bytes = 4 };

using Bytes = std::vector<std::uint8_t>;
using NetValue = std::variant<std::int32_t, float, std::string, Bytes>;
using NetArgs = std::vector<NetValue>;

const char* NetTypeName(NetType type);
NetType TypeOf(const NetValue& value);

// Typed reads of arguments a message table has already checked.
inline std::int32_t IntArg(const NetArgs& a, std::size_t i) { return std::get<std::int32_t>(a[i]); }
inline float FloatArg(const NetArgs& a, std::size_t i) { return std::get<float>(a[i]); }
inline const std::string& StringArg(const NetArgs& a, std::size_t i) { return std::get<std::string>(a[i]); }
inline const Bytes& BytesArg(const NetArgs& a, std::size_t i) { return std::get<Bytes>(a[i]); }

}  // namespace kv::net
