// The Spring engine built a second time with its delay network on the scalar path, under another
// class name, so that one test program holds both builds and can compare them.
#undef TINDER_SPRING_NETWORK_SSE
#define TINDER_SPRING_NETWORK_SSE 0
#define SpringEngine ScalarSpringEngine
#include "SpringEngine.cpp"
#undef SpringEngine

#include "ScalarSpringEngine.h"

#include <algorithm>

namespace springtest
{
void runScalar (std::vector<std::vector<float>>& io, const SpringParams& first, const SpringParams& then, int chunk)
{
    ScalarSpringEngine engine;
    engine.prepare (48000.0, chunk);
    const int length = static_cast<int> (io[0].size());
    for (int start = 0; start < length; start += chunk)
        engine.process (io[0].data() + start, io[1].data() + start, std::min (chunk, length - start),
                        start < length / 2 ? first : then);
}
} // namespace springtest
