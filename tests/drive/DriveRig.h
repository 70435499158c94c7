#pragma once
// A prepared Drive: the pedal rig of the test support, with the Drive's latency.

#include "DriveProcessor.h"
#include "PedalRig.h"

namespace drivetest
{
using Channels = tindertest::Channels;

inline constexpr double kRate = 48000.0;
inline constexpr int kLatency = 61;

struct DriveRig : tindertest::PedalRig<DriveProcessor>
{
    using PedalRig::PedalRig;
    DriveProcessor& drive = pedal;
};
} // namespace drivetest
