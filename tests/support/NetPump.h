#pragma once
// Loopback network tests: poll peers until a condition holds or a deadline passes. Each poll waits
// at most a millisecond for traffic, so a test never waits on the clock without a bound.
#include <chrono>
#include <functional>
#include <initializer_list>

#include "platform/net/NetHost.h"

namespace kv::nettest {

inline constexpr double kDeadlineSeconds = 10;

// Polls the hosts (and runs `also` once a round) until done() or the deadline; returns done().
inline bool PumpUntil(const std::function<bool()>& done, std::initializer_list<net::NetHost*> hosts,
                      const std::function<void()>& also = {}, double seconds = kDeadlineSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        for (net::NetHost* h : hosts) h->Poll(0.0005);
        if (also) also();
    }
    return true;
}

// Polls for a fixed number of rounds: for checking that something does NOT happen.
inline void PumpRounds(int rounds, std::initializer_list<net::NetHost*> hosts, const std::function<void()>& also = {}) {
    for (int i = 0; i < rounds; ++i) {
        for (net::NetHost* h : hosts) h->Poll(0.0005);
        if (also) also();
    }
}

}  // namespace kv::nettest
