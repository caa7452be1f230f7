#pragma once

// Where the install container of an installer begins.
//
// An installer is the setup program's bytes followed directly by the install
// container, with nothing added. The setup program finds the container as the
// first offset behind its own program image at which a sound container file
// header begins: the magic "XXFQ" and a matching header CRC. Scanning starts
// behind the image so that the magic's bytes inside the program itself never
// count.

#include <cstdint>

#include "core/stream.h"
#include "persist/container_stream.h"

namespace kelo {

// The number of bytes the ELF program image in `file` occupies: the furthest
// end of its headers, segments and sections, limited to the file's size. 0 when
// the file is no ELF image (a file of another kind is scanned from its start).
int64_t ProgramImageSize(TXStream& file);

// Both steps: the offset of the install container carried behind the program
// image in `file`, or -1 when the file carries none.
int64_t FindInstallContainer(TXStream& file);

}  // namespace kelo
