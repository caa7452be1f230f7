#pragma once

// TXMLFiler: a filer for one object in the XML object format
// (persist/xml_object_format.h). Setup adds one group bound to the object;
// loading reads the stream from its start into that object, saving writes the
// object (not indented). With no group, or a group without an object, both
// succeed and do nothing. Failures record ecRead (load) or ecWrite (save).

#include "persist/filer.h"

namespace kelo {

class TXCustomXMLFilerGroup : public TXFilerGroup {};

class TXCustomXMLFiler : public TXFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override;
  bool LoadFromStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToStream(TXStream& stream, TXProgress* progress = nullptr, bool raise = false) override;

 private:
  TXPersistent* GroupObject() const;
};

class TXMLFiler : public TXCustomXMLFiler {};

}  // namespace kelo
