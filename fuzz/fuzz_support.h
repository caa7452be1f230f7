#pragma once

// What every fuzz target shares: the class registrations a reader needs, and
// a mutator for container inputs that reseals the CRC of every record after
// libFuzzer's own mutation, so that mutated inputs get past the checksums and
// into the structure behind them.

#include <cstddef>
#include <cstdint>

namespace kelo::fuzz {

// Registers every class the readers may meet (persistence, streams, pictures,
// colours, packages, install items, pages and their design items) and keeps
// the clock and language fixed.
void RegisterAllClasses();

// Reseals each container record found in data[0..size): header, link, group and
// item table records (told apart by their magic), the entry table of a table first.
void ResealContainerRecords(uint8_t* data, size_t size);

}  // namespace kelo::fuzz

// Defines libFuzzer's custom mutator for a target whose input is a container
// (or holds one): the usual mutation, then the records resealed.
#define KELO_FUZZ_CONTAINER_MUTATOR                                                                            \
  extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);                               \
  extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {    \
    (void)seed;                                                                                                  \
    size = LLVMFuzzerMutate(data, size, maxSize);                                                                \
    kelo::fuzz::ResealContainerRecords(data, size);                                                              \
    return size;                                                                                                 \
  }
