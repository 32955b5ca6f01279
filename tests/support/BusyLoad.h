#pragma once
// Threads that keep the cores busy while they live, for at most a given time: work that must not
// depend on the machine's load is run beside them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kv::test {

class BusyLoad {
public:
    // threads 0: one per hardware thread.
    explicit BusyLoad(int threads = 0, std::chrono::seconds atMost = std::chrono::seconds(60)) {
        if (threads <= 0) threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
        const auto until = std::chrono::steady_clock::now() + atMost;
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, until] {
                std::uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
                    for (int k = 0; k < 10000; ++k) x = x * 6364136223846793005ull + 1;
                sink_.fetch_add(x, std::memory_order_relaxed);  // the loop is not optimised away
            });
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;
    ~BusyLoad() {
        stop_ = true;
        threads_.clear();  // joins
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::jthread> threads_;
};

}  // namespace kv::test
