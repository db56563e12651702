#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** A fixed set of threads that run tasks in the order they were submitted. The collection writer
    converts source files and compresses pieces of the collection on one pool.

    Tasks must not throw. The destructor runs every task still queued, then joins the threads; a
    caller whose tasks refer to its own objects waits for them before those objects go.
*/
class WorkerPool
{
public:
    /** Starts `threads` threads (at least one). */
    explicit WorkerPool (int threads);
    ~WorkerPool();

    /** The number of threads for a requested job count: the hardware's thread count when
        `requested` is 0 or less, otherwise `requested`; at least one.
    */
    static int threadCountFor (int requested);

    /** Queues `task`; the first free thread runs it. Callable from any thread, tasks included. */
    void submit (std::function<void()> task);

    /** The number of threads. */
    int size() const { return static_cast<int> (threads.size()); }

private:
    void run();

    // The queue and the stop flag are touched by every thread, always under `lock`.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    WorkerPool (const WorkerPool&) = delete;
    WorkerPool& operator= (const WorkerPool&) = delete;
};
