#pragma once
// What a careless host or a damaged session file throws at a processor, for the robustness tests
// of every product: odd preparations, random and corrupted state blobs, and the allocation check
// of the audio path.

#include "AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <limits>
#include <vector>

namespace tindertest
{
struct Preparation
{
    double sampleRate;
    int blockSize;
};

// Rates and block sizes hosts have been seen to announce, or could: none, negative, NaN, tiny,
// absurd, and the largest int.
inline std::vector<Preparation> oddPreparations()
{
    return { { 48000.0, 0 }, { 48000.0, -512 }, { 0.0, 512 }, { -44100.0, 256 },
             { std::numeric_limits<double>::quiet_NaN(), 128 }, { 0.0, 0 }, { 44100.0, 1 },
             { 48000.0, std::numeric_limits<int>::max() }, { 1.0e-300, 512 }, { 1.0e12, 512 } };
}

// Hands the processor trials blobs of random bytes: half of them behind a binary XML header so the
// parser sees the garbage too, and every third a copy of the processor's own saved state with
// eight bytes spoiled, so the tag survives and the rest may not. afterEach runs after each blob.
template <typename AfterEach>
void feedRandomStates (juce::AudioProcessor& processor, int trials, juce::int64 seed, AfterEach&& afterEach)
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
        if (trial % 3 == 0)
        {
            blob = saved;
            for (int k = 0; k < 8; ++k)
                static_cast<char*> (blob.getData())[8 + random.nextInt (static_cast<int> (saved.getSize()) - 9)]
                    = static_cast<char> (random.nextInt (256));
        }
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        afterEach();
    }
}

// Restores the processor from XML text saved as a host saves it (binary XML), as when a session
// file was edited by hand.
inline void setStateFromXml (juce::AudioProcessor& processor, const char* xmlText)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// Heap allocations made on this thread by repeats calls of processBlock (or, for a host that
// bypasses through it, processBlockBypassed) on the buffer.
inline std::size_t allocationsWhileProcessing (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                                               bool hostBypass, int repeats = 3)
{
    juce::MidiBuffer midi;
    AllocationCounter counter;
    for (int k = 0; k < repeats; ++k)
    {
        if (hostBypass)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }
    counter.stop();
    return counter.count();
}
} // namespace tindertest
