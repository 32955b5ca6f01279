/*
 * Parses the address text without throwing and builds all three strings from the parsed form, so
 * different spellings of one valid address share a group.
 */
#include "platform/net/PeerAddress.h"

#include <asio/ip/address.hpp>

namespace kv::net {

PeerAddress DescribePeer(const std::string& address, int port) {
    asio::error_code ec;
    asio::ip::address addr = asio::ip::make_address(address, ec);
    const std::string portText = ":" + std::to_string(port);
    if (ec) return {address, address, address + portText};
    if (addr.is_v6() && addr.to_v6().is_v4_mapped())
        addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
    if (addr.is_v4()) {
        const std::string ip = addr.to_string();
        return {ip, ip, ip + portText};
    }
    asio::ip::address_v6 v6 = addr.to_v6();
    const std::string ip = v6.to_string();
    asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    // Bytes 8 to 15 are the low half of the address; zeroing them gives peers that differ only
    // there the same group.
    for (std::size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
    return {ip, asio::ip::address_v6(bytes).to_string() + "/64", "[" + ip + "]" + portText};
}

}  // namespace kv::net
