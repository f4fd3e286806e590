// The meshprobe program as a function, for its main and for the tests.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace meshprobe {

// The whole meshprobe run: `args` as the program received them, its name
// first. Returns the exit status. `folder` is the folder the run happens in:
// the relative paths of the command line and of the names the file refers to
// resolve against it; the program passes none and so works in its own.
int runMeshprobe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
    const std::filesystem::path& folder = {});

} // namespace meshprobe
