/*
 * Checks the behaviour shared by persistent objects: copying with Assign and ApplyDefault, change
 * reporting, lookups in named and localized collections, a sorted owning list and holders that
 * make their object from a class name. Assign is tried through the destination's AssignFrom and
 * then the source's AssignTo, and the change count shows how the update nesting groups
 * notifications. The fixture registers the persist and sample classes before every test, so
 * creation by class name can find them, and it clears the error state so that checks of the last
 * error see only that test's failures. Every test builds its objects locally and checks them
 * through their public accessors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/errors.h"
#include "persist/collection.h"
#include "persist/component.h"
#include "persist/localized.h"
#include "persist/object_list.h"
#include "persist/persist_classes.h"
#include "sample_classes.h"

namespace kelo::test {
namespace {

// Registration goes into the shared ClassRegistry(), which SetObjClassName and collections of item
// classes use to create objects by name.
class Persistent : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterSampleClasses(ClassRegistry());
    errors::Clear();
  }
};

// Neither side knows the other's class, so both AssignFrom and the fallback AssignTo refuse,
// Assign returns false, and the font keeps its size of 12.
TEST_F(Persistent, AssignFallsBackToTheSourceAndFailsWithoutChange) {
  // TXStringItem knows nothing of TXFont, and neither does the font: unchanged, false.
  TXFont font;
  font.m_size = 12;
  TXStringItem item;
  EXPECT_FALSE(font.Assign(item));
  EXPECT_EQ(font.m_size, 12);

  // A class that only knows how to copy itself into fonts.
  class TXFontSource : public TXPersistent {
   public:
    // The check on IsAssigning shows that Assign raises the destination's assigning flag around
    // this fallback call, and the check after it shows the flag is lowered again.
    bool AssignTo(TXPersistent& dest) const override {
      auto* f = dynamic_cast<TXFont*>(&dest);
      if (!f) return false;
      EXPECT_TRUE(f->IsAssigning());
      f->m_size = 30;
      return true;
    }
  } source;
  EXPECT_TRUE(font.Assign(source));
  EXPECT_EQ(font.m_size, 30);
  EXPECT_FALSE(font.IsAssigning());
}

// ApplyDefault goes through AssignFrom alone, so the language, filer name and index and the embed
// flag arrive but the name stays empty. Assign adds the name on top.
TEST_F(Persistent, FilerableObjectAssignCopiesTheNameButAssignFromDoesNot) {
  TXSample a, b;
  a.SetName("first");
  a.SetLgID(1033);
  a.SetFilerName("F");
  a.SetFilerIndex(4);
  a.SetEmbedData(false);
  EXPECT_FALSE(a.IsEmpty());

  ASSERT_TRUE(b.ApplyDefault(a));  // AssignFrom only
  EXPECT_EQ(b.GetName(), "");
  EXPECT_EQ(b.LgID(), 1033u);
  EXPECT_EQ(b.GetFilerName(), "F");
  EXPECT_EQ(b.GetFilerIndex(), 4);
  EXPECT_FALSE(b.EmbedData());

  ASSERT_TRUE(b.Assign(a));
  EXPECT_EQ(b.GetName(), "first");

  // Clear gives the reset values 0 for the language, -1 for the filer index and true for
  // embedding, after which IsEmpty holds.
  b.Clear();
  EXPECT_EQ(b.LgID(), 0u);
  EXPECT_EQ(b.GetFilerIndex(), -1);
  EXPECT_TRUE(b.EmbedData());
  EXPECT_TRUE(b.IsEmpty());
}

// AssignFrom below reports Changed twice (once inside SetColor and once on its own), yet each
// Assign or ApplyDefault raises the count by one only, so the copy is grouped as a single change.
TEST_F(Persistent, OneAssignmentRaisesExactlyOneChange) {
  class TXColorful : public TXChangeableObject {
   public:
    void SetColor(int c) {
      m_color = c;
      Changed();
    }
    bool AssignFrom(const TXPersistent& s) override {
      auto* src = dynamic_cast<const TXColorful*>(&s);
      if (!src) return false;
      SetColor(src->m_color);
      SetLgID(src->LgID());
      Changed();
      return true;
    }
    int m_color = 0;
  } a, b;
  int changes = 0;
  b.OnChange = [&](TXChangeableObject&) { ++changes; };
  b.SetColor(1);
  EXPECT_EQ(changes, 1);
  a.SetColor(5);
  ASSERT_TRUE(b.Assign(a));
  EXPECT_EQ(changes, 2);
  ASSERT_TRUE(b.ApplyDefault(a));
  EXPECT_EQ(changes, 3);

  // While updates are nested, the two SetColor calls report nothing. The count moves from 3 to 4
  // only at the outer EndUpdate.
  b.BeginUpdate();
  b.SetColor(2);
  b.BeginUpdate();
  b.SetColor(3);
  b.EndUpdate();
  EXPECT_EQ(changes, 3);
  b.EndUpdate();
  EXPECT_EQ(changes, 4);

  TXFont other;
  // TXColorful's AssignFrom refuses a font, so the failed Assign calls no OnChange.
  EXPECT_FALSE(b.Assign(other));  // nothing changed, nothing reported
  EXPECT_EQ(changes, 4);
}

// The hooks run only when the update depth goes from 0 to 1 and from 1 back to 0. An EndUpdate at
// depth 0 changes nothing, so the log is exactly "<>".
TEST_F(Persistent, ChangeablePersistentCallsItsHooksOnTheOuterUpdateOnly) {
  class TXHooked : public TXChangeablePersistent {
   public:
    std::string log;

   protected:
    void Updating() override { log += "<"; }
    void Updated() override { log += ">"; }
  } h;
  h.BeginUpdate();
  h.BeginUpdate();
  h.EndUpdate();
  h.EndUpdate();
  h.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(h.log, "<>");
}

TEST_F(Persistent, CollectionLookupsByName) {
  TXPersistentCollection c(TXSampleItem::StaticClass());
  // First on an empty collection adds an item of the collection's item class, which is why Count
  // is 1 before any Add.
  EXPECT_EQ(c.First()->ClassName(), "TXSampleItem");  // added because the collection was empty
  EXPECT_EQ(c.Count(), 1);
  static_cast<TXPersistentItem&>(c.Item(0)).SetName("Alpha");
  static_cast<TXPersistentItem&>(*c.Add()).SetName("beta");
  static_cast<TXPersistentItem&>(*c.Add()).SetName("Beta");
  // The name search ignores case and returns the lowest index, so "BETA" finds "beta" at 1 before
  // "Beta" at 2. DeleteByName reports false once no name matches.
  EXPECT_EQ(c.IndexOfName("BETA"), 1);  // first match, any case
  EXPECT_EQ(c.IndexOfName("gamma"), -1);
  EXPECT_EQ(c.Item(2).Index(), 2);
  EXPECT_TRUE(c.DeleteByName("alpha"));
  EXPECT_FALSE(c.DeleteByName("alpha"));
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(0).DisplayName(), "beta");

  TXPersistentCollection copy(TXSampleItem::StaticClass());
  ASSERT_TRUE(copy.Assign(c));
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Item(1).DisplayName(), "Beta");
  // The copied items belong to the copy, not to the source collection.
  EXPECT_EQ(copy.Item(1).Collection(), &copy);
}

// IndexOf needs the exact name in its case as well as the language. IndexOfLanguage tries the
// exact language, then the primary language, then the collection's default language, and last a
// neutral item with language 0.
TEST_F(Persistent, CollectionLanguageFallback) {
  TXCollection c(TXYCollectionItem::StaticClass());
  auto add = [&](const char* name, uint32_t lg) {
    auto* item = static_cast<TXYCollectionItem*>(c.Add());
    item->SetName(name);
    item->SetLgID(lg);
  };
  add("x", 1031);  // German
  add("x", 7);     // German, primary
  add("y", 0);     // neutral
  EXPECT_EQ(c.IndexOf("x", 7), 1);
  EXPECT_EQ(c.IndexOf("X", 7), -1);  // exact name
  EXPECT_EQ(c.IndexOfLanguage(1031), 0);
  EXPECT_EQ(c.IndexOfLanguage(2055), 1);  // Swiss German: the primary language
  EXPECT_EQ(c.IndexOfLanguage(1036), 2);  // French: the neutral item
  c.Delete(2);
  EXPECT_EQ(c.IndexOfLanguage(1036), -1);
  add("z", 9);
  EXPECT_EQ(c.IndexOfLanguage(1036), 2);  // the default language 9
  c.SetDefaultLgID(1031);
  // After the default is set to 1031, the item with that language is returned instead of the item
  // with language 9.
  EXPECT_EQ(c.IndexOfLanguage(1036), 0);  // now the default language wins
}

// Get with true falls back to the neutral entry, while Get with false and Find accept only the
// exact language.
TEST_F(Persistent, LocalizedCollectionLookups) {
  TXStringCollection c;
  c.Set(0, "neutral");
  EXPECT_EQ(c.Get(1031, true), "neutral");
  EXPECT_EQ(c.Get(1031, false), "");
  EXPECT_EQ(c.Find(1031), -1);

  TXStringCollection d;
  d.SetDefaultLgID(9);
  d.Set(1033, "us");
  // FindBest for a primary language does not pick up a sublanguage entry such as 1033 unless that
  // is the default language. Going the other way, 1033 reaches an entry stored under 9.
  EXPECT_EQ(d.FindBest(9, true), -1);  // 1033 is not found for 9 ...
  d.SetDefaultLgID(1033);
  EXPECT_EQ(d.FindBest(9, true), 0);  // ... unless it is the default language
  d.Set(9, "en");
  EXPECT_EQ(d.Get(1033, true), "us");
  d.Clear();
  d.Set(9, "en");
  EXPECT_EQ(d.Get(1033, true), "en");  // found through the primary language

  d.Set(9, "english");  // replaces, adds nothing
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(d.Get(9, false), "english");

  TXStringItem* named = d.AddNamed("Title", "Kelo");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->DisplayName(), "Title");

  // A class that is not a localized item is replaced by TXLocalizedCollectionItem, and Set fails
  // because those items hold no text.
  TXLocalizedCollection plain(TXFont::StaticClass());  // not an item class: replaced
  EXPECT_EQ(&plain.ItemClass(), &TXLocalizedCollectionItem::StaticClass());
  EXPECT_FALSE(plain.Set(9, "text"));  // its items hold no text

  TXColorStringItem colored;
  EXPECT_EQ(colored.Color(), kNoColor);
}

TEST_F(Persistent, SortedObjectListAndItsDuplicatePolicy) {
  auto entry = [](const char* key) {
    auto e = std::make_unique<TXSampleEntry>();
    e->m_key = key;
    return e;
  };
  TXSampleList list;
  list.SetSorted(true);
  // With sorting on, Add returns the index of insertion. For example, after c, m, x, a second m
  // goes to 2, behind the equal m at 1.
  EXPECT_EQ(list.Add(entry("m")), 0);
  EXPECT_EQ(list.Add(entry("c")), 0);
  EXPECT_EQ(list.Add(entry("x")), 2);
  EXPECT_EQ(list.Add(entry("m")), 2);  // accepted: after the equal one
  EXPECT_EQ(list.Count(), 4);

  // dupIgnore returns the index of the equal entry (c at 0) and adds nothing. dupError returns -1
  // and records "Duplicate" as the last error.
  list.SetDuplicates(TXDuplicates::dupIgnore);
  EXPECT_EQ(list.Add(entry("c")), 0);
  EXPECT_EQ(list.Count(), 4);

  list.SetDuplicates(TXDuplicates::dupError);
  errors::Clear();
  EXPECT_EQ(list.Add(entry("x")), -1);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(errors::LastText(), "Duplicate");
  EXPECT_EQ(list.Add(entry("d")), 1);

  std::string keys;
  for (const auto& e : list) keys += static_cast<const TXSampleEntry&>(*e).m_key;
  EXPECT_EQ(keys, "cdmmx");

  TXSampleEntry outside;
  TXObjectList refs;
  // AddRef stores a borrowed pointer, and Extract hands out only owned objects, so it returns null
  // here.
  refs.AddRef(outside);
  EXPECT_EQ(refs.Extract(0), nullptr);  // never owned, never handed out
}

// SetObjClassName creates a fresh object of a registered class. An unknown name leaves no object
// but still keeps the name.
TEST_F(Persistent, ObjectItemMakesItsObjectFromTheClassName) {
  TXObjectCollection c;
  TXObjectItem& item = c.AddObject(std::make_unique<TXFont>());
  EXPECT_EQ(item.ObjClassName(), "TXFont");
  item.SetObjClassName("TXSampleEntry");
  ASSERT_NE(item.Obj(), nullptr);
  EXPECT_EQ(item.Obj()->ClassName(), "TXSampleEntry");
  item.SetObjClassName("TXNoSuchClass");
  EXPECT_EQ(item.Obj(), nullptr);
  EXPECT_EQ(item.ObjClassName(), "TXNoSuchClass");

  TXObjectItem copy;
  static_cast<TXFont&>(*c.AddObject(std::make_unique<TXFont>()).Obj()).m_size = 20;
  // Assign gives the copy its own object with the same published size of 20, not the source's
  // pointer.
  ASSERT_TRUE(copy.Assign(c.Item(1)));
  EXPECT_EQ(static_cast<TXFont*>(copy.Obj())->m_size, 20);
  EXPECT_NE(copy.Obj(), c.Item(1).Obj());
}

// An object set with SetObj is borrowed, so TakeObj refuses it. Renaming the class to the current
// name keeps the object, and any other name drops it.
TEST_F(Persistent, ObjectComponentNamesItsObjectsClass) {
  TXObjectComponent w;
  TXFont font;
  w.SetObj(&font);
  EXPECT_EQ(w.ObjClassName(), "TXFont");
  EXPECT_EQ(w.TakeObj(), nullptr);  // borrowed, not handed out
  w.SetObjClassName("TXFont");      // the same name keeps the object
  EXPECT_EQ(w.Obj(), &font);
  w.SetObjClassName("TXSample");  // another name forgets it
  EXPECT_EQ(w.Obj(), nullptr);
  EXPECT_EQ(w.ObjClassName(), "TXSample");

  w.SetOwnedObj(std::make_unique<TXFont>());
  // While loading, a change of class name leaves the prepared owned object in place, and
  // afterwards TakeObj hands it over and leaves the holder empty.
  w.SetLoading(true);
  w.SetObjClassName("TXSample");  // while loading the prepared object stays
  EXPECT_NE(w.Obj(), nullptr);
  w.SetLoading(false);
  EXPECT_NE(w.TakeObj(), nullptr);
  EXPECT_EQ(w.Obj(), nullptr);
}

// InsertComponent takes the child and sets its owner. FindComponent and FindMethod match names
// without regard to case, and an unknown method name gives an empty TXMethod that tests false.
TEST_F(Persistent, ComponentsOwnTheirChildren) {
  TXComponent root;
  auto child = std::make_unique<TXComponent>();
  child->SetName("Child");
  TXComponent& c = root.InsertComponent(std::move(child));
  EXPECT_EQ(c.Owner(), &root);
  EXPECT_EQ(root.FindComponent("child"), &c);
  int calls = 0;
  root.PublishMethod("DoIt", [&](TXPersistent&) { ++calls; });
  TXMethod m = root.FindMethod("doit");
  ASSERT_TRUE(m);
  m(c);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(root.FindMethod("Other"));
}

}  // namespace
}  // namespace kelo::test
