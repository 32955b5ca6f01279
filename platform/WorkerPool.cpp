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

WorkerPool::WorkerPool(int workers) {
    threads_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token stop) { Run(stop); });
}

WorkerPool::~WorkerPool() {
    {
        // Tasks nobody started stay queued in their handles: a later Wait runs them there.
        std::lock_guard lock(mutex_);
        now_.clear();
        ahead_.clear();
        queued_.store(0, std::memory_order_release);
    }
    for (std::jthread& t : threads_) t.request_stop();
    wake_.notify_all();
    threads_.clear();  // joins
}

TaskHandle WorkerPool::Submit(std::function<void()> work, Priority priority) {
    auto task = std::make_shared<WorkerTask>(std::move(work));
    if (threads_.empty()) return task;  // runs when waited for
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        (priority == Priority::now ? now_ : ahead_).push_back(task);
        const int queued = queued_.fetch_add(1, std::memory_order_acq_rel) + 1;
        // Workers that are looking for work find it without a wake-up, which is a system call.
        wake = sleepers_ > 0 && queued > spinning_.load(std::memory_order_acquire);
    }
    if (wake) wake_.notify_one();
    return task;
}

TaskHandle WorkerPool::Pop() {
    // A worker first claims one of the queued tasks by the count, so that one queued task lets
    // one worker at the lock, not all that are looking.
    int queued = queued_.load(std::memory_order_acquire);
    do {
        if (queued <= 0) return nullptr;
    } while (!queued_.compare_exchange_weak(queued, queued - 1, std::memory_order_acq_rel));
    std::lock_guard lock(mutex_);
    std::deque<TaskHandle>& queue = now_.empty() ? ahead_ : now_;
    if (queue.empty()) return nullptr;  // the pool is going away
    TaskHandle task = std::move(queue.front());
    queue.pop_front();
    return task;
}

void WorkerPool::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (TaskHandle task = Pop()) {
            task->TryRun();  // false: the main thread took it while it waited
            continue;
        }
        // Work comes in bursts (a spawn sequence): a couple of workers look for more a while
        // before sleeping; more would take the processor from the main thread for nothing.
        if (spinning_.fetch_add(1, std::memory_order_acq_rel) < kSpinners) {
            const bool found = SpinUntil(
                [&] { return queued_.load(std::memory_order_acquire) > 0 || stop.stop_requested(); },
                std::chrono::microseconds(200));
            spinning_.fetch_sub(1, std::memory_order_acq_rel);
            if (found) continue;
        } else {
            spinning_.fetch_sub(1, std::memory_order_acq_rel);
        }
        std::unique_lock lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, stop, [this] { return queued_.load(std::memory_order_acquire) > 0; });
        --sleepers_;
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
