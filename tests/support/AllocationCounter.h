#pragma once
// Counts heap allocations made on the calling thread while armed. Linking this into a test
// program hooks the C library's allocation functions (malloc, calloc, realloc and the aligned
// forms), which every operator new, container and JUCE heap block goes through; only allocations
// on a thread that armed the counter are counted, so JUCE's own background threads do not disturb
// it.
//
//     tindertest::AllocationCounter counter;   // arms on construction
//     processor.processBlock (buffer, midi);
//     EXPECT_EQ (counter.count(), 0);

#include <cstddef>

namespace tindertest
{
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::size_t count() const;
    void stop();

private:
    bool active = true;
};
} // namespace tindertest
