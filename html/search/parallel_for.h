#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vqx::search {

// Runs work(0) .. work(count - 1) on up to `threads` threads, this one included, and on no more
// threads than have `grain` items each: starting a thread costs more than a little work.
template <typename F>
void ParallelFor(unsigned threads, size_t count, F&& work, size_t grain = 1)
{
    threads = static_cast<unsigned>(std::min<size_t>(threads, (count + grain - 1) / grain));
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < std::min<size_t>(threads, count); ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace vqx::search
