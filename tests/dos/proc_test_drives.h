// Points the drive table at a test's own folders (OS2_DRIVES), and makes
// the table read it again.
#ifndef QUILLON_TESTS_PROC_TEST_DRIVES_H
#define QUILLON_TESTS_PROC_TEST_DRIVES_H

#include <stdlib.h>

#include "dos/DosInternal.h"

inline void useTestDrives(const char* drives)
{
    if (drives)
        setenv("OS2_DRIVES", drives, 1);
    else
        unsetenv("OS2_DRIVES");
    pm::dosfile::resetFileSystemState();
}

#endif
