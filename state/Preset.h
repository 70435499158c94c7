#pragma once
// A compiled-in preset, shared by the synthesizer, the pedals and Echo: a name and the plain
// (not normalised) values of the parameters that differ from their defaults. Choice parameters
// take their index, bool parameters 1 or 0. The host sees each preset as a program.

#include <utility>
#include <vector>

struct Preset
{
    const char* name = "";
    std::vector<std::pair<const char*, float>> values; // { parameterId, plain value }
};
