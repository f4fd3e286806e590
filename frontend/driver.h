#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace meshprobe {

// The whole meshprobe run: `args` as the program received them, its name
// first. Returns the exit status.
int runMeshprobe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace meshprobe
