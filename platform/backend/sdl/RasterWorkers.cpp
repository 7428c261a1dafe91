// The rasterising threads: one mutex over both lanes, since tasks take milliseconds and contention is nil.
#include "platform/backend/sdl/RasterWorkers.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine {

// Runs queued tasks on a fixed set of threads fed from two queues. Add fills a queue and wakes the
// threads; Run takes frame work first and background work only while fewer than `backgroundLimit`
// such tasks run; RunItem lowers the group's count, which Wait and Finished read. Queues, counters
// and group fields change under the one mutex, which is free while a task runs. With 7 threads the
// background limit is 3; with one thread it is still 1, so that lane gets a turn.
RasterWorkers::RasterWorkers(int threads)
    : threadCount(std::max(1, threads)), backgroundLimit(std::max(1, threadCount / 2)) {}

RasterWorkers::~RasterWorkers() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        // Nobody waits for queued work any more: the renderer is going away with its caches.
        backgroundQueue.clear();
        frameQueue.clear();
    }
    work.notify_all();
    // Joined with the mutex free: a worker must take it again to count its running task and see
    // `stopping`.
    for (std::thread& t : threads) t.join();
}

int RasterWorkers::DefaultThreads() {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    // A container or `taskset` may give the process fewer cores than the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int allowed = CPU_COUNT(&set);
        // `cores` is 0 when the count is unknown, and `allowed` then stands alone. 16 cores with 4
        // allowed gives 4, hence 3 workers.
        if (allowed > 0 && (cores <= 0 || allowed < cores)) cores = allowed;
    }
#endif
    return std::max(1, cores - 1);
}

void RasterWorkers::Start() {
    std::lock_guard lock(mutex);
    if (!stopping) StartLocked();
}

void RasterWorkers::StartLocked() {
    // A non-empty vector marks the threads as started, so Add can call this every time.
    if (!threads.empty()) return;
    threads.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i) threads.emplace_back([this] { Run(); });
}

void RasterWorkers::Add(const std::shared_ptr<Group>& group, Lane lane, std::vector<Task> tasks) {
    if (tasks.empty()) return;
    bool toFrame = false;
    {
        std::lock_guard lock(mutex);
        if (stopping || group->cancelled) return;
        StartLocked();
        toFrame = lane == Lane::Frame || group->promoted;
        std::deque<Item>& queue = toFrame ? frameQueue : backgroundQueue;
        for (Task& t : tasks) {
            queue.push_back({std::move(t), group});
            // Counted under the same lock as the queueing. A task that adds to its own group does
            // so before its own count is dropped, so the group never looks finished in between.
            ++group->unfinished;
        }
    }
    work.notify_all();
    // A thread waiting for a frame helps with frame work as soon as there is some.
    if (toFrame) done.notify_all();
}

void RasterWorkers::Promote(const std::shared_ptr<Group>& group) {
    {
        std::lock_guard lock(mutex);
        group->promoted = true;
        // Stable, so the moved tasks keep their order and so do those left behind. `unfinished`
        // stays as it is: the tasks only change queue.
        auto it = std::stable_partition(backgroundQueue.begin(), backgroundQueue.end(),
                                        [&](const Item& item) { return item.group != group; });
        for (auto moved = it; moved != backgroundQueue.end(); ++moved)
            frameQueue.push_back(std::move(*moved));
        backgroundQueue.erase(it, backgroundQueue.end());
    }
    work.notify_all();
}

bool RasterWorkers::Cancel(const std::shared_ptr<Group>& group) {
    {
        std::lock_guard lock(mutex);
        if (group->promoted) return false;
        group->cancelled = true;
        auto it = std::remove_if(backgroundQueue.begin(), backgroundQueue.end(),
                                 [&](const Item& item) { return item.group == group; });
        // Only queued tasks are subtracted: with 2 queued and 1 running, 3 becomes 1, and RunItem
        // takes off the last.
        group->unfinished -= static_cast<int>(backgroundQueue.end() - it);
        backgroundQueue.erase(it, backgroundQueue.end());
    }
    done.notify_all();
    return true;
}

bool RasterWorkers::Finished(const Group& group) {
    std::lock_guard lock(mutex);
    return group.unfinished == 0;
}

void RasterWorkers::RunItem(std::unique_lock<std::mutex>& lock, Item item, bool background) {
    if (background) ++backgroundRunning;
    lock.unlock();
    item.task();
    // The task's captures are released before it counts as done, so whatever it shared is let go first.
    item.task = nullptr;
    lock.lock();
    if (background) --backgroundRunning;
    --item.group->unfinished;
    done.notify_all();
    // One slot was freed, so one worker is woken to look at the background queue again.
    if (background) work.notify_one();
}

void RasterWorkers::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [this] {
            return stopping || !frameQueue.empty() ||
                   (!backgroundQueue.empty() && backgroundRunning < backgroundLimit);
        });
        if (stopping) return;
        if (!frameQueue.empty()) {
            Item item = std::move(frameQueue.front());
            frameQueue.pop_front();
            RunItem(lock, std::move(item), false);
        } else {
            // The wait ended without `stopping` or frame work, so a background task is queued and
            // a slot is free.
            Item item = std::move(backgroundQueue.front());
            backgroundQueue.pop_front();
            RunItem(lock, std::move(item), true);
        }
    }
}

void RasterWorkers::Wait(const std::vector<std::shared_ptr<Group>>& groups) {
    std::unique_lock lock(mutex);
    for (;;) {
        bool all =
            std::all_of(groups.begin(), groups.end(), [](const auto& g) { return g->unfinished == 0; });
        // Queued tasks are dropped on stopping, so their groups would never reach zero.
        if (all || stopping) return;
        if (!frameQueue.empty()) {
            Item item = std::move(frameQueue.front());
            frameQueue.pop_front();
            // The task may belong to a group not waited for here; the counts are checked again
            // after each one.
            RunItem(lock, std::move(item), false);
            continue;
        }
        done.wait(lock);
    }
}

void RasterWorkers::WaitForBackground() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return stopping || (backgroundQueue.empty() && backgroundRunning == 0); });
}

}  // namespace engine
