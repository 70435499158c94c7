#pragma once
// The engine's random source: xorshift32, small and seeded, so the synthesizer starts the same
// way on every run.

#include <cstdint>

inline std::uint32_t nextXorshift32 (std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// -1 up to just under +1, in single precision.
inline float bipolarDraw (std::uint32_t& state)
{
    return static_cast<float> (nextXorshift32 (state)) * 4.656612873077392578125e-10f - 1.0f;
}
