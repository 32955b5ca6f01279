// What a connection costs the server before it has proved anything, beside what an X25519 key
// pair and one exchange cost (the key generation every connection needs anyway): the hello alone
// (one hash to the group, one scalar multiplication) and the hello with a client share that does
// not hold the password (one more multiplication and the hashes). The whole exchange on both
// sides is measured too, with the Argon2 hash already made, as a client that reconnects has it.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include "platform/net/Handshake.h"

namespace kv {
namespace {

const net::Salt& BenchSalt() {
    static const net::Salt salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    return salt;
}

const net::Key32& ServerKey() {
    static const net::Key32 key = *net::DerivePasswordKey("bench password", BenchSalt());
    return key;
}

void BM_Handshake_X25519KeyPairAndExchange(benchmark::State& state) {
    net::NetCryptoReady();
    unsigned char pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES], peer[crypto_kx_PUBLICKEYBYTES];
    unsigned char peerSk[crypto_kx_SECRETKEYBYTES], rx[crypto_kx_SESSIONKEYBYTES], tx[crypto_kx_SESSIONKEYBYTES];
    crypto_kx_keypair(peer, peerSk);
    for (auto _ : state) {
        crypto_kx_keypair(pk, sk);
        benchmark::DoNotOptimize(crypto_kx_server_session_keys(rx, tx, pk, sk, peer));
        benchmark::DoNotOptimize(rx);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Handshake_X25519KeyPairAndExchange);

void BM_Handshake_ServerHello(benchmark::State& state) {
    const net::Key32& key = ServerKey();
    for (auto _ : state) {
        net::ServerHandshake server(key, BenchSalt());
        benchmark::DoNotOptimize(server.Hello());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Handshake_ServerHello);

void BM_Handshake_ServerRefusesAWrongPassword(benchmark::State& state) {
    const net::Key32& key = ServerKey();
    net::DerivePasswordKey("a wrong guess", BenchSalt());
    // A share answering another hello: the server multiplies, hashes and finds the tag wrong.
    net::ServerHandshake other(key, BenchSalt());
    const net::Bytes otherHello = other.Hello();
    net::ClientHandshake guesser("a wrong guess");
    const net::Bytes share = guesser.Receive(otherHello.data(), otherHello.size()).reply;
    for (auto _ : state) {
        net::ServerHandshake server(key, BenchSalt());
        benchmark::DoNotOptimize(server.Hello());
        net::HandshakeStep s = server.Receive(share.data(), share.size());
        if (!s.wrongPassword) state.SkipWithError("the share was not refused as a wrong password");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Handshake_ServerRefusesAWrongPassword);

void BM_Handshake_WholeExchange(benchmark::State& state) {
    const net::Key32& key = ServerKey();
    for (auto _ : state) {
        net::ServerHandshake server(key, BenchSalt());
        net::ClientHandshake client("bench password");
        const net::Bytes hello = server.Hello();
        const net::HandshakeStep share = client.Receive(hello.data(), hello.size());
        const net::HandshakeStep confirm = server.Receive(share.reply.data(), share.reply.size());
        const net::HandshakeStep done = client.Receive(confirm.reply.data(), confirm.reply.size());
        if (!done.done) state.SkipWithError("the exchange did not finish");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Handshake_WholeExchange);

}  // namespace
}  // namespace kv
