/*
 * Defines the runtime class descriptions of the test classes and registers them. Each StaticClass
 * builds one TXClassInfo, once, from a builder that names the class and its base and lists its
 * stored properties with their member pointers and defaults. The two enum descriptions give the
 * value names that Enum and Set properties write and read. AssignFrom copies plain fields and
 * hands sub-objects to their own Assign. TXBlob streams its bytes through binary property hooks
 * instead of listed properties. RegisterSampleClasses makes the seven classes known to a registry,
 * so text that names them can be read.
 */
#include "sample_classes.h"

namespace kelo::test {

const TXEnumInfo& SampleModeEnum() {
  // The names are listed in enum order, so a name's position equals its enumerator value; smFirst
  // is 0.
  static const TXEnumInfo info{"TXSampleMode", {"smFirst", "smSecond", "smThird"}};
  return info;
}

const TXEnumInfo& SampleStyleEnum() {
  static const TXEnumInfo info{"TXSampleStyle", {"ssBold", "ssItalic", "ssUnderline"}};
  return info;
}

const TXClassInfo& TXFont::StaticClass() {
  // These defaults match the member initialisers in the header. Values equal to a default are left
  // out of the written text, so the two must agree.
  static const TXClassInfo info = TXClassBuilder<TXFont, TXPersistent>("TXFont")
      .String("Name", &TXFont::m_name, "Tahoma")
      .Int("Size", &TXFont::m_size, 8)
      .Set("Style", &TXFont::m_style, SampleStyleEnum(), 0)
      .Build();
  return info;
}

bool TXFont::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXFont*>(&source);
  // A source of another class is refused with false, and this font is left unchanged.
  if (!src) return false;
  m_name = src->m_name;
  m_size = src->m_size;
  m_style = src->m_style;
  return true;
}

const TXClassInfo& TXSampleItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXSampleItem, TXPersistentItem>("TXSampleItem")
      .Int("Value", &TXSampleItem::m_value, 0)
      .Build();
  return info;
}

const TXClassInfo& TXSampleEntry::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXSampleEntry, TXPersistent>("TXSampleEntry")
      .String("Key", &TXSampleEntry::m_key)
      .Float("Weight", &TXSampleEntry::m_weight)
      .Build();
  return info;
}

const TXClassInfo& TXSampleList::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXSampleList, TXObjectList>("TXSampleList").Build();
  return info;
}

int TXSampleList::Compare(const TXPersistent& a, const TXPersistent& b) const {
  // Entries are ordered by Key through std::string::compare, which gives a negative, zero or
  // positive result; "a" sorts before "b".
  return static_cast<const TXSampleEntry&>(a).m_key.compare(static_cast<const TXSampleEntry&>(b).m_key);
}

// Two entries count as the same exactly when their keys compare equal.
bool TXSampleList::Same(const TXPersistent& a, const TXPersistent& b) const { return Compare(a, b) == 0; }

// The item collection is built here rather than in the class body because it needs this object as
// its owner. Its items are TXSampleItem.
TXSample::TXSample() : m_items(std::make_unique<TXPersistentCollection>(TXSampleItem::StaticClass(), this)) {}

bool TXSample::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXSample*>(&source);
  if (!src) return false;
  // The base part is copied first. Sub-objects are then assigned into the instances already held,
  // so the unique_ptrs are never replaced.
  TXFilerableObject::AssignFrom(source);
  m_count = src->m_count;
  m_color = src->m_color;
  m_big = src->m_big;
  m_ratio = src->m_ratio;
  m_caption = src->m_caption;
  m_mode = src->m_mode;
  m_enabled = src->m_enabled;
  m_styles = src->m_styles;
  m_font->Assign(*src->m_font);
  m_lines->Assign(*src->m_lines);
  m_items->Assign(*src->m_items);
  m_entries->Assign(*src->m_entries);
  return true;
}

const TXClassInfo& TXSample::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXSample, TXFilerableObject>("TXSample")
      .Int("Count", &TXSample::Count, &TXSample::SetCount, 0)
      .Color("Color", &TXSample::m_color, kNoColor)
      .Int64("Big", &TXSample::m_big, 0)
      .Float("Ratio", &TXSample::m_ratio, 0.0)
      .String("Caption", &TXSample::m_caption)
      .Enum("Mode", &TXSample::m_mode, SampleModeEnum(), smFirst)
      .Bool("Enabled", &TXSample::m_enabled, true)
      .Set("Styles", &TXSample::m_styles, SampleStyleEnum(), 0)
      .Object("Font", &TXSample::m_font)
      .Object("Lines", &TXSample::m_lines)
      .Object("Items", &TXSample::m_items)
      .Object("Entries", &TXSample::m_entries)
      .Event("OnClick", &TXSample::m_onClick)
      .Build();
  return info;
}

const TXClassInfo& TXBlob::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXBlob, TXPersistent>("TXBlob").Build();
  return info;
}

void TXBlob::WriteBinaryProperties(const TXBinaryPropertyWriter& write) const {
  // An empty blob writes nothing. On reading, no "Data" property arrives, and m_data keeps
  // whatever it held.
  if (!m_data.empty()) write("Data", m_data);
}

bool TXBlob::ReadBinaryProperty(std::string_view name, std::span<const uint8_t> bytes) {
  // Returning false tells the caller that this class did not take a property of that name.
  if (name != "Data") return false;
  m_data.assign(bytes.begin(), bytes.end());
  return true;
}

const TXClassInfo& TXSampleHolder::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXSampleHolder, TXComponent>("TXSampleHolder")
      .Object("Sample", &TXSampleHolder::m_sample)
      .Object("Blob", &TXSampleHolder::m_blob)
      .Build();
  return info;
}

void RegisterSampleClasses(TXClassRegistry& registry) {
  registry.Register<TXBlob>();
  registry.Register<TXSampleHolder>();
  registry.Register<TXFont>();
  registry.Register<TXSampleItem>();
  registry.Register<TXSampleEntry>();
  registry.Register<TXSampleList>();
  registry.Register<TXSample>();
}

}  // namespace kelo::test
