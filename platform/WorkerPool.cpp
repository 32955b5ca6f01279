#include "platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace kv {
namespace {
constexpr int kSpinners = 2;
}  // namespace

bool WorkerTask::TryRun() {
    int expected = kQueued;
    if (!state_.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) return false;
    try {
        work_();
    } catch (...) {
        error_ = std::current_exception();
    }
    work_ = nullptr;  // what the work captured goes now, on the thread that ran it
    state_.store(kDone, std::memory_order_release);
    if (waiters_.load(std::memory_order_acquire) > 0) state_.notify_all();
    return true;
}

void WorkerTask::Wait() {
    if (!TryRun() && !Done()) {
        // The work is running elsewhere and usually ends within microseconds: look a while
        // before sleeping, since a wake-up costs more than that.
        SpinUntil([this] { return Done(); }, std::chrono::microseconds(50));
        if (!Done()) {
            waiters_.fetch_add(1, std::memory_order_acq_rel);
            for (int s = state_.load(std::memory_order_acquire); s < kDone; s = state_.load(std::memory_order_acquire))
                state_.wait(s, std::memory_order_acquire);
            waiters_.fetch_sub(1, std::memory_order_acq_rel);
        }
    }
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerTask::Cancel() {
    int expected = kQueued;
    if (state_.compare_exchange_strong(expected, kCancelled, std::memory_order_acq_rel)) {
        work_ = nullptr;
        if (waiters_.load(std::memory_order_acquire) > 0) state_.notify_all();
    }
}

void WorkerPool::QueueLock::lock() {
    for (int spins = 0;;) {
        if (!held_.exchange(true, std::memory_order_acquire)) return;
        while (held_.load(std::memory_order_relaxed)) {
            // The holder may have lost its processor: after a while, let it have ours.
            if (++spins > 256)
                std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
            else
                __builtin_ia32_pause();
#endif
        }
    }
}

WorkerPool::WorkerPool(int workers) {
    threads_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token stop) { Run(stop); });
}

WorkerPool::~WorkerPool() {
    {
        // Tasks nobody started stay queued in their handles: a later Wait runs them there.
        std::lock_guard lock(queueLock_);
        now_.clear();
        ahead_.clear();
        queued_.store(0);
    }
    for (std::jthread& t : threads_) t.request_stop();
    wakeups_.fetch_add(1);
    wakeups_.notify_all();
    threads_.clear();  // joins
}

TaskHandle WorkerPool::Submit(std::function<void()> work, Priority priority, bool waited) {
    auto task = std::make_shared<WorkerTask>(std::move(work));
    if (threads_.empty()) return task;  // runs when waited for
    {
        std::lock_guard lock(queueLock_);
        (priority == Priority::now ? now_ : ahead_).push_back(task);
        queued_.fetch_add(1);
    }
    // A wake-up is a system call: none while a worker looks for work. A woken worker that
    // takes a task while more wait wakes the next one.
    if (!waited || sleepers_.load() == Workers()) WakeOneIfIdle();
    return task;
}

void WorkerPool::WakeOneIfIdle() {
    // Only when nobody is looking for work and no wake-up is on its way: the worker it wakes
    // wakes the next if more work waits, so a burst of submits costs the submitting thread
    // one system call, not one each.
    if (spinning_.load() > 0 || pendingWakes_.load() > 0 || sleepers_.load() == 0) return;
    pendingWakes_.fetch_add(1);
    wakeups_.fetch_add(1);
    wakeups_.notify_one();
}

TaskHandle WorkerPool::Pop() {
    if (queued_.load() <= 0) return nullptr;
    std::lock_guard lock(queueLock_);
    std::deque<TaskHandle>& queue = now_.empty() ? ahead_ : now_;
    if (queue.empty()) return nullptr;  // another worker was first, or the pool is going away
    TaskHandle task = std::move(queue.front());
    queue.pop_front();
    queued_.fetch_sub(1);
    return task;
}

bool WorkerPool::TakeWakeUp() {
    int pending = pendingWakes_.load();
    while (pending > 0)
        if (pendingWakes_.compare_exchange_weak(pending, pending - 1)) return true;
    return false;
}

void WorkerPool::Sleep(const std::stop_token& stop) {
    // Sequentially consistent with WakeOneIfIdle: a wake-up sent before this loads the counter is
    // pending, and taken here instead of sleeping; one sent after it ends the wait.
    sleepers_.fetch_add(1);
    for (;;) {
        const unsigned seen = wakeups_.load();
        if (TakeWakeUp() || queued_.load() > 0 || stop.stop_requested()) break;
        wakeups_.wait(seen);
    }
    sleepers_.fetch_sub(1);
}

void WorkerPool::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (TaskHandle task = Pop()) {
            if (queued_.load() > 0) WakeOneIfIdle();
            task->TryRun();  // false: the main thread took it while it waited
            continue;
        }
        // Work comes in bursts (a spawn sequence): a couple of workers look for more a while
        // before sleeping; more would take the processor from the main thread for nothing.
        if (spinning_.fetch_add(1) < kSpinners) {
            const bool found = SpinUntil([&] { return queued_.load() > 0 || stop.stop_requested(); },
                                         std::chrono::microseconds(200));
            spinning_.fetch_sub(1);
            if (found) continue;
        } else {
            spinning_.fetch_sub(1);
        }
        Sleep(stop);
    }
}

int WorkerPool::HardwareWorkers() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::max(1, static_cast<int>(hardware) - 1);
}

namespace {
std::unique_ptr<WorkerPool>& SharedSlot() {
    static std::unique_ptr<WorkerPool> pool;
    return pool;
}
}  // namespace

WorkerPool& WorkerPool::Shared() {
    std::unique_ptr<WorkerPool>& pool = SharedSlot();
    if (!pool) pool = std::make_unique<WorkerPool>(HardwareWorkers());
    return *pool;
}

void WorkerPool::SetSharedWorkers(int n) {
    std::unique_ptr<WorkerPool>& pool = SharedSlot();
    pool.reset();
    pool = std::make_unique<WorkerPool>(std::max(n, 0));
}

}  // namespace kv
