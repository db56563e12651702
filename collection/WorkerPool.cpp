/*
 * Worker threads loop in run(), asleep on `wake` until a task or the stop flag appears, and take
 * tasks from the two queues that push() fills under `lock`. finish() sets the flag and joins them
 * once both queues are drained. runAll() builds on the same queues but counts its calls in a block
 * of its own, so the caller can complete them alone.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

WorkerPool::WorkerPool (int threadCount, const ThreadStarter& starter) : requested (std::max (1, threadCount))
{
    // With room reserved, push_back need not allocate while it holds a running thread, whose
    // destruction unjoined would terminate the program.
    threads.reserve (static_cast<std::size_t> (requested));
    try
    {
        for (int i = 0; i < requested; ++i)
            threads.push_back (starter ? starter ([this] { run(); }) : std::thread ([this] { run(); }));
    }
    catch (const std::system_error&)
    {
        // Out of threads (a process limit, no memory for a stack): the pool keeps the ones that
        // run, and the destructor joins them.
    }
}

WorkerPool::~WorkerPool()
{
    finish();
}

void WorkerPool::finish()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    // A joined thread is no longer joinable, so the destructor may follow an explicit finish().
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
}

int WorkerPool::threadCountFor (int requested)
{
    if (requested > 0)
        return requested;
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max (1, static_cast<int> (std::thread::hardware_concurrency()));
}

void WorkerPool::submit (std::function<void()> task)
{
    push (std::move (task), false);
}

void WorkerPool::submitUrgent (std::function<void()> task)
{
    push (std::move (task), true);
}

void WorkerPool::push (std::function<void()> task, bool urgent)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        (urgent ? urgentQueue : queue).push_back (std::move (task));
    }
    wake.notify_one();
}

void WorkerPool::run()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this] { return stopping || !urgentQueue.empty() || !queue.empty(); });
            auto& from = !urgentQueue.empty() ? urgentQueue : queue;
            if (from.empty())
                return; // stopping, and nothing left to run
            task = std::move (from.front());
            from.pop_front();
        }
        // Run with `lock` released, so other threads can take tasks and this one may submit more.
        task();
    }
}

void WorkerPool::runAll (int count, const std::function<void (int)>& body)
{
    // Shared with the helpers, which may start after every call is done: they then find no index
    // left and never touch `body`.
    struct Calls
    {
        const std::function<void (int)>* body = nullptr;
        int count = 0;
        std::atomic<int> next{0};
        std::mutex lock;
        std::condition_variable finished;
        int done = 0;
    };
    const auto calls = std::make_shared<Calls>();
    calls->body = &body;
    calls->count = count;
    const auto work = [] (Calls& c)
    {
        int doneHere = 0;
        // Each index is claimed once: with count 3, threads draw 0, 1 and 2, and a later draw of 3
        // or more ends the loop.
        for (int i = c.next++; i < c.count; i = c.next++)
        {
            (*c.body) (i);
            ++doneHere;
        }
        if (doneHere == 0)
            return;
        std::lock_guard<std::mutex> guard (c.lock);
        c.done += doneHere;
        if (c.done == c.count)
            c.finished.notify_all();
    };

    // The caller is one of the workers: 10 calls on 4 threads queue 3 helpers, and a count of 0 or
    // 1 queues none.
    for (int helper = 0; helper < std::min (count, started()) - 1; ++helper)
        submitUrgent ([calls, work] { work (*calls); });
    work (*calls);
    std::unique_lock<std::mutex> guard (calls->lock);
    // Calls claimed by helpers may still be running; `body` must outlive them.
    calls->finished.wait (guard, [&] { return calls->done == count; });
}
