// Module files in the tune list, checked the way the engine's loader reads them, so that an issue
// never carries a module the engine would refuse or misread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

// False (with the problems reported against the file) when the engine cannot play the module.
bool CheckModule(const std::vector<uint8_t>& bytes, const std::string& file, const Where& where, Problems& problems);

// The bytes the module's samples take in extended memory; 0 for a file that is no module.
uint32_t ModuleSampleBytes(const std::vector<uint8_t>& bytes);

// A file named *.mod is a module unless the manifest says otherwise.
bool IsModuleName(const std::string& name);

}  // namespace zebbuild
