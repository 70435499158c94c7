#pragma once
// A fresh Spring engine whose delay network runs the scalar path, prepared at 48 kHz for chunks of
// `chunk` samples, run in place over a stereo signal: with `first` for the chunks that start in its
// first half, with `then` for the rest.

#include "SpringEngine.h"

#include <vector>

namespace springtest
{
void runScalar (std::vector<std::vector<float>>& io, const SpringParams& first, const SpringParams& then, int chunk);
}
