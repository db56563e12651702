#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** A fixed set of threads that run tasks: any free thread takes the oldest urgent task, and the
    oldest ordinary one only when no urgent one waits. The collection writer converts source
    files as ordinary tasks and compresses pieces of the collection as urgent ones, so a piece
    whose data is ready never waits behind a file.

    Tasks must not throw. finish(), or else the destructor, runs every task still queued, then
    joins the threads; a caller whose tasks refer to its own objects waits for them before those
    objects go.
*/
class WorkerPool
{
public:
    /** Starts a thread (running `body`); throws std::system_error when none can be made. */
    using ThreadStarter = std::function<std::thread (std::function<void()> body)>;

    /** Starts `threads` threads (at least one), each through `starter` (tests make it fail; by
        default a plain std::thread). When a thread cannot be started the pool keeps those that
        did: started() tells how many, and a pool with fewer than asked is not to be used.
    */
    explicit WorkerPool (int threads, const ThreadStarter& starter = {});
    ~WorkerPool();

    /** Runs every task still queued, then ends and joins the threads; no task may be queued after.
        On the thread that made the pool.
    */
    void finish();

    /** The number of threads for a requested job count: the hardware's thread count when
        `requested` is 0 or less, otherwise `requested`; at least one.
    */
    static int threadCountFor (int requested);

    /** Queues `task`; the first free thread runs it once no urgent task waits. Any thread. */
    void submit (std::function<void()> task);

    /** Queues `task` ahead of every ordinary task. Any thread. */
    void submitUrgent (std::function<void()> task);

    /** Calls body (0) to body (count - 1), each once, on the calling thread and on free threads
        of the pool (as urgent tasks), and returns when all calls are done. The caller works too,
        so this finishes even when every other thread is busy; call it from any thread.
    */
    void runAll (int count, const std::function<void (int)>& body);

    /** The number of threads asked for. */
    int size() const { return requested; }

    /** The number of threads running; size() unless some could not be started. */
    int started() const { return static_cast<int> (threads.size()); }

    /** True when every thread asked for runs. */
    bool ok() const { return started() == size(); }

private:
    void run();
    void push (std::function<void()> task, bool urgent);

    // The queues and the stop flag are touched by every thread, always under `lock`.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> urgentQueue, queue;
    bool stopping = false;
    int requested = 0;
    std::vector<std::thread> threads;

    WorkerPool (const WorkerPool&) = delete;
    WorkerPool& operator= (const WorkerPool&) = delete;
};
