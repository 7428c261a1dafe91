// Threads that rasterise artwork for a renderer, in two lanes. The frame lane holds work that a frame is
// waiting for; the thread that waits runs such work too, so a frame never waits on an idle core. The
// background lane holds work prepared ahead of need: it runs only while the frame lane is empty and on
// at most half of the threads, so a frame that needs new pictures always finds threads free.
//
// Tasks are grouped; a group is finished when all its tasks (including those its tasks added) have run.
// Every function may be called from any thread, tasks included.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class RasterWorkers {
public:
    enum class Lane { Frame, Background };
    using Task = std::function<void()>;

    // Counts the unfinished tasks of one batch. Its fields are guarded by the workers' mutex.
    struct Group {
        int unfinished = 0;
        bool promoted = false;   // moved to the frame lane: tasks added later go there too
        bool cancelled = false;  // tasks added later are dropped
    };

    // `threads` workers, at least one, started when the first task arrives.
    explicit RasterWorkers(int threads);
    // Drops the tasks still queued, waits for those running and stops the threads.
    ~RasterWorkers();
    RasterWorkers(const RasterWorkers&) = delete;
    RasterWorkers& operator=(const RasterWorkers&) = delete;

    std::shared_ptr<Group> NewGroup() const { return std::make_shared<Group>(); }

    // Queues tasks of a group. Tasks of a promoted group go to the frame lane whatever `lane` says.
    void Add(const std::shared_ptr<Group>& group, Lane lane, std::vector<Task> tasks);

    // Moves a group's queued background tasks to the frame lane, ahead of nothing already there.
    void Promote(const std::shared_ptr<Group>& group);

    // Drops a background group's queued tasks and any it would add later; those running finish. False,
    // and nothing done, when the group has been promoted.
    bool Cancel(const std::shared_ptr<Group>& group);

    // Returns once every group is finished, running frame-lane tasks on the calling thread meanwhile.
    void Wait(const std::vector<std::shared_ptr<Group>>& groups);

    bool Finished(const Group& group);

    // Returns once the background lane is empty and none of its tasks is running.
    void WaitForBackground();

    int Threads() const { return threadCount; }
    // Starts the threads now rather than when the first task arrives, for a caller with time to spare.
    void Start();

    // Workers for this machine: one fewer than its cores (the renderer's own thread works too), at least
    // one. Cores are counted by std::thread::hardware_concurrency, and where the system tells, only those
    // this process may run on.
    static int DefaultThreads();

private:
    struct Item {
        Task task;
        std::shared_ptr<Group> group;
    };

    void Run();
    void StartLocked();
    // Runs one item with the lock released and counts it done. `lock` is held on entry and on return.
    void RunItem(std::unique_lock<std::mutex>& lock, Item item, bool background);

    const int threadCount;
    const int backgroundLimit;

    std::mutex mutex;
    std::condition_variable work;      // a task was queued, a background slot freed, or stopping
    std::condition_variable done;      // a task finished
    std::deque<Item> frameQueue;       // guarded by mutex
    std::deque<Item> backgroundQueue;  // guarded by mutex
    int backgroundRunning = 0;         // guarded by mutex
    bool stopping = false;             // guarded by mutex
    std::vector<std::thread> threads;  // started under mutex, joined by the destructor
};

}  // namespace engine
