#pragma once
// Saved state as a damaged session file or a careless host hands it over: random bytes, random
// bytes behind the binary XML header (so the parser sees the garbage too), and copies of the
// processor's own state with bytes changed (the tag survives, the rest may not).

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <functional>

namespace tindertest
{
// Calls setStateInformation with `trials` such blobs from a generator seeded with `seed`, and
// afterEach after each of them.
inline void feedRandomStates (juce::AudioProcessor& processor, juce::int64 seed, int trials,
                              const std::function<void()>& afterEach = {})
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    juce::Random random (seed);
    for (int trial = 0; trial < trials; ++trial)
    {
        juce::MemoryBlock blob (static_cast<std::size_t> (random.nextInt (400)));
        random.fillBitsRandomly (blob.getData(), blob.getSize());
        if (trial % 2 == 0 && blob.getSize() >= 8)
        {
            const juce::uint32 header[2] = { 0x21324356u, static_cast<juce::uint32> (blob.getSize() - 8) };
            std::memcpy (blob.getData(), header, sizeof (header));
        }
        if (trial % 3 == 0 && saved.getSize() > 9)
        {
            blob = saved;
            for (int k = 0; k < 8; ++k)
                static_cast<char*> (blob.getData())[8 + random.nextInt (static_cast<int> (saved.getSize()) - 9)]
                    = static_cast<char> (random.nextInt (256));
        }
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        if (afterEach)
            afterEach();
    }
}
} // namespace tindertest
