/*
 * Checks the class descriptions built by TXClassBuilder and the registry that makes objects from
 * them. The property lists, their kinds, their get, set and default checks, redeclared properties
 * and the stored flags are all checked on the sample classes. Two local classes log Initialize and
 * Clear calls and throw from a constructor, so that the registry's order of calls during creation
 * and its handling of a failed construction can be observed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "persist/component.h"
#include "persist/persist_classes.h"
#include "sample_classes.h"

namespace kelo::test {
namespace {

// Names are collected in the order Properties() gives them, so the comparisons below check order
// as well as content.
std::vector<std::string> Names(const TXClassInfo& info) {
  std::vector<std::string> names;
  for (const TXPropInfo* p : info.Properties()) names.push_back(p->name);
  return names;
}

// LgID, which comes from an ancestor, comes before TXSample's own properties.
TEST(Reflection, PropertiesComeAncestorsFirstInDeclarationOrder) {
  EXPECT_EQ(Names(TXSample::StaticClass()),
            (std::vector<std::string>{"LgID", "Count", "Color", "Big", "Ratio", "Caption", "Mode", "Enabled", "Styles",
                                      "Font", "Lines", "Items", "Entries", "OnClick"}));
  EXPECT_EQ(Names(TXObjectComponent::StaticClass()), (std::vector<std::string>{"Name", "Tag", "ObjClassName", "Obj"}));
}

TEST(Reflection, KindsAreTakenFromTheDeclaredTypes) {
  const TXClassInfo& c = TXSample::StaticClass();
  struct Case {
    const char* name;
    TXPropKind kind;
  } cases[] = {{"Count", TXPropKind::Integer},     {"Big", TXPropKind::Int64},         {"Ratio", TXPropKind::Float},
               {"Caption", TXPropKind::String},    {"Mode", TXPropKind::Enum},         {"Enabled", TXPropKind::Enum},
               {"Styles", TXPropKind::Set},        {"Font", TXPropKind::Object},       {"Lines", TXPropKind::StringList},
               {"Items", TXPropKind::Collection},  {"Entries", TXPropKind::ObjectList}, {"OnClick", TXPropKind::Event}};
  for (const Case& k : cases) {
    const TXPropInfo* p = c.FindProperty(k.name);
    ASSERT_NE(p, nullptr) << k.name;
    EXPECT_EQ(p->kind, k.kind) << k.name;
    // Every listed property has TXSample as its declaring class. Enabled, a Boolean, has the Enum
    // kind.
    EXPECT_EQ(p->declaringClass, &c) << k.name;
  }
  EXPECT_EQ(c.FindProperty("caption"), c.FindProperty("Caption"));  // names compare without case
  EXPECT_EQ(c.FindProperty("Missing"), nullptr);
  EXPECT_EQ(c.FindProperty("Color")->constants, &ColorConstants());
}

TEST(Reflection, AccessorsDefaultsAndStoredFlags) {
  TXSample s;
  const TXClassInfo& c = s.ClassInfo();
  const TXPropInfo& count = *c.FindProperty("Count");
  EXPECT_TRUE(count.IsDefault(s));
  ASSERT_TRUE(count.Set(s, TXValue(int64_t{42})));
  EXPECT_EQ(s.Count(), 42);
  EXPECT_FALSE(count.IsDefault(s));
  // Set checks the TXValue kind, so a string is refused for an integer property.
  EXPECT_FALSE(count.Set(s, TXValue(std::string("42"))));  // a value of another kind is refused

  const TXPropInfo& mode = *c.FindProperty("Mode");
  EXPECT_TRUE(mode.Set(s, TXValue(int64_t{2})));
  EXPECT_EQ(s.m_mode, smThird);
  // The enumeration has three values (0 to 2), so 3 is refused and the mode stays smThird.
  EXPECT_FALSE(mode.Set(s, TXValue(int64_t{3})));  // beyond the enumeration
  EXPECT_EQ(s.m_mode, smThird);

  EXPECT_TRUE(c.FindProperty("Enabled")->IsDefault(s));  // Boolean default True
  EXPECT_EQ(c.FindProperty("Font")->GetObject(s), s.m_font.get());
  // The Font object property never counts as default, even right after construction.
  EXPECT_FALSE(c.FindProperty("Font")->IsDefault(s));  // objects are never "default"

  TXComponent comp;
  // A plain component does not store its Name, but it does store its Tag.
  EXPECT_FALSE(comp.ClassInfo().FindProperty("Name")->IsStored(comp));
  EXPECT_TRUE(comp.ClassInfo().FindProperty("Tag")->IsStored(comp));
}

// Redeclaring LgID adds no second entry. Its new default of 9 is both the starting value and what
// Clear restores.
TEST(Reflection, RedeclaredPropertyKeepsItsPlaceWithTheNewDefault) {
  EXPECT_EQ(Names(TXLgObject::StaticClass()), (std::vector<std::string>{"LgID"}));
  TXLgObject lg;
  EXPECT_EQ(lg.LgID(), 9u);
  EXPECT_TRUE(lg.ClassInfo().FindProperty("LgID")->IsDefault(lg));
  lg.SetLgID(0);
  lg.Clear();
  EXPECT_EQ(lg.LgID(), 9u);
}

// The log records the order in which the registry calls Initialize and Clear on a new object.
class TXCountingObject : public TXPersistent {
  KELO_PERSISTENT(TXCountingObject)
 public:
  void Initialize() override { m_log += "I"; }
  void Clear() override { m_log += "C"; }
  std::string m_log;
};

const TXClassInfo& TXCountingObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXCountingObject, TXPersistent>("TXCountingObject").Build();
  return info;
}

class TXThrowingObject : public TXPersistent {
  KELO_PERSISTENT(TXThrowingObject)
 public:
  // The constructor throws, so Create has to turn the failure into a null result.
  TXThrowingObject() { throw std::runtime_error("no"); }
};

const TXClassInfo& TXThrowingObject::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXThrowingObject, TXPersistent>("TXThrowingObject").Build();
  return info;
}

TEST(ClassRegistry, CreatesRegisteredClassesByName) {
  TXClassRegistry r;
  RegisterPersistClasses(r);
  r.Register<TXCountingObject>();
  r.Register<TXThrowingObject>();

  // The lookup ignores case. Creating the object runs Initialize and then Clear, giving "IC", and
  // leaves the object in the psNormal state.
  auto obj = r.Create("txcountingobject");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassName(), "TXCountingObject");
  EXPECT_EQ(static_cast<TXCountingObject&>(*obj).m_log, "IC");  // Initialize, then Reset -> Clear
  EXPECT_EQ(obj->State(), psNormal);

  EXPECT_EQ(r.Create("TXUnknown"), nullptr);
  EXPECT_EQ(r.Create("TXThrowingObject"), nullptr);   // an exception yields no object
  EXPECT_EQ(r.Create("TXOwnedCollection"), nullptr);  // not registered: made only by its owner
  EXPECT_NE(r.Find("TXObjectComponent"), nullptr);
  // After Unregister, Find no longer knows the class.
  r.Unregister("TXObjectComponent");
  EXPECT_EQ(r.Find("TXObjectComponent"), nullptr);
}

}  // namespace
}  // namespace kelo::test
