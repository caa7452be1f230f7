// Object text throughput: an object with a collection of 2,000 items (about
// the size of a large page layout or package index), written and read in both
// forms. The XML read is shown beside pugixml's parse of the same text alone,
// to see what the property walk adds to the parser's own cost.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

#include "persist/collection.h"
#include "persist/component.h"
#include "persist/form_text.h"
#include "persist/xml_object_format.h"

namespace kelo {
namespace {

// Its five published properties cover the int, color, float and string kinds, so both text forms
// write and read each kind.
class TXBenchItem : public TXPersistentItem {
  KELO_PERSISTENT(TXBenchItem)
 public:
  int32_t m_left = 0, m_top = 0, m_color = 0;
  double m_opacity = 0;
  std::string m_caption;
};

// Built once on first call; each property is bound by name to its member, and Color has its own
// default.
const TXClassInfo& TXBenchItem::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXBenchItem, TXPersistentItem>("TXBenchItem")
      .Int("Left", &TXBenchItem::m_left)
      .Int("Top", &TXBenchItem::m_top)
      .Color("Color", &TXBenchItem::m_color, 0x1FFFFFFF)
      .Float("Opacity", &TXBenchItem::m_opacity)
      .String("Caption", &TXBenchItem::m_caption)
      .Build();
  return info;
}

class TXBenchPage : public TXComponent {
  KELO_PERSISTENT(TXBenchPage)
 public:
  // The page owns the collection and passes itself as the collection's owner; the collection is
  // the page's only published property.
  std::unique_ptr<TXPersistentCollection> m_items =
      std::make_unique<TXPersistentCollection>(TXBenchItem::StaticClass(), this);
};

const TXClassInfo& TXBenchPage::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXBenchPage, TXComponent>("TXBenchPage").Object("Items", &TXBenchPage::m_items).Build();
  return info;
}

constexpr int kItems = 2000;

const TXBenchPage& Page() {
  // Allocated on first call and never deleted, so the shared page lives until the process exits.
  static const TXBenchPage* page = [] {
    auto* p = new TXBenchPage;
    for (int i = 0; i < kItems; ++i) {
      // Add creates the item from the collection's item class, TXBenchItem, which is what makes
      // this cast hold.
      auto* item = static_cast<TXBenchItem*>(p->m_items->Add());
      item->SetName("item" + std::to_string(i));
      item->m_left = i;
      item->m_top = i * 3;
      item->m_color = i * 4099;
      item->m_opacity = i / 7.0;
      // Captions with single quotes exercise quoting in both text forms.
      item->m_caption = "Caption number " + std::to_string(i) + " with 'quotes'";
    }
    return p;
  }();
  return *page;
}

void BM_XmlWrite(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = XmlObjectText(Page());
    // Only the last text's size is kept; each pass writes the same page, so the sizes are equal.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);

void BM_XmlRead(benchmark::State& state) {
  std::string text = XmlObjectText(Page());
  for (auto _ : state) {
    // A fresh page on every pass, so each read fills an empty collection.
    TXBenchPage page;
    ReadXmlObject(page, text);
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

void BM_XmlParseOnly_pugixml(benchmark::State& state) {
  std::string text = XmlObjectText(Page());
  for (auto _ : state) {
    pugi::xml_document doc;
    // Without parse_eol, line endings are kept as they are, and parse_ws_pcdata keeps
    // whitespace-only text nodes.
    doc.load_buffer(text.data(), text.size(), (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParseOnly_pugixml)->Unit(benchmark::kMillisecond);

void BM_FormWrite(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = FormText(Page());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FormWrite)->Unit(benchmark::kMillisecond);

void BM_FormRead(benchmark::State& state) {
  std::string text = FormText(Page());
  for (auto _ : state) {
    TXBenchPage page;
    // The result is not checked; only the reading time is measured.
    ReadFormText(text, page);
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FormRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelo
