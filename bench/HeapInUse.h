#pragma once
// What the process holds on the heap, as the C library counts it: the small blocks in use plus the
// large ones it maps separately (every image of a window's size is one of those). The difference
// across opening an editor is what that editor keeps.
#include <malloc.h>

#include <cstddef>

namespace tinderbench
{
inline double heapMegabytesInUse()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}
} // namespace tinderbench
