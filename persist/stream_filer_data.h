#pragma once

// IXStreamData: objects that keep bytes outside their published properties,
// which the stream filer stores as separate entries ("extras") beside the
// object's text. Stream objects and stream items answer "Data"; image items
// answer "Data" for the picture and thumbnail image items also "ThnData".
// The filer groups bind these names without knowing the classes, which live in
// the layers above.

#include <string_view>

#include "core/stream.h"

namespace kelo {

class IXStreamData {
 public:
  // The bytes kept under `name`, or null when the object has none by that name.
  // The filer writes the stream's whole content and, when loading, clears it
  // and writes the stored bytes into it.
  virtual TXMemoryStream* StreamData(std::string_view name) = 0;

 protected:
  ~IXStreamData() = default;
};

}  // namespace kelo
