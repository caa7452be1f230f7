// Writes the seed corpora of the fuzz targets with the program's own writers:
// containers, a stored album, object texts, a project, pictures of every kind,
// an advert file with parts of every format, an installer and layout pages.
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
#include "page/design_item.h"
#include "page/page_classes.h"
#include "page/page_object.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/tests/container_fixture.h"
#include "persist/tests/stream_filer_fixture.h"
#include "persist/xml_object_format.h"
#include "persist/zlib_codec.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// The corpus folder from the command line; every seed goes into a subfolder of it named after its
// target, and the installer's temporary file sits in it directly.
fs::path g_root;
// Counts the seeds that could not be made; main turns any nonzero count into exit status 1, while
// the remaining seeds are still written.
int g_failures = 0;

// Creates the target's subfolder before each write. An empty byte span counts as a failure, so a
// writer that produced nothing is reported and leaves no empty seed.
void Put(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
  fs::create_directories(g_root / target);
  if (bytes.empty() || !WriteFileAtomic((g_root / target / name).string(), bytes)) {
    std::fprintf(stderr, "make_fuzz_seeds: no seed %s/%s: %s\n", target.c_str(), name.c_str(),
                 errors::LastText().c_str());
    ++g_failures;
  }
}
void Put(const std::string& target, const std::string& name, const std::string& text) {
  // Writes the characters as bytes, without a terminating zero.
  Put(target, name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The quadrant picture: red, green / blue, white, with a soft edge.
TXBitmap Quadrants(int width, int height, TXPixelFormat format) {
  TXBitmap b(format);
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Pixel(x, y);
      // The halves come from integer division: for width 7, width / 2 is 3, so columns 3 to 6 are
      // the right part and the right half is one column wider.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      // Per pixel the first three bytes become 0,0,255 top left, 0,255,0 top right, 255,0,0 bottom
      // left and 255,255,255 bottom right; the second byte is 255 exactly on the right half.
      p[0] = bottom ? 255 : 0;
      p[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
      p[2] = !right && !bottom ? 255 : (right && bottom ? 255 : 0);
      // Only 32-bit pictures get a fourth byte. It ramps from 0 at the left edge; at width 16 the
      // last column gets 255 * 15 / 16 = 239.
      if (format == pf32bit) p[3] = static_cast<uint8_t>(255 * x / width);
    }
  return b;
}

void Pictures() {
  std::vector<uint8_t> bytes;
  // The two qualities give two seeds with different quantisation, both made from the same 16 x 12
  // picture.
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
  // Writes one album file per object text format. The hooks object lives for one pass only, so
  // each file is written under its own hooks.
  for (bool formText : {false, true}) {
    TXScopedObjectTextHooks hooks(formText ? FormObjectTextHooks() : XmlObjectTextHooks());
    Put("stream_filer", formText ? "album_form.bin" : "album_xml.bin", fixtures::SampleAlbumFile());
  }
}

// An advert set with a client, two billboards and a part of every format.
void FillAdverts(TXAdvData& adv) {
  // The client's about picture is 8 x 4 pixels of one colour.
  TXClientItem& client = static_cast<TXClientItem&>(*adv.Clients().Add());
  client.SetName("acme");
  client.AboutText().Set(9, "About us");
  test::SetPicture(client.AboutImage(), 8, 4, 0x0000FF);
  TXBillboardItem& one = *adv.AddBillboard("Desktop1", false);
  one.AdsData().m_width = 300;
  one.Ads().Add()->SetName("first");
  TXAdItem& ad = *adv.AddBillboard("Desktop4", false)->Ads().Add();
  ad.SetName("logo");
  // Each part gets its format before RecreateData, which builds the data object for that format.
  // The static casts below rely on that order: format 1 is a simple map, 2 is a map with one
  // linked area, 3 is HTML, and 4 keeps its default data.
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
  // The HTML data is loaded from the three bytes "<p>" with the extension ".html".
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
  // Formats 0 and 5 are not seeded; the target reaches them only through a first byte whose value
  // modulo 6 is 0 or 5. A null part skips its format.
  for (uint32_t format : {1u, 2u, 3u, 4u}) {
    // Each part is created fresh with its default data, not taken from the filled advert set.
    std::unique_ptr<TXPersistent> part = CreateAdPartData(format);
    if (!part) continue;
    // The target takes the format from the first byte, the part data behind it.
    TXMemoryStream partOut;
    SaveAdPartData(*part, format, partOut);
    // For format 2 the seed is the byte 2 followed by the saved part data, which the target reads
    // back from the second byte on.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(format)};
    const std::vector<uint8_t> container = partOut.TakeBytes();
    bytes.insert(bytes.end(), container.begin(), container.end());
    Put("advert", "ad_format_" + std::to_string(format) + ".bin", bytes);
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
  // This is the same selector that the project target passes when it loads.
  params.selector = kProjectSelector;
  TXMemoryStream out;
  TXFiler::SaveObjectToStream(out, FilerClass<TXPrsPrjFotoPackFiler>(), pack, params);
  Put("project", "spring.prskelo", out.TakeBytes());
  Put("xml_object", "header.xml", XmlObjectText(pack.Header()));
  Put("form_text", "header.txt", FormText(pack.Header()));
}

void Installer() {
  // The files the installer carries. setup.exe gets no bytes; every other file gets the text
  // "bytes of " followed by its name, with its size set to match.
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
  // BuildInstaller writes to a path, so the installer goes to a temporary file in the corpus
  // folder. It is read back and removed before it is stored as a seed.
  const fs::path output = g_root / "installer.tmp";
  if (!BuildInstaller(output.string(), "Spring", pack, true, streams, images)) {
    std::fprintf(stderr, "make_fuzz_seeds: no installer: %s\n", errors::LastText().c_str());
    ++g_failures;
    // A failed build writes no installer seed.
    return;
  }
  std::vector<uint8_t> bytes;
  ReadFile(output.string(), bytes);
  fs::remove(output);
  Put("install_script", "spring_setup.bin", bytes);
}

// A gradient of two stops.
void SetGradient(TXGradientObject& gradient, TXColor from, TXColor to) {
  // Stops at positions 0 and 100, so the gradient runs from the first colour to the second over
  // the whole range.
  for (auto [color, position] : {std::pair{from, 0}, std::pair{to, 100}}) {
    auto& stop = static_cast<TXGradientStop&>(*gradient.Stops().Add());
    stop.m_color = color;
    stop.m_position = position;
  }
}

// The carried default layout page as it is carried, the same page stored again
// (plain and deflated), and a page with the item kinds and styles the default
// lacks: shapes, texts, a rich text, a picture with a key colour, a group, a
// week calendar and gradients.
void Pages() {
  // Page classes must be registered before the stored page is loaded.
  RegisterPageClasses(ClassRegistry());
  std::vector<uint8_t> carried;
  std::string text;
  TXPageObject page;
  // If the default layout cannot be read, decoded or loaded, no page seed is written, including
  // the mixed page below.
  if (!ReadFile(KELO_DEFAULT_LAYOUT, carried) || !DecodeObjectTextFile(carried, text) || !LoadStoredPage(text, page)) {
    std::fprintf(stderr, "make_fuzz_seeds: no default layout: %s\n", errors::LastText().c_str());
    ++g_failures;
    return;
  }
  // Three seeds follow: the file exactly as read, the page written again as stored text, and that
  // text deflated at level 9. The page target thus sees both plain and compressed inputs.
  Put("page", "default_layout.txt", carried);
  const std::string stored = StoredPageText(page);
  Put("page", "default_stored.txt", stored);
  std::vector<uint8_t> deflated;
  ZDeflate(std::span(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()), 9, deflated);
  Put("page", "default_deflated.bin", deflated);

  TXPageObject mixed;
  mixed.SetWidth(640);
  mixed.SetHeight(480);
  mixed.SetLeftMargin(8);
  mixed.SetBottomMargin(24);
  // Sets the name and bounds, hands the item to the page and returns a pointer to the item the
  // page now holds. A caller can keep setting it (alignment, group) after the unique_ptr has
  // moved.
  auto place = [&](std::unique_ptr<TXDesignItem> item, const char* name, int left, int top, int width, int height) {
    item->SetName(name);
    item->SetLeft(left);
    item->SetTop(top);
    item->SetWidth(width);
    item->SetHeight(height);
    return &mixed.AddItem(std::move(item));
  };
  auto background = std::make_unique<TXDBgItem>();
  background->SetFullPage(true);
  background->m_imagePosition = ipColorOnly;
  SetGradient(*background->m_bgGradient, 0x202020, 0x808080);
  place(std::move(background), "Background", 0, 0, 640, 480);
  auto ellipse = std::make_unique<TXDShapeItem>();
  ellipse->m_shapeType = stEllipse;
  ellipse->m_bgColor = 0x00A0FF;
  ellipse->m_borderWidth = 3;
  ellipse->m_borderStyle = bsGradientRaised;
  SetGradient(*ellipse->m_borderGradient, 0xFFFFFF, 0x000000);
  ellipse->m_shadowStyle = ssBlur;
  ellipse->m_shadowDX = ellipse->m_shadowDY = 4;
  place(std::move(ellipse), "Ellipse", 20, 20, 120, 80);
  auto rounded = std::make_unique<TXDShapeItem>();
  rounded->m_shapeType = stRoundRect;
  rounded->m_bgColor = kNoColor;
  rounded->SetUseBgAlpha(true);
  rounded->SetBgAlpha(100);
  place(std::move(rounded), "Rounded", 160, 20, 100, 60)->SetAlLTo(0);
  auto title = std::make_unique<TXDTextItem>();
  // The CR LF break makes the title two lines of text.
  title->m_text = "Spring\r\nin the hills";
  title->m_textStyle = tsBlendRaised;
  title->m_autoSize = true;
  title->m_alignment = taCenter;
  title->Font().m_height = -24;
  title->Font().m_style = 1 << fsBold;
  title->m_shadowStyle = ssBlur;
  title->m_shadowDX = 2;
  place(std::move(title), "Title", 300, 20, 200, 40);
  auto note = std::make_unique<TXDRichTextItem>();
  note->m_text = "{\\rtf1 a note}";
  note->m_bgColor = 0xFFFFFF;
  place(std::move(note), "Note", 20, 120, 200, 60);
  auto picture = std::make_unique<TXDImageItem>();
  test::SetPicture(picture->Image(), 16, 12, 0x336699);
  picture->m_imagePosition = ipBestFit;
  picture->m_imageStyle = isBlendLowered;
  picture->m_blendContrast = 40;
  picture->SetTransparentColor(0x336699);
  picture->SetAlpha(180);
  place(std::move(picture), "Picture", 240, 120, 160, 120);
  auto group = std::make_unique<TXDGroupItem>();
  // Group id 1 is the one the week calendar joins through SetGroupID(1) below. The calendar's box
  // of 420,120 at 200 x 160 lies inside the group's 200 x 200 box at the same corner.
  group->m_gid = 1;
  place(std::move(group), "Group", 420, 120, 200, 200);
  auto weeks = std::make_unique<TXDWeekMonthItem>();
  weeks->m_monthGrid = 1;
  weeks->m_dayShadow = 1;
  place(std::move(weeks), "Weeks", 420, 120, 200, 160)->SetGroupID(1);
  auto tiles = std::make_unique<TXDImageItem>();
  test::SetPicture(tiles->Image(), 8, 8, 0x993366);
  tiles->m_imagePosition = ipTile;
  place(std::move(tiles), "Tiles", 20, 300, 380, 100)->SetAlBTo(0);
  Put("page", "items.txt", StoredPageText(mixed));
}

}  // namespace
}  // namespace kelo

int main(int argc, char** argv) {
  // With anything but exactly one argument, prints the usage and exits with 2, writing nothing.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
    return 2;
  }
  kelo::g_root = argv[1];
  // The package test environment lives for the whole run, through all the seed writers below.
  kelo::test::TXPackageTestEnvironment environment;
  kelo::Pictures();
  kelo::Containers();
  // Album registers the album classes and Pages the page classes, each just before its own
  // writing.
  kelo::Album();
  kelo::Adverts();
  kelo::Project();
  kelo::Installer();
  kelo::Pages();
  // Returns 0 when every seed was written and 1 otherwise.
  return kelo::g_failures == 0 ? 0 : 1;
}
