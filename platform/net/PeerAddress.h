#pragma once
// How a server names the address a connection comes from, and which addresses its per-address
// limits count together. A dual-stack socket reports IPv4 peers as IPv4-mapped IPv6 addresses
// (::ffff:a.b.c.d); they are named and counted as the IPv4 address they are. An IPv6 peer counts
// with its whole /64, the block one site is normally given, so a site cannot pass a per-address
// limit by taking a new address from its own block.
#include <string>

namespace kv::net {

struct PeerAddress {
    std::string ip;     // "a.b.c.d" or the IPv6 text
    std::string group;  // what limits count: the IPv4 address, or the IPv6 "prefix::/64"
    std::string shown;  // for logs: "a.b.c.d:port" or "[v6]:port"
};

// From the address text and port a socket reports; text that is no address is kept as it is.
PeerAddress DescribePeer(const std::string& address, int port);

}  // namespace kv::net
