#include "WorkerPool.h"

#include <algorithm>
#include <system_error>

WorkerPool::WorkerPool (int threadCount, const ThreadStarter& starter) : requested (std::max (1, threadCount))
{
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
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    for (auto& thread : threads)
        thread.join();
}

int WorkerPool::threadCountFor (int requested)
{
    if (requested > 0)
        return requested;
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
        task();
    }
}
