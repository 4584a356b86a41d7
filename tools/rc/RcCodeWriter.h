// Writes compiled resources as a C++ source whose static initialiser
// registers them with the platform's resource registry.
#ifndef QUILLON_RC_CODE_WRITER_H
#define QUILLON_RC_CODE_WRITER_H

#include <string>
#include <vector>

#include "RcScript.h"

namespace rc {

std::string writeCppSource(const std::vector<CompiledResource>& resources, const std::string& scriptName);

}  // namespace rc

#endif
