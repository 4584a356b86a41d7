/*
 * Starts a program through DosExecPgm with a single argument block that holds the program name and
 * the argument text. The block lives just for the call, and failure to build it or to start the
 * program gives -1.
 */
#include "gui/core/GuiStartProgram.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr LONG FailedModuleRoom = 100;

// Program name, NUL, the argument text and its NUL when there is one,
// and the closing NUL.
char* argumentBlock(const GuiString& program, const GuiString& arguments) {
    // For "a.exe" and "-x" the size is 5 + 1 + 3 + 1 = 10; without arguments it is 7. calloc has
    // already zeroed the block, so copying the texts leaves the NULs in place.
    size_t nameLength = program.text() ? strlen(program.text()) : 0;
    size_t argsLength = arguments.length() > 0 ? strlen(arguments.text()) : 0;
    size_t size = nameLength + 1 + (argsLength ? argsLength + 1 : 0) + 1;
    char* block = static_cast<char*>(calloc(size, 1));
    if (!block) return nullptr;
    if (nameLength) memcpy(block, program.text(), nameLength);
    if (argsLength) memcpy(block + nameLength + 1, arguments.text(), argsLength);
    return block;
}

}  // namespace

LONG GuiStartProgram(const GuiString& program, const GuiString& arguments, ULONG executionFlag) {
    char* block = argumentBlock(program, arguments);
    if (!block) return -1;
    char failedModule[FailedModuleRoom] = "";
    RESULTCODES result{};
    APIRET rc = DosExecPgm(failedModule, FailedModuleRoom, executionFlag, block, nullptr, &result,
                           program.text() ? program.text() : "");
    free(block);
    if (rc != NO_ERROR) return -1;
    // For flags other than EXEC_SYNC, DosExecPgm puts the new process's id in codeTerminate.
    return (LONG)(executionFlag == EXEC_SYNC ? result.codeResult : result.codeTerminate);
}
