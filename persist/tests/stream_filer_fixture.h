#pragma once

// A small stored album for stream filer tests: an album object with a title and
// a descriptor, and a collection of picture items whose bytes ("Data",
// "ThnData") travel as extras; TXAlbumFiler stores it in the groups "XXL" and
// "Album".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "persist/collection.h"
#include "persist/filer.h"
#include "persist/stream_filer_data.h"
#include "persist/stream_filer_groups.h"

namespace kelo::fixtures {

// A picture item: a stored rating and two blocks of bytes kept outside its text.
class TXPicItem : public TXYCollectionItem, public IXStreamData {
  KELO_PERSISTENT(TXPicItem)
 public:
  int32_t m_rating = 0;
  TXMemoryStream m_data, m_thn;

  TXMemoryStream* StreamData(std::string_view name) override {
    return SameText(name, "Data") ? &m_data : SameText(name, "ThnData") ? &m_thn : nullptr;
  }
  bool AssignFrom(const TXPersistent& source) override {
    auto* src = dynamic_cast<const TXPicItem*>(&source);
    if (!src || !TXYCollectionItem::AssignFrom(source)) return false;
    m_rating = src->m_rating;
    return true;
  }
};

inline const TXClassInfo& TXPicItem::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXPicItem, TXYCollectionItem>("TXPicItem").Int("Rating", &TXPicItem::m_rating, 0).Build();
  return info;
}

class TXAlbum : public TXFilerableObject {
  KELO_PERSISTENT(TXAlbum)
 public:
  std::string m_title;
  std::unique_ptr<TXPersistentCollection> m_pics =
      std::make_unique<TXPersistentCollection>(TXPicItem::StaticClass(), this);
  TXL m_descriptor;

  TXPicItem& Add(std::string_view name, int32_t rating, std::string_view data, std::string_view thn) {
    auto& pic = static_cast<TXPicItem&>(*m_pics->Add());
    pic.SetName(name);
    pic.SetFilerName(name);
    pic.m_rating = rating;
    pic.m_data.Write(data.data(), data.size());
    pic.m_thn.Write(thn.data(), thn.size());
    return pic;
  }
};

inline const TXClassInfo& TXAlbum::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXAlbum, TXFilerableObject>("TXAlbum").String("Title", &TXAlbum::m_title, "").Build();
  return info;
}

// The album (object table) and its pictures (one table each) in group "Album",
// behind the descriptor group. Selector 1: the album alone, no pictures bound.
class TXAlbumFiler : public TXRLStreamFiler {
 public:
  TXAlbumFiler() { SetSignature({{3000, 0, 0, 0, 0}, "Data"}); }
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRLStreamFiler::Setup(root, selector, options);
    auto* album = dynamic_cast<TXAlbum*>(root);
    AddDescriptorGroup(album->m_descriptor);
    Groups().Add<TXRThnImageFilerGroup>(album, selector == 1 ? nullptr : album->m_pics.get(), nullptr, "Album");
  }
  TXRStreamFilerGroup& Album() { return static_cast<TXRStreamFilerGroup&>(Groups()[1]); }
};

// The album "Summer" with two pictures (the second without a thumbnail) as
// the filer stores it, in the object text that is current.
inline std::vector<uint8_t> SampleAlbumFile() {
  TXAlbum album;
  album.m_title = "Summer";
  album.Add("beach", 5, "beach picture bytes", "beach thumbnail");
  album.Add("hills", 3, "hills picture bytes", "");
  TXMemoryStream out;
  TXFiler::SaveObjectToStream(out, FilerClass<TXAlbumFiler>(), album);
  return out.TakeBytes();
}

inline void RegisterAlbumClasses(TXClassRegistry& registry) {
  RegisterStreamFilerClasses(registry);
  registry.Register<TXPicItem>();
  registry.Register<TXAlbum>();
}

}  // namespace kelo::fixtures
