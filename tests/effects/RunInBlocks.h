#pragma once
// Runs a stereo effect over whole signals in host-sized blocks; right may be null (mono).

#include <algorithm>
#include <vector>

template <typename Effect, typename Settings>
void run (Effect& effect, std::vector<float>& left, std::vector<float>* right, const Settings& settings, int blockSize)
{
    const int total = static_cast<int> (left.size());
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        effect.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, n, settings);
    }
}
