#pragma once

#include <string>

namespace meshprobe {

// Whether a referenced file is there: it opens for reading and is not a
// directory. Opening never blocks, so a FIFO or a device cannot hang the run;
// nothing is read.
bool probeFile(const std::string& path);

} // namespace meshprobe
