#pragma once

// Small stored classes that exercise every property kind; shared by the
// persistence tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "persist/collection.h"
#include "persist/component.h"
#include "persist/localized.h"
#include "persist/object_list.h"
#include "persist/string_list.h"

namespace kelo::test {

enum TXSampleMode : uint8_t { smFirst, smSecond, smThird };
const TXEnumInfo& SampleModeEnum();
// Bits of the Styles set.
enum TXSampleStyle : uint8_t { ssBold, ssItalic, ssUnderline };
const TXEnumInfo& SampleStyleEnum();

class TXFont : public TXPersistent {
  KELO_PERSISTENT(TXFont)
 public:
  std::string m_name = "Tahoma";
  int32_t m_size = 8;
  uint32_t m_style = 0;
  bool AssignFrom(const TXPersistent& source) override;
};

class TXSampleItem : public TXPersistentItem {
  KELO_PERSISTENT(TXSampleItem)
 public:
  int32_t m_value = 0;
};

// An entry of an object list, ordered by Key; entries with equal keys are the same.
class TXSampleEntry : public TXPersistent {
  KELO_PERSISTENT(TXSampleEntry)
 public:
  std::string m_key;
  double m_weight = 0;
};

class TXSampleList : public TXObjectList {
  KELO_PERSISTENT(TXSampleList)
 protected:
  int Compare(const TXPersistent& a, const TXPersistent& b) const override;
  bool Same(const TXPersistent& a, const TXPersistent& b) const override;
};

class TXSample : public TXFilerableObject {
  KELO_PERSISTENT(TXSample)
 public:
  TXSample();
  int32_t Count() const { return m_count; }
  void SetCount(int32_t c) { m_count = c; }
  bool AssignFrom(const TXPersistent& source) override;

  int32_t m_count = 0;
  int32_t m_color = kNoColor;
  int64_t m_big = 0;
  double m_ratio = 0;
  std::string m_caption;
  TXSampleMode m_mode = smFirst;
  bool m_enabled = true;
  uint32_t m_styles = 0;
  std::unique_ptr<TXFont> m_font = std::make_unique<TXFont>();
  std::unique_ptr<TXStringList> m_lines = std::make_unique<TXStringList>();
  std::unique_ptr<TXPersistentCollection> m_items;
  std::unique_ptr<TXSampleList> m_entries = std::make_unique<TXSampleList>();
  TXEvent m_onClick;
};

// Streams its bytes itself as the binary property "Data".
class TXBlob : public TXPersistent {
  KELO_PERSISTENT(TXBlob)
 public:
  std::vector<uint8_t> m_data;
  void WriteBinaryProperties(const TXBinaryPropertyWriter& write) const override;
  bool ReadBinaryProperty(std::string_view name, std::span<const uint8_t> bytes) override;
};

// A component holding a sample and a blob.
class TXSampleHolder : public TXComponent {
  KELO_PERSISTENT(TXSampleHolder)
 public:
  std::unique_ptr<TXSample> m_sample = std::make_unique<TXSample>();
  std::unique_ptr<TXBlob> m_blob = std::make_unique<TXBlob>();
};

void RegisterSampleClasses(TXClassRegistry& registry);

}  // namespace kelo::test
