// The help compiler: a subset of the IPF tag language into the help
// library the help manager reads.
#ifndef QUILLON_IPFCOMPILER_H
#define QUILLON_IPFCOMPILER_H

#include <string>

#include "shell/HelpFile.h"

namespace ipfc {

struct Diagnostic {
    int line = 0;
    std::string message;
};

// False with the first error's line and message.
bool compile(const std::string& source, pm::help::HelpDocument& out, Diagnostic& error);

}  // namespace ipfc

#endif
