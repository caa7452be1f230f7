// Writes the seed corpora of the fuzz targets with the program's own writers:
// containers, a stored album, object texts, a project, pictures of every kind,
// an advert file with parts of every format and an installer.
//
//   make_fuzz_seeds CORPUS_FOLDER     (one subfolder per target)

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kelo_project.h"
#include "core/errors.h"
#include "fuzz/fuzz_support.h"
#include "imaging/codec_bmp.h"
#include "imaging/codec_ico.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/image_items.h"
#include "package/adv_data.h"
#include "package/adv_filer.h"
#include "package/adv_item.h"
#include "package/adv_part_data.h"
#include "package/foto_pack.h"
#include "package/installer_builder.h"
#include "streams/stream_items.h"
#include "package/tests/package_test_support.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/tests/container_fixture.h"
#include "persist/tests/stream_filer_fixture.h"
#include "persist/xml_object_format.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

fs::path g_root;
int g_failures = 0;

void Put(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
  fs::create_directories(g_root / target);
  if (bytes.empty() || !WriteFileAtomic((g_root / target / name).string(), bytes)) {
    std::fprintf(stderr, "make_fuzz_seeds: no seed %s/%s: %s\n", target.c_str(), name.c_str(),
                 errors::LastText().c_str());
    ++g_failures;
  }
}
void Put(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The quadrant picture: red, green / blue, white, with a soft edge.
TXBitmap Quadrants(int width, int height, TXPixelFormat format) {
  TXBitmap b(format);
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Pixel(x, y);
      const bool right = x >= width / 2, bottom = y >= height / 2;
      p[0] = bottom ? 255 : 0;
      p[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
      p[2] = !right && !bottom ? 255 : (right && bottom ? 255 : 0);
      if (format == pf32bit) p[3] = static_cast<uint8_t>(255 * x / width);
    }
  return b;
}

void Pictures() {
  std::vector<uint8_t> bytes;
  for (int quality : {40, 90}) {
    EncodeJpeg(Quadrants(16, 12, pf24bit), quality, bytes);
    Put("picture_jpeg", "quad_q" + std::to_string(quality) + ".jpg", bytes);
  }
  EncodePng(Quadrants(16, 12, pf32bit), true, bytes);
  Put("picture_png", "quad_alpha.png", bytes);
  EncodePng(Quadrants(7, 5, pf24bit), false, bytes);
  Put("picture_png", "quad.png", bytes);
  EncodeBmp(Quadrants(16, 12, pf24bit), bytes);
  Put("picture_bmp", "quad_24.bmp", bytes);
  EncodeBmp(Quadrants(5, 3, pf32bit), bytes);
  Put("picture_bmp", "quad_32.bmp", bytes);
  EncodeIco(Quadrants(16, 16, pf32bit), bytes);
  Put("picture_ico", "quad.ico", bytes);
}

void Containers() {
  Put("container", "sample.bin", fixtures::SampleContainer(0));
  Put("container", "tables.bin", fixtures::ManyTablesContainer());
}

void Album() {
  fixtures::RegisterAlbumClasses(ClassRegistry());
  for (bool formText : {false, true}) {
    TXScopedObjectTextHooks hooks(formText ? FormObjectTextHooks() : XmlObjectTextHooks());
    Put("stream_filer", formText ? "album_form.bin" : "album_xml.bin", fixtures::SampleAlbumFile());
  }
}

// An advert set with a client, two billboards and a part of every format.
void FillAdverts(TXAdvData& adv) {
  TXClientItem& client = static_cast<TXClientItem&>(*adv.Clients().Add());
  client.SetName("acme");
  client.AboutText().Set(9, "About us");
  test::SetPicture(client.AboutImage(), 8, 4, 0x0000FF);
  TXBillboardItem& one = *adv.AddBillboard("Desktop1", false);
  one.AdsData().m_width = 300;
  one.Ads().Add()->SetName("first");
  TXAdItem& ad = *adv.AddBillboard("Desktop4", false)->Ads().Add();
  ad.SetName("logo");
  ad.Part().SetFormat(1);
  ad.Part().SetURL("https://example.org/");
  ad.Part().RecreateData();
  test::SetPicture(static_cast<TXSimpleMapObject&>(*ad.Part().Data()), 8, 4, 0x00FF00);
  TXAdPart& map = *ad.Parts().Add();
  map.SetFormat(2);
  map.RecreateData();
  auto& mapObject = static_cast<TXMapObject&>(*map.Data());
  test::SetPicture(mapObject, 8, 4, 0xFF0000);
  mapObject.Areas().Add()->m_link = "l";
  ad.ExPart().SetFormat(3);
  ad.ExPart().RecreateData();
  TXMemoryStream html(std::vector<uint8_t>{'<', 'p', '>'});
  static_cast<TXHtmlObject&>(*ad.ExPart().Data()).LoadFromStream(".html", html);
  TXAdPart& flash = *ad.ExParts().Add();
  flash.SetFormat(4);
  flash.RecreateData();
}

void Adverts() {
  TXAdvData adv;
  FillAdverts(adv);
  TXMemoryStream out;
  SaveAdvData(adv, out);
  Put("advert", "adverts.adv", out.TakeBytes());
  for (uint32_t format : {1u, 2u, 3u, 4u}) {
    std::unique_ptr<TXPersistent> part = CreateAdPartData(format);
    if (!part) continue;
    // The target takes the format from the first byte, the part data behind it.
    TXMemoryStream partOut;
    SaveAdPartData(*part, format, partOut);
    std::vector<uint8_t> bytes{static_cast<uint8_t>(format)};
    const std::vector<uint8_t> container = partOut.TakeBytes();
    bytes.insert(bytes.end(), container.begin(), container.end());
    Put("advert", "part_" + std::to_string(format) + ".bin", bytes);
  }
  // The same objects as object texts.
  Put("xml_object", "adverts.xml", XmlObjectText(adv));
  Put("form_text", "adverts.txt", FormText(adv));
}

void Project() {
  TXPrjFotoPack pack;
  pack.Header().Title().Set(9, "Spring");
  for (uint32_t color : {0x336699u, 0x993366u}) test::SetPicture(pack.Fotos().Add()->Data(), 16, 12, color);
  TXFilerParams params;
  params.selector = kProjectSelector;
  TXMemoryStream out;
  TXFiler::SaveObjectToStream(out, FilerClass<TXPrsPrjFotoPackFiler>(), pack, params);
  Put("project", "spring.prskelo", out.TakeBytes());
  Put("xml_object", "header.xml", XmlObjectText(pack.Header()));
  Put("form_text", "header.txt", FormText(pack.Header()));
}

void Installer() {
  const char* const carried[] = {"setup.exe",    "nvui4.exe",   "kelo.exe",       "mykelo.exe",
                                 "photorec.exe", "enlicense.rtf", "kelo_tv.adv",  "tv.toc",
                                 "tv_trivanto.toc", "endefault.xqnote", "kelo.ini"};
  TXStreamCollection streams;
  for (const char* name : carried) {
    TXStreamItem& item = *streams.Add();
    item.SetName(name);
    const std::string text = std::string(name) == "setup.exe" ? "" : std::string("bytes of ") + name;
    item.Data().DataStream().Bytes().assign(text.begin(), text.end());
    item.Data().SetSize(static_cast<int64_t>(text.size()));
    item.Data().SetVersion("1.0.0.1");
  }
  TXImagesBox images;
  TXImageItem& top = *images.Images().Add();
  top.SetName("top");
  test::SetPicture(top.Data(), 8, 2, 0xA35C29);
  TXFotoSaverPack pack;
  pack.Header().Title().Set(9, "Spring");
  test::SetPicture(pack.Fotos().Add()->Data(), 8, 6, 0x336699);
  const fs::path output = g_root / "installer.tmp";
  if (!BuildInstaller(output.string(), "Spring", pack, true, streams, images)) {
    std::fprintf(stderr, "make_fuzz_seeds: no installer: %s\n", errors::LastText().c_str());
    ++g_failures;
    return;
  }
  std::vector<uint8_t> bytes;
  ReadFile(output.string(), bytes);
  fs::remove(output);
  Put("install_script", "spring_setup.bin", bytes);
}

}  // namespace
}  // namespace kelo

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
    return 2;
  }
  kelo::g_root = argv[1];
  kelo::test::TXPackageTestEnvironment environment;
  kelo::Pictures();
  kelo::Containers();
  kelo::Album();
  kelo::Adverts();
  kelo::Project();
  kelo::Installer();
  return kelo::g_failures == 0 ? 0 : 1;
}
