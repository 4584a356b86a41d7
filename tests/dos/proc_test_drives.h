// Points the drive table at a test's own folders (OS2_DRIVES), and makes
// the table read it again.
#ifndef QUILLON_TESTS_PROC_TEST_DRIVES_H
#define QUILLON_TESTS_PROC_TEST_DRIVES_H

#include <stdlib.h>

#if __has_include("dos/DosInternal.h")
#include "dos/DosInternal.h"
#endif

inline void useTestDrives(const char* spec)
{
    if (spec)
        setenv("OS2_DRIVES", spec, 1);
    else
        unsetenv("OS2_DRIVES");
#if __has_include("dos/DosInternal.h")
    pm::dosfile::resetFileSystemState();
#endif
}

#endif
