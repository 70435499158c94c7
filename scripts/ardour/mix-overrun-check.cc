// Checks whether the installed Ardour's buffer-mixing routines stay inside their destination.
//
// Ardour picks one of several "mix_buffers_no_gain" implementations (plain C, SSE, AVX,
// AVX-512F) at start-up, by what the processor can do. Its export mixes each exported port into a
// 512-sample buffer of its own with that routine. This program loads libardour, calls every
// implementation it finds on a 512-sample destination at each 16-byte alignment of destination
// and source (what malloc and Ardour's ring buffers hand out), and reports any sample written
// past the end. A write past the end lands in the next heap block's header, and glibc aborts
// later, at some unrelated free.
//
// Build and run: scripts/ardour/mix-overrun-check.sh. Exit status 1 when an overrun is found.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// libardour leaves these to the program that links it; nothing here calls them.
struct _VSTState;
void vstfx_exit() {}
int vstfx_init (void*) { return 0; }
void vstfx_destroy_editor (_VSTState*) {}

namespace
{
using MixFunction = void (*) (float*, const float*, unsigned);

constexpr unsigned kSamples = 512;   // Ardour's block size in the export that showed it
constexpr unsigned kGuard = 64;      // samples of canary after the destination
constexpr float kCanary = -1000.0f;

struct Candidate
{
    const char* label;
    const char* symbol;
    const char* feature; // what the processor needs to run it, or nullptr
};

bool canRun (const char* feature)
{
    __builtin_cpu_init();
    if (feature == nullptr)
        return true;
    // __builtin_cpu_supports needs a literal.
    const std::string f = feature;
    if (f == "sse")
        return __builtin_cpu_supports ("sse");
    if (f == "avx")
        return __builtin_cpu_supports ("avx");
    if (f == "avx512f")
        return __builtin_cpu_supports ("avx512f");
    return false;
}

// C++ names are mangled; the SSE and AVX ones are extern "C".
constexpr Candidate kCandidates[] = {
    { "plain C", "_Z27default_mix_buffers_no_gainPfPKfj", nullptr },
    { "SSE", "x86_sse_mix_buffers_no_gain", "sse" },
    { "AVX", "x86_sse_avx_mix_buffers_no_gain", "avx" },
    { "AVX-512F", "_Z31x86_avx512f_mix_buffers_no_gainPfPKfj", "avx512f" },
};

// Samples written past the end of a kSamples destination at the given byte offsets from a
// 64-byte boundary.
int overrun (MixFunction mix, int destinationOffset, int sourceOffset)
{
    const unsigned total = kSamples + kGuard + 16;
    auto* destinationBase = static_cast<float*> (std::aligned_alloc (64, total * sizeof (float)));
    auto* sourceBase = static_cast<float*> (std::aligned_alloc (64, total * sizeof (float)));
    for (unsigned i = 0; i < total; ++i)
    {
        destinationBase[i] = kCanary;
        sourceBase[i] = 1.0f;
    }
    float* destination = destinationBase + destinationOffset / 4;
    const float* source = sourceBase + sourceOffset / 4;
    for (unsigned i = 0; i < kSamples; ++i)
        destination[i] = 0.0f;

    mix (destination, source, kSamples);

    int past = 0;
    for (unsigned i = kSamples; i < kSamples + kGuard; ++i)
        if (destination[i] != kCanary)
            past = static_cast<int> (i - kSamples) + 1;
    std::free (destinationBase);
    std::free (sourceBase);
    return past;
}
} // namespace

int main (int argc, char** argv)
{
    const char* library = argc > 1 ? argv[1] : "/usr/lib/ardour7/libardour.so.3";
    void* handle = dlopen (library, RTLD_LAZY | RTLD_GLOBAL);
    if (handle == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", library, dlerror());
        return 2;
    }

    bool anyOverrun = false;
    for (const auto& candidate : kCandidates)
    {
        if (! canRun (candidate.feature))
        {
            std::printf ("%-9s not run: this processor lacks %s\n", candidate.label, candidate.feature);
            continue;
        }
        auto mix = reinterpret_cast<MixFunction> (dlsym (handle, candidate.symbol));
        if (mix == nullptr)
        {
            std::printf ("%-9s not in this build\n", candidate.label);
            continue;
        }
        int cases = 0;
        for (int d = 0; d < 64; d += 16)
        {
            for (int s = 0; s < 64; s += 16)
            {
                if (const int past = overrun (mix, d, s); past > 0)
                {
                    std::printf ("%-9s destination at 64-byte boundary + %2d bytes, source + %2d bytes: "
                                 "%d samples written past the end\n", candidate.label, d, s, past);
                    ++cases;
                }
            }
        }
        if (cases == 0)
            std::printf ("%-9s stays inside its destination at every alignment\n", candidate.label);
        anyOverrun = anyOverrun || cases > 0;
    }
    return anyOverrun ? 1 : 0;
}
