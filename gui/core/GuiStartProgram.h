// Starting a program with an argument text, over DosExecPgm.
#ifndef QUILLON_GUI_START_PROGRAM_H
#define QUILLON_GUI_START_PROGRAM_H

#include "gui/text/GuiString.h"
#include "os2.h"

// `executionFlag` is one of the EXEC_* flags. The result is -1 when the
// program could not be started; otherwise the exit code for EXEC_SYNC and
// the new process's id for every other flag.
LONG GuiStartProgram(const GuiString& program, const GuiString& arguments, ULONG executionFlag);

#endif
