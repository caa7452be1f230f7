// Thousands of damaged containers fed to the reader and to the stream filer.
// Built with AddressSanitizer and UndefinedBehaviorSanitizer (see
// persist/CMakeLists.txt) and run with an allocation ceiling: any crash,
// overflow, leak, oversized allocation or hang fails the test. Besides
// surviving, the reader must keep its contract: a failed open records 41, 42,
// 44 or 46; a successful one nothing or 47; whatever opens can be copied, and
// the copy opens again. The filer gets containers whose records are sound but
// one of whose entries (a text, a data index, a name, data) is damaged.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "persist/container_format.h"
#include "persist/container_stream.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/tests/container_fixture.h"
#include "persist/tests/stream_filer_fixture.h"

namespace kelo {
namespace {

using namespace container;

struct Seed {
  std::vector<uint8_t> bytes;
  int64_t base;
};

std::vector<Seed> seeds() {
  return {{fixtures::SampleContainer(0), 0}, {fixtures::SampleContainer(37), 37}, {fixtures::ManyTablesContainer(), 0}};
}

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : m_rng(seed) {}

  // A damaged entry: bytes flipped or cut, a slice repeated, or a number made hostile.
  std::vector<uint8_t> MutateEntry(std::vector<uint8_t> b) {
    if (b.empty()) return {uint8_t(pick(256))};
    switch (pick(4)) {
      case 0:
        for (int n = 1 + pick(4); n > 0; --n) b[pick(b.size())] = uint8_t(pick(256));
        break;
      case 1: b.resize(pick(b.size())); break;
      case 2: {
        const size_t from = pick(b.size()), length = std::min<size_t>(b.size() - from, 1 + pick(64));
        std::vector<uint8_t> slice(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + length));
        b.insert(b.begin() + ptrdiff_t(pick(b.size())), slice.begin(), slice.end());
        break;
      }
      default: {
        // The first digit run from a random place on becomes a hostile number.
        static const char* const kNumbers[] = {"-1", "0", "65535", "2147483647", "99999999999999999999", "-2147483648"};
        size_t at = pick(b.size());
        while (at < b.size() && !isdigit(b[at])) ++at;
        size_t end = at;
        while (end < b.size() && isdigit(b[end])) ++end;
        const std::string number = kNumbers[pick(6)];
        b.erase(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(end));
        b.insert(b.begin() + ptrdiff_t(at), number.begin(), number.end());
      }
    }
    return b;
  }

  std::vector<uint8_t> Mutate(const Seed& seed) {
    std::vector<uint8_t> b = seed.bytes;
    const int kind = pick(6);
    if (kind == 0) {  // a few flipped bits
      for (int n = 1 + pick(4); n > 0; --n) fixtures::FlipBit(b, pick(b.size()), pick(8));
    } else if (kind == 1) {  // bytes set to extremes or noise
      for (int n = 1 + pick(8); n > 0; --n) b[pick(b.size())] = uint8_t(pick(3) == 0 ? 0xFF : pick(3) == 0 ? 0 : pick(256));
    } else if (kind == 2) {  // truncated
      b.resize(pick(b.size()));
    } else if (kind == 3 || kind == 4) {  // a field of a record set to a hostile value, the CRC resealed
      const auto records = fixtures::RecordsOf(b, static_cast<size_t>(seed.base));
      const fixtures::RecordAt& r = records[pick(records.size())];
      const size_t field = r.pos + 8 + pick(kind == 3 ? 8 : 80);
      const int width = 1 << pick(4);  // 1, 2, 4 or 8 bytes
      if (field + static_cast<size_t>(width) <= b.size()) {
        const uint64_t value = hostile(b.size());
        for (int i = 0; i < width; ++i) b[field + static_cast<size_t>(i)] = uint8_t(value >> (8 * i));
        fixtures::FixCrc(b, r.pos);
      }
    } else {  // a slice of the container repeated or cut out, links resealed
      const size_t from = pick(b.size()), length = pick(std::min<size_t>(200, b.size() - from) + 1);
      const size_t to = pick(b.size());
      std::vector<uint8_t> slice(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + length));
      if (pick(2)) b.erase(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + length));
      b.insert(b.begin() + ptrdiff_t(std::min(to, b.size())), slice.begin(), slice.end());
      for (const auto& r : fixtures::RecordsOf(b, static_cast<size_t>(seed.base))) fixtures::FixCrc(b, r.pos);
    }
    return b;
  }

 private:
  size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
  int pick(int n) { return static_cast<int>(pick(static_cast<size_t>(n))); }
  uint64_t hostile(size_t size) {
    switch (pick(6)) {
      case 0: return 0;
      case 1: return ~uint64_t{0};
      case 2: return uint64_t{1} << pick(64);
      case 3: return size + pick(40) - 20;
      case 4: return 0xFFFF;
      default: return m_rng();
    }
  }

  std::mt19937_64 m_rng;
};

// Reads every item of an opened container, then copies it and opens the copy.
void exercise(TXQStream& c) {
  for (size_t g = 0; g < c.Groups().Count(); ++g) {
    const TXRGroupObject& group = c.Groups()[g];
    for (size_t t = 0; t < group.tables.size(); ++t) {
      for (size_t e = 0; e < group.tables[t].Count(); ++e) {
        TXMemoryStream item;
        if (!c.ReadItem(group.name, t, e, item)) {
          const int32_t code = errors::LastCode();
          EXPECT_TRUE(code == ecChecksum || code == ecRead) << code;
        }
      }
    }
  }
  TXMemoryStream copy;
  ASSERT_TRUE(c.CopyTo(copy)) << errors::LastText();
  TXQStream again;
  EXPECT_TRUE(again.OpenStream(ofReadable, copy)) << errors::LastText();
  EXPECT_TRUE(again.IsComplete());
}

TEST(ContainerFuzz, DamagedContainersAreRefusedOrReadSafely) {
  const std::vector<Seed> all = seeds();
  const std::set<int32_t> openFailures{ecChecksum, ecVersion, ecRead, ecDamaged};
  Mutator mutator(20240611);
  int opened = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 6000; ++i) {
    const Seed& seed = all[static_cast<size_t>(i) % all.size()];
    TXMemoryStream in(mutator.Mutate(seed));
    TXQStream c;
    if (c.OpenStream(ofReadable, in, false, nullptr, seed.base)) {
      ++opened;
      const int32_t code = errors::LastCode();
      EXPECT_TRUE(code == 0 || code == ecNoEndRecord) << "case " << i << ": " << code;
      exercise(c);
    } else {
      EXPECT_TRUE(openFailures.count(errors::LastCode())) << "case " << i << ": " << errors::LastCode();
      EXPECT_FALSE(c.IsOpen());
    }
    // Appending must refuse a damaged container or leave a readable one.
    TXQStream a;
    if (a.OpenStreamForAppend(ofAppend | ofReadable | ofWritable, in, false, nullptr, seed.base)) {
      ASSERT_TRUE(a.AddGroup("Appended")) << "case " << i;
      a.Close();
      TXQStream r;
      ASSERT_TRUE(r.OpenStream(ofReadable, in, false, nullptr, seed.base)) << "case " << i;
      EXPECT_NE(r.FindGroup("Appended"), nullptr) << "case " << i << " groups " << r.Groups().Count() << " complete " << r.IsComplete() << " size " << in.Size() << " wp " << r.WritePosition();
    }
  }
  // Enough cases get through the checks to exercise the item reads.
  EXPECT_GT(opened, 500);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// The container `bytes` rewritten record by record with one entry damaged; every
// record and CRC of the result is sound.
std::vector<uint8_t> withDamagedEntry(const std::vector<uint8_t>& bytes, Mutator& mutator, uint32_t pick) {
  TXMemoryStream in(bytes), out;
  TXQStream source, target;
  if (!source.OpenStream(ofReadable, in) || !target.OpenStream(ofCreate | ofWritable, out)) return {};
  target.SetSignature(source.Signature());
  size_t entries = 0;
  for (size_t g = 0; g < source.Groups().Count(); ++g)
    for (const TXRHeaderObject& t : source.Groups()[g].tables) entries += t.Count();
  const size_t damaged = entries ? pick % entries : 0;
  size_t n = 0;
  for (size_t g = 0; g < source.Groups().Count(); ++g) {
    const TXRGroupObject& group = source.Groups()[g];
    target.AddGroup(group.name);
    for (size_t ti = 0; ti < group.tables.size(); ++ti) {
      const TXRHeaderObject& t = group.tables[ti];
      target.BeginItemTable(group.name, t.kind, t.Count());
      for (size_t e = 0; e < t.Count(); ++e, ++n) {
        TXMemoryStream item;
        source.ReadItem(group.name, ti, e, item);
        std::vector<uint8_t> entry = item.TakeBytes();
        if (n == damaged) entry = mutator.MutateEntry(std::move(entry));
        target.WriteItem(t.entries[e].id, entry);
      }
      target.EndItemTable();
    }
  }
  target.Close();
  return out.TakeBytes();
}

TEST(ContainerFuzz, TheFilerSurvivesDamagedEntries) {
  RegisterPersistClasses(ClassRegistry());
  fixtures::RegisterAlbumClasses(ClassRegistry());
  std::vector<std::vector<uint8_t>> seeds;
  for (bool formText : {false, true}) {
    TXScopedObjectTextHooks hooks(formText ? FormObjectTextHooks() : XmlObjectTextHooks());
    seeds.push_back(fixtures::SampleAlbumFile());
    ASSERT_FALSE(seeds.back().empty());
  }
  const std::set<int32_t> codes{ecNone, ecChecksum, ecDescriptor, ecRead, ecNoEndRecord};
  Mutator mutator(77);
  std::mt19937 rng(78);
  for (int i = 0; i < 1500; ++i) {
    TXMemoryStream in(withDamagedEntry(seeds[static_cast<size_t>(i) % seeds.size()], mutator, rng()));
    fixtures::TXAlbum album;
    fixtures::TXAlbumFiler filer;
    filer.Setup(&album, 0, {});
    filer.Album().NameFilter() = i % 5 == 0 ? std::vector<std::string>{"beach"} : std::vector<std::string>{};
    EXPECT_TRUE(filer.LoadFromStream(in)) << "case " << i << ": " << errors::LastText();
    EXPECT_TRUE(codes.count(errors::LastCode())) << "case " << i << ": " << errors::LastCode() << " "
                                                 << errors::LastText();
    EXPECT_LE(album.m_pics->Count(), 2) << "case " << i;
  }
}

}  // namespace
}  // namespace kelo
