/*
 * Binds an XML filer to one root object through the single group that Setup adds. Load and save
 * pass that object to the XML object reader and writer. Setup must run first, or neither call does
 * anything.
 */
#include "persist/xml_filer.h"

#include "core/errors.h"
#include "persist/xml_object_format.h"

namespace kelo {

void TXCustomXMLFiler::Setup(TXPersistent* root, int selector, const TXOptionSet& options) {
  TXFiler::Setup(root, selector, options);
  Groups().Add<TXCustomXMLFilerGroup>(root);
}

TXPersistent* TXCustomXMLFiler::GroupObject() const { return Groups().Count() > 0 ? Groups()[0].Object() : nullptr; }

bool TXCustomXMLFiler::LoadFromStream(TXStream& stream, TXProgress* progress, bool raise) {
  bool ok = true;
  if (TXPersistent* obj = GroupObject()) {
    // Reading always starts at position 0; if the seek fails, ecRead is recorded and the read is
    // skipped.
    ok = stream.SetPosition(0) || Fail(ecRead, 0, "cannot read the XML object text");
    ok = ok && ReadXmlObject(*obj, stream);
  }
  ProgressFinish(progress);
  if (!ok && raise) errors::Raise();
  return ok;
}

bool TXCustomXMLFiler::SaveToStream(TXStream& stream, TXProgress* progress, bool raise) {
  bool ok = true;
  if (TXPersistent* obj = GroupObject()) ok = WriteXmlObject(*obj, stream);
  ProgressFinish(progress);
  if (!ok && raise) errors::Raise();
  return ok;
}

}  // namespace kelo
