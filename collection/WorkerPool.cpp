/*
 * Runs queued tasks on threads that loop in run(): each takes the front task under the lock, and
 * the loop ends once stopping is set and the queue has drained.
 */
#include "WorkerPool.h"

#include <algorithm>

WorkerPool::WorkerPool (int threadCount)
{
    const auto count = std::max (1, threadCount);
    threads.reserve (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([this] { run(); });
}

WorkerPool::~WorkerPool()
{
    {
        // Setting the flag under the lock keeps a worker that has just tested its wait condition
        // from missing the notify_all below.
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
    {
        std::lock_guard<std::mutex> guard (lock);
        queue.push_back (std::move (task));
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
            wake.wait (guard, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                return; // stopping, and nothing left to run
            task = std::move (queue.front());
            queue.pop_front();
        }
        // Runs with the lock released, so other workers can take tasks and this one may call
        // submit().
        task();
    }
}
