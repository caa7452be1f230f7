// Stored pictures: image objects and their loads, the converters, image items
// and collections, image boxes, transition sets, and their storage through the
// stream filer's image groups and through object text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/codec_png.h"
#include "imaging/image_classes.h"
#include "imaging/image_converters.h"
#include "imaging/image_items.h"
#include "imaging/image_object.h"
#include "imaging/tests/test_pictures.h"
#include "imaging/transitions.h"
#include "streams/stream_classes.h"
#include "persist/container_stream.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/stream_filer_groups.h"
#include "persist/stream_filer_index.h"

namespace kelo {
namespace {

using test::Fixture;

// A googletest suite that checks how stored pictures behave: image objects that keep a picture's
// encoded bytes with its data class and size, the converters that turn them into bitmaps, pictures
// and JPEG thumbnails, image items, collections and boxes that own them, and transition sets. It
// also round-trips these through object text and through a stream filer whose image groups split
// each picture into separate entries. The fixture registers the persist, stream and image classes
// once for the whole suite, and the album test adds its own class before saving. Small helpers
// load fixture bytes into an object and check the fully cleared state that a failed load must
// leave behind.
class StoredPictures : public ::testing::Test {
 protected:
  // Runs once before any test, so every later form-text read or filer load can find these classes
  // in the shared registry.
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
    RegisterImageClasses(ClassRegistry());
  }

  // Joins the build-time test data directory with a file name; used only where a load goes through
  // a real file path.
  static std::string Path(const std::string& name) { return std::string(KELO_TEST_DATA_DIR) + "/" + name; }

  // An image object holding a fixture, loaded from a stream.
  static void Load(TXImageObject& image, std::string_view dataClass, const std::string& file) {
    // The fixture bytes are wrapped in a memory stream, so this helper never touches the file
    // system.
    TXMemoryStream bytes(Fixture(file));
    // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed load.
    ASSERT_TRUE(image.LoadFromStream(dataClass, bytes)) << errors::LastText();
  }

  // Uses EXPECT rather than ASSERT so that every field still set is reported, not just the first.
  static void ExpectCleared(const TXImageObject& image) {
    EXPECT_FALSE(image.HasPicture());
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.DataClass(), "");
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_EQ(image.Size(), 0);
  }
};

TEST_F(StoredPictures, LoadsKeepTheBytesAndTheDecodedSize) {
  TXImageObject image;
  // No data class is passed here, yet the object reports TPngImage, so a file load picks the class
  // itself.
  ASSERT_TRUE(image.LoadFromFile(Path("quad_palette.png")));
  EXPECT_EQ(image.DataClass(), "TPngImage");
  EXPECT_EQ(std::vector<uint8_t>(image.Bytes().begin(), image.Bytes().end()), Fixture("quad_palette.png"));
  EXPECT_EQ(image.Size(), static_cast<int64_t>(Fixture("quad_palette.png").size()));
  EXPECT_EQ(image.Width(), 16);
  EXPECT_EQ(image.Height(), 12);
  EXPECT_TRUE(image.HasTransparency());
  EXPECT_FALSE(image.IsIcon());

  Load(image, "TJPEGImage", "quad.jpg");
  EXPECT_EQ(image.DataClass(), "TJPEGImage");
  EXPECT_EQ(image.Width(), 16);

  // Every failing load leaves the object cleared, whatever it held.
  const std::vector<std::pair<std::string_view, std::string>> bad = {
      {"TPngImage", "quad.jpg"}, {"TJPEGImage", "quad_palette.png"}, {"TMetafile", "quad.jpg"}};
  // The good JPEG is reloaded before each bad load, so the clearing is seen starting from a
  // non-empty object each time.
  for (const auto& [kind, file] : bad) {
    Load(image, "TJPEGImage", "quad.jpg");
    TXMemoryStream bytes(Fixture(file));
    EXPECT_FALSE(image.LoadFromStream(kind, bytes)) << kind;
    ExpectCleared(image);
  }
  Load(image, "TJPEGImage", "quad.jpg");
  // A missing file also counts as a failed load and clears the object, just like undecodable
  // bytes.
  EXPECT_FALSE(image.LoadFromFile(Path("missing.png")));
  ExpectCleared(image);
}

TEST_F(StoredPictures, LoadFromObjectAndGraphic) {
  TXImageObject source;
  source.SetName("photo");
  Load(source, "TIcon", "sizes.ico");
  source.SetWidth(99);  // stored sizes are copied, not recomputed
  EXPECT_TRUE(source.IsIcon());

  TXImageObject copy;
  ASSERT_TRUE(copy.LoadFromObject(source));
  EXPECT_EQ(copy.Name(), "photo");
  EXPECT_EQ(copy.DataClass(), "TIcon");
  // The width is 99, not the decoded 16, which shows that LoadFromObject copies the stored fields
  // rather than decoding again.
  EXPECT_EQ(copy.Width(), 99);
  EXPECT_EQ(copy.Size(), source.Size());

  TXImageItem item;
  ASSERT_TRUE(item.Data().LoadFromObject(source));
  TXImageObject fromItem;
  // An image item is also accepted as a source; its Data picture, with the overridden width 99, is
  // what gets copied.
  ASSERT_TRUE(fromItem.LoadFromObject(item));
  EXPECT_EQ(fromItem.Width(), 99);

  TXStreamObject plain;
  // A plain stream object is not a valid source, so the load fails and also wipes the good copy
  // made above.
  EXPECT_FALSE(copy.LoadFromObject(plain));
  ExpectCleared(copy);

  // A graphic saves its encoded form: new pixels are encoded in its format.
  TXPngImage png;
  ASSERT_TRUE(png.LoadFromBytes(Fixture("quad_palette.png")));
  TXJPEGImage jpeg;
  // The PNG's decoded pixels are handed to a JPEG graphic, which gives the converter something to
  // encode as JPEG.
  ASSERT_TRUE(jpeg.Assign(png.Pixels()));
  ASSERT_TRUE(TXGraphicToImageObjectConverter(jpeg).Convert(&copy));
  EXPECT_EQ(copy.DataClass(), "TJPEGImage");
  EXPECT_EQ(copy.Width(), 16);
  EXPECT_EQ(copy.Height(), 12);
  // The recorded size always matches the freshly encoded byte count, not the size of any earlier
  // fixture.
  EXPECT_EQ(copy.Size(), static_cast<int64_t>(copy.Bytes().size()));
  TXPicture back;
  EXPECT_TRUE(TXImageObjectToPictureConverter(copy).Convert(&back));
  EXPECT_EQ(back.Width(), 16);
}

TEST_F(StoredPictures, Converters) {
  TXImageObject image;
  Load(image, "TPngImage", "quad_rgba.png");  // bottom right quadrant transparent

  // The bitmap gets the stored size; the picture is drawn unscaled at the top-left.
  image.SetWidth(20);
  image.SetHeight(10);
  TXBitmap bitmap(pf32bit);
  ASSERT_TRUE(TXImageObjectToBitmapConverter(image).Convert(&bitmap));
  EXPECT_EQ(bitmap.Size(), (TXSize{20, 10}));
  EXPECT_EQ(bitmap.ColorAt(3, 2), 0x0000FF);
  // Pixel (12, 8) lies in the bottom-right quadrant of the 16 by 12 picture (x from 8, y from 6),
  // which is the transparent one.
  EXPECT_EQ(bitmap.Pixel(12, 8)[3], 0);   // transparent stays transparent
  // Column 18 is past the picture's 16 columns, inside the extra width that the stored size adds.
  EXPECT_EQ(bitmap.Pixel(18, 2)[3], 0);   // outside the picture

  // A picture that does not decode: the bitmap is 0 x 0 and a picture unchanged.
  TXImageObject broken;
  Load(broken, "TPngImage", "quad_rgba.png");
  // Cutting the stored bytes down to 40 leaves a PNG that can no longer decode.
  broken.DataStream().Bytes().resize(40);
  EXPECT_FALSE(TXImageObjectToBitmapConverter(broken).Convert(&bitmap));
  // The failed convert empties the bitmap, so its earlier 20 by 10 contents are lost as well.
  EXPECT_TRUE(bitmap.Empty());
  TXPicture picture;
  ASSERT_TRUE(TXImageObjectToPictureConverter(image).Convert(&picture));
  EXPECT_FALSE(TXImageObjectToPictureConverter(broken).Convert(&picture));
  // The width of 16 comes from the successful convert on the line above; the failed one left the
  // picture alone.
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_FALSE(TXImageObjectToPictureConverter(image).Convert(&bitmap));  // not a picture target

  // The thumbnail is a JPEG; transparency shows the background.
  TXImageObject thn;
  thn.SetName("thumb");
  // The thumbnail keeps the target's name and only replaces its picture data; at 192 by 192 the
  // 16-wide source keeps its width of 16.
  ASSERT_TRUE(TXImageObjectToThnConverter(image, 0x444444, 192, 192).Convert(&thn));
  EXPECT_EQ(thn.DataClass(), "TJPEGImage");
  EXPECT_EQ(thn.Name(), "thumb");
  EXPECT_EQ(thn.Width(), 16);
  EXPECT_EQ(thn.Size(), static_cast<int64_t>(thn.Bytes().size()));
  ASSERT_TRUE(TXImageObjectToBitmapConverter(thn).Convert(&bitmap));
  // (13, 10) is in the transparent quadrant, so it shows the 0x444444 background; the tolerance of
  // 6 allows for JPEG loss.
  EXPECT_NEAR(bitmap.Pixel(13, 10)[1], 0x44, 6);

  TXImageObject none;
  // An empty source still counts as success, but the target is left without a picture.
  EXPECT_TRUE(TXImageObjectToThnConverter(none, 0x444444, 192, 192).Convert(&thn));
  EXPECT_FALSE(thn.HasPicture());
  thn.SetDataClass("TJPEGImage");
  // The data class set just before does not survive: a source that fails to decode leaves the
  // thumbnail with no picture.
  EXPECT_FALSE(TXImageObjectToThnConverter(broken, 0x444444, 192, 192).Convert(&thn));
  EXPECT_FALSE(thn.HasPicture());
}

TEST_F(StoredPictures, DrawingAnImageObject) {
  TXImageObject image;
  Load(image, "TPngImage", "quad_palette.png");
  TXBitmap canvas(pf32bit);
  canvas.SetSize(40, 30);
  TXPlaceOptions o;
  o.kernel = &ImportKernel();
  o.brush = TXBrush::Solid(0x444444);
  // The 16 by 12 picture is stretched over the whole 40 by 30 canvas, so (5, 5) maps into the
  // picture's top-left quadrant.
  ASSERT_TRUE(DrawImageObject(canvas, canvas.Bounds(), image, TXPlacement::Stretch, o));
  EXPECT_EQ(canvas.ColorAt(5, 5), 0x0000FF);

  Load(image, "TIcon", "sizes.ico");
  // The icon fixture is drawn into a 16 by 16 rectangle, and the sampled colour at its centre is
  // checked.
  ASSERT_TRUE(DrawImageObject(canvas, TXRect::FromSize(0, 0, 16, 16), image, TXPlacement::Stretch, o));
  EXPECT_EQ(canvas.ColorAt(8, 8), 0x0000FF);  // the red 16 x 16 image
}

TEST_F(StoredPictures, CollectionsSortAndFindByName) {
  TXImageCollection images;
  for (const char* name : {"b", "A", "c", "_x", "a2"}) images.Add()->SetName(name);
  images.Sort();
  std::vector<std::string> order;
  for (int i = 0; i < images.Count(); ++i) order.push_back(images.Item(i).Name());
  // Letters fold to upper case, so "_" (0x5F) sorts after them.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "a2", "b", "c", "_x"}));
  // Lookup by name ignores case: "C" finds the item "c" at sorted index 3.
  EXPECT_EQ(images.IndexOfName("C"), 3);
  EXPECT_EQ(images.FindByName("missing"), nullptr);

  // The sorted switch sorts after an assignment; a larger shuffled set sorts fully.
  TXImageCollection sorted;
  sorted.SetSorted(true);
  TXImageCollection source;
  // 7919 mod 200 is 119 and shares no factor with 200, so i = 0 to 199 hit each of n1000 to n1199
  // once in shuffled order, e.g. i = 1 gives n1119 and i = 2 gives n1038.
  for (int i = 0; i < 200; ++i) source.Add()->SetName("n" + std::to_string((i * 7919) % 200 + 1000));
  ASSERT_TRUE(sorted.Assign(source));
  ASSERT_EQ(sorted.Count(), 200);
  // All names have four digits, so string order equals numeric order, and the strict less-than
  // also proves there are no duplicates.
  for (int i = 1; i < sorted.Count(); ++i) ASSERT_LT(sorted.Item(i - 1).Name(), sorted.Item(i).Name());

  TXImageGroupCollection groups;
  EXPECT_TRUE(groups.ItemClass().InheritsFrom(TXImageGroupItem::StaticClass()));
  // Asked for a stream item class, the image collection keeps TXImageItem as its item class.
  TXImageCollection wrongClass(TXStreamItem::StaticClass(), nullptr);
  EXPECT_EQ(&wrongClass.ItemClass(), &TXImageItem::StaticClass());
}

TEST_F(StoredPictures, ItemsCopyEverythingTheyOwn) {
  TXThnImageItem item;
  item.SetName("one");
  Load(item.Data(), "TJPEGImage", "quad.jpg");
  Load(item.Thn(), "TPngImage", "quad_palette.png");
  TXThnImageItem copy;
  ASSERT_TRUE(copy.Assign(item));
  EXPECT_EQ(copy.Name(), "one");
  EXPECT_EQ(copy.Data().DataClass(), "TJPEGImage");
  EXPECT_EQ(copy.Thn().DataClass(), "TPngImage");
  // The stream names resolve to the copy's own image objects, so streaming the copy never reads
  // the source's bytes.
  EXPECT_EQ(copy.StreamData("ThnData"), &copy.Thn().DataStream());
  EXPECT_EQ(copy.StreamData("Data"), &copy.Data().DataStream());

  // The store-data flag reaches both pictures: no bytes in the text.
  copy.SetStoreData(false);
  const std::string text = FormText(copy);
  // Searching for "Data = {" also catches "Thn.Data = {", so this one check covers both pictures.
  EXPECT_EQ(text.find("Data = {"), std::string::npos) << text;
  copy.SetStoreData(true);
  EXPECT_NE(FormText(copy).find("Thn.Data = {"), std::string::npos);

  TXImageGroupItem group;
  group.Images().Add()->SetName("inner");
  TXImageGroupItem groupCopy;
  ASSERT_TRUE(groupCopy.Assign(group));
  EXPECT_EQ(groupCopy.Images().Count(), 1);
  // Clearing a group item empties the nested collection that Assign had copied.
  groupCopy.Clear();
  EXPECT_EQ(groupCopy.Images().Count(), 0);
}

TEST_F(StoredPictures, ImageBoxes) {
  TXImagesBox a, b;
  a.SetName("LayoutImages");
  b.SetName("Other");
  a.Images().Add()->SetName("logo");
  b.Images().Add()->SetName("x");
  b.Images().Add()->SetName("y");
  // Assign replaces b's two images with a's one image rather than appending to them.
  ASSERT_TRUE(b.Assign(a));
  ASSERT_EQ(b.Images().Count(), 1);
  EXPECT_EQ(b.Images().Item(0).Name(), "logo");

  TXImagesBoxList list;
  list.Add(b);
  list.Add(a);
  // The box list keeps the order of insertion, so a, added second, sits at index 1 until b is
  // removed.
  EXPECT_EQ(list.IndexOf("LayoutImages"), 1);
  // Unlike the collection's name lookup, a box list matches names only with the exact case.
  EXPECT_EQ(list.Find("layoutimages"), nullptr);
  EXPECT_EQ(list.Find("Other"), &b);
  list.Remove(b);
  EXPECT_EQ(list.IndexOf("LayoutImages"), 0);
}

TEST_F(StoredPictures, Transitions) {
  TXTransitions t;
  TXTransitionItem* effect = t.Transitions().Add();
  effect->TName().Set(9, "Fade");
  effect->m_id = 7;
  effect->m_position = tpFitWidth;
  effect->m_reverse = true;
  // The map is 3 by 2, so (2, 1) is its last cell.
  ASSERT_TRUE(effect->Map().SetSize(3, 2));
  effect->Map().At(2, 1) = 200;
  t.Images().Add()->SetName("mask");
  for (const char* name : {"Wipe", "fade", "Fade", "Blinds"}) t.AddName(name);
  // Each name is added once no matter its case, and the first spelling is kept ("fade" blocks
  // "Fade"). The list is then sorted without regard to case: Blinds, fade, Wipe.
  EXPECT_EQ(t.Names().Lines(), (std::vector<std::string>{"Blinds", "fade", "Wipe"}));

  TXTransitions copy;
  ASSERT_TRUE(copy.Assign(t));
  ASSERT_EQ(copy.Transitions().Count(), 1);
  const TXTransitionItem& c = copy.Transitions().Item(0);
  EXPECT_EQ(c.TName().Get(9, false), "Fade");
  EXPECT_EQ(c.m_id, 7);
  EXPECT_EQ(c.m_position, tpFitWidth);
  EXPECT_EQ(c.Map().At(2, 1), 200);
  EXPECT_EQ(copy.Images().Count(), 1);
  EXPECT_EQ(copy.Names().Count(), 3);

  // Stored and read back (the byte map is not stored).
  TXTransitions back;
  ASSERT_TRUE(ReadFormText(FormText(t), back)) << errors::LastText();
  ASSERT_EQ(back.Transitions().Count(), 1);
  EXPECT_EQ(back.Transitions().Item(0).m_position, tpFitWidth);
  EXPECT_TRUE(back.Transitions().Item(0).m_reverse);
  EXPECT_EQ(back.Names().Count(), 3);

  copy.Clear();
  // A sum of zero proves all three parts, the effects, the images and the names, were emptied.
  EXPECT_EQ(copy.Transitions().Count() + copy.Images().Count() + copy.Names().Count(), 0);
}

TEST_F(StoredPictures, ImageBoxFormTextKeepsThePictures) {
  TXImagesBox box;
  box.SetName("ShadowImages");
  TXImageItem* item = box.Images().Add();
  item->SetName("horz");
  Load(item->Data(), "TPngImage", "quad_rgba.png");
  const std::string text = FormText(box);

  TXImagesBox back;
  ASSERT_TRUE(ReadFormText(text, back)) << errors::LastText();
  ASSERT_EQ(back.Images().Count(), 1);
  const TXImageObject& data = back.Images().Item(0).Data();
  EXPECT_EQ(data.DataClass(), "TPngImage");
  EXPECT_EQ(data.Width(), 16);
  // The picture's bytes survive the trip through object text unchanged, and the width is restored
  // along with them.
  EXPECT_EQ(std::vector<uint8_t>(data.Bytes().begin(), data.Bytes().end()), Fixture("quad_rgba.png"));
}

// An album of thumbnail items, stored through the thumbnail image group.
class TXPictureAlbum : public TXFilerableObject {
  // Supplies the persistent-class plumbing; its StaticClass is defined below.
  KELO_PERSISTENT(TXPictureAlbum)
 public:
  // The album's items are created as thumbnail items, with the album set as the collection's
  // owner.
  std::unique_ptr<TXImageCollection> m_images =
      std::make_unique<TXImageCollection>(TXThnImageItem::StaticClass(), this);
};

// The class info is built once, the first time it is asked for, and names TXFilerableObject as the
// base.
const TXClassInfo& TXPictureAlbum::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXPictureAlbum, TXFilerableObject>("TXPictureAlbum").Build();
  return info;
}

class TXPictureAlbumFiler : public TXRStreamFiler {
 public:
  // The base setup runs first, and then the thumbnail image group is attached to the album's
  // collection; the root must be a TXPictureAlbum.
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRStreamFiler::Setup(root, selector, options);
    auto* album = dynamic_cast<TXPictureAlbum*>(root);
    Groups().Add<TXRThnImageFilerGroup>(album, album->m_images.get());
  }
};

// One image item as the group object of the image item group.
class TXImageItemFiler : public TXRStreamObjectFiler {
 public:
  // The root item itself becomes the group object, so its picture is written as part of the object
  // rather than as a collection entry.
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRStreamObjectFiler::Setup(root, selector, options);
    Groups().Add<TXRImageItemFilerGroup>(root);
  }
};

TEST_F(StoredPictures, StreamFilerImageGroups) {
  // Registering the album lets the filer create it by class name when loading.
  ClassRegistry().Register<TXPictureAlbum>();
  TXPictureAlbum album;
  for (const char* name : {"a", "b"}) {
    auto& item = static_cast<TXThnImageItem&>(*album.m_images->Add());
    item.SetName(name);
    Load(item.Data(), "TJPEGImage", "quad.jpg");
    Load(item.Thn(), "TPngImage", "quad_palette.png");
  }
  TXMemoryStream file;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(file, FilerClass<TXPictureAlbumFiler>(), album));

  // Per picture: name, text, data index, then the picture and its thumbnail.
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, file));
  const auto& tables = c.FindGroup("Images")->tables;
  // Of the three tables in the "Images" group, the second holds the per-picture entries checked
  // below.
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[1].kind, 1000u);
  std::vector<int> ids;
  for (const auto& entry : tables[1].entries) ids.push_back(entry.id);
  // Five ids, one for each of the five parts per picture that the comment above lists.
  EXPECT_EQ(ids, (std::vector<int>{-1, -4, -6, -2, -2}));
  std::string text, index;
  ASSERT_TRUE(c.ReadStringItem("Images", 1, 1, text));
  // The text part carries no picture bytes; those go into separate entries.
  EXPECT_EQ(text.find("CData"), std::string::npos);
  ASSERT_TRUE(c.ReadStringItem("Images", 1, 2, index));
  TXDataIndex dataIndex;
  ASSERT_TRUE(LoadObjectTextInto(dataIndex, index));
  // The data index points "Data" and "ThnData" at entries 3 and 4, the picture and its thumbnail.
  EXPECT_EQ(dataIndex.DataIndex().IndexOf("Data"), 3);
  EXPECT_EQ(dataIndex.DataIndex().IndexOf("ThnData"), 4);

  TXPictureAlbum back;
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(file, FilerClass<TXPictureAlbumFiler>(), back));
  // Besides returning true, the load must leave no error code behind.
  EXPECT_EQ(errors::LastCode(), 0) << errors::LastText();
  ASSERT_EQ(back.m_images->Count(), 2);
  // Item order survives the round trip, so index 1 is still "b".
  auto& b = static_cast<TXThnImageItem&>(back.m_images->Item(1));
  EXPECT_EQ(b.Name(), "b");
  EXPECT_EQ(b.Data().Width(), 16);
  EXPECT_EQ(std::vector<uint8_t>(b.Data().Bytes().begin(), b.Data().Bytes().end()), Fixture("quad.jpg"));
  EXPECT_EQ(std::vector<uint8_t>(b.Thn().Bytes().begin(), b.Thn().Bytes().end()), Fixture("quad_palette.png"));
  EXPECT_EQ(b.Thn().DataClass(), "TPngImage");

  // The image item group keeps an item's picture as the object extra "Data".
  TXImageItem item;
  item.SetName("banner");
  Load(item.Data(), "TPngImage", "quad_rgba.png");
  TXMemoryStream one;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(one, FilerClass<TXImageItemFiler>(), item));
  TXImageItem itemBack;
  // Name and bytes come back through the object extra alone, with no collection group.
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(one, FilerClass<TXImageItemFiler>(), itemBack));
  EXPECT_EQ(itemBack.Name(), "banner");
  EXPECT_EQ(std::vector<uint8_t>(itemBack.Data().Bytes().begin(), itemBack.Data().Bytes().end()),
            Fixture("quad_rgba.png"));
}

}  // namespace
}  // namespace kelo
