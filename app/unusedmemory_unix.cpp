// SPDX-License-Identifier: GPL-3.0-or-later
#include "unusedmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Trims glibc's heap; built against another C library, it does nothing.
void UnusedMemory::release()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
