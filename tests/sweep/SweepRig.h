#pragma once
// A prepared Sweep: the pedal rig of the test support.

#include "PedalRig.h"
#include "SweepProcessor.h"

namespace sweeptest
{
using Channels = tindertest::Channels;

inline constexpr double kRate = 48000.0;

struct SweepRig : tindertest::PedalRig<SweepProcessor>
{
    using PedalRig::PedalRig;
    SweepProcessor& sweep = pedal;
};
} // namespace sweeptest
