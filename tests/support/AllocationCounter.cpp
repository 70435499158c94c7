#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

// The C library's own entry points, which the hooks below forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Plain thread_local PODs: reading them never allocates, even on a thread's first call.
thread_local bool armed = false;
thread_local std::size_t allocations = 0;

inline void countOne()
{
    if (armed)
        ++allocations;
}
} // namespace

// Every heap allocation of the program passes through these: operator new and the standard
// containers call malloc, and so do JUCE's HeapBlock and MemoryBlock. They must be visible to the
// shared libraries (the C++ runtime among them), whatever the project's default visibility.
#define TINDER_EXPORT extern "C" __attribute__ ((visibility ("default")))

TINDER_EXPORT void* malloc (std::size_t size)
{
    countOne();
    return __libc_malloc (size);
}

TINDER_EXPORT void* calloc (std::size_t count, std::size_t size)
{
    countOne();
    return __libc_calloc (count, size);
}

TINDER_EXPORT void* realloc (void* p, std::size_t size)
{
    countOne();
    return __libc_realloc (p, size);
}

TINDER_EXPORT void* memalign (std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign (alignment, size);
}

TINDER_EXPORT void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign (alignment, size);
}

TINDER_EXPORT int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    countOne();
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr && size != 0)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

TINDER_EXPORT void free (void* p)
{
    __libc_free (p);
}

namespace tindertest
{
AllocationCounter::AllocationCounter()
{
    allocations = 0;
    armed = true;
}

AllocationCounter::~AllocationCounter() { stop(); }

std::size_t AllocationCounter::count() const { return allocations; }

void AllocationCounter::stop()
{
    if (active)
        armed = false;
    active = false;
}
} // namespace tindertest
