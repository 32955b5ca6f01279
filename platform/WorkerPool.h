#pragma once
// WorkerPool: threads for pure work that the main thread hands out and later collects. A task
// touches only what it was given; whoever collects it applies its result. Two queues: work
// that is waited for soon (now) goes before work done ahead of need (ahead). A task that no
// worker has started when it is waited for runs on the waiting thread, so waiting never sits
// behind a long queue. With 0 workers nothing runs on another thread: a task runs when it is
// waited for.
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kv {

class WorkerTask {
public:
    explicit WorkerTask(std::function<void()> work) : work_(std::move(work)) {}
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;

    // Whether the work has run (or was cancelled before it started).
    bool Done() const { return state_.load(std::memory_order_acquire) >= kDone; }
    // Returns once the work has run; runs it here if nobody has started it. Rethrows what the
    // work threw. A cancelled task returns at once.
    void Wait();
    // A task not started yet will never run; one that runs finishes.
    void Cancel();
    bool Cancelled() const { return state_.load(std::memory_order_acquire) == kCancelled; }

private:
    friend class WorkerPool;
    static constexpr int kQueued = 0, kRunning = 1, kDone = 2, kCancelled = 3;
    // Runs the work if this thread is the first to claim it; false if someone else did.
    bool TryRun();

    std::function<void()> work_;
    std::atomic<int> state_{kQueued};
    std::atomic<int> waiters_{0};  // threads asleep in Wait: only then is a wake-up needed
    std::exception_ptr error_;
};

// Checks done() until it holds or the time is up; whether it held. Between checks the CPU is
// told that this is a wait loop.
template <class Done>
bool SpinUntil(Done done, std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; ++i) {
        if (done()) return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
}

using TaskHandle = std::shared_ptr<WorkerTask>;

class WorkerPool {
public:
    enum class Priority { now, ahead };

    explicit WorkerPool(int workers);
    ~WorkerPool();  // waits for what runs; what has not started runs when waited for
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Workers() const { return static_cast<int>(threads_.size()); }
    // waited: the submitter waits for the task (and does it itself if nobody has started it).
    // A sleeping worker is then woken only when every worker sleeps; the awake ones get to
    // it, and the wake-up, a system call, is saved. Otherwise one is woken whenever none is
    // looking for work, so tasks that wait for each other all get a worker.
    TaskHandle Submit(std::function<void()> work, Priority priority = Priority::now, bool waited = false);
    // Workers asleep now (for tests: a submit must wake one of them).
    int Sleeping() const { return sleepers_.load(std::memory_order_acquire); }

    // One worker per hardware thread beside the main thread's, at least 1.
    static int HardwareWorkers();
    // The process's pool, made on first use with HardwareWorkers() unless SetSharedWorkers
    // chose another size. Main thread only.
    static WorkerPool& Shared();
    // Replaces the shared pool with one of n workers (0: none); the old one finishes its running
    // tasks first, and its queued ones run when waited for. Negative counts are taken as 0.
    static void SetSharedWorkers(int n);

private:
    // Guards the queues for a few instructions at a time: spinning is cheaper than the system
    // calls a contended mutex makes on both sides.
    class QueueLock {
    public:
        void lock();
        void unlock() { held_.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> held_{false};
    };

    void Run(std::stop_token stop);
    TaskHandle Pop();
    void Sleep(const std::stop_token& stop);
    void WakeOneIfIdle();
    bool TakeWakeUp();

    QueueLock queueLock_;
    std::deque<TaskHandle> now_, ahead_;
    std::atomic<int> queued_{0};    // tasks in the two queues
    std::atomic<int> spinning_{0};  // workers looking for work without sleeping
    std::atomic<int> sleepers_{0};  // workers asleep, or about to be
    std::atomic<int> pendingWakes_{0};  // sent and not yet taken by a sleeper
    std::atomic<unsigned> wakeups_{0};  // what sleepers wait on: bumped for every wake-up
    std::vector<std::jthread> threads_;
};

}  // namespace kv
