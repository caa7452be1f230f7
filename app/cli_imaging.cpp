#include "app/cli.h"

namespace kelo::cli {

// The picture commands (resize, thumbnail) join this list as the imaging code lands.
std::vector<Command> ImagingCommands() { return {}; }

}  // namespace kelo::cli
