// Over every registered class: for the classes that copy and reset from their published
// properties, a copy equals its source property by property and Reset gives
// back what a new object holds. The property tables are the single statement of what a
// class stores; these two tests keep the hand-written and the generic copy and
// reset bodies true to them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_classes.h"
#include "persist/collection.h"
#include "persist/object_list.h"
#include "persist/string_list.h"

namespace kelo {
namespace {

constexpr int kMaxDepth = 6;

std::string ValueText(const TXValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return '"' + std::get<std::string>(v) + '"';
}

// Every property value, defaults included, sub-objects and collection items nested.
void Describe(const TXPersistent& obj, std::string& out, int depth) {
  if (depth > kMaxDepth) return;
  out += obj.ClassName() + "{";
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    if (prop->kind == TXPropKind::Event || prop->kind == TXPropKind::Interface) continue;
    out += prop->name + "=";
    if (!IsObjectKind(prop->kind)) {
      out += ValueText(prop->Get(obj));
    } else if (const TXPersistent* child = prop->GetObject(obj)) {
      if (auto* list = dynamic_cast<const TXStringList*>(child)) out += "[" + list->Text() + "]";
      else Describe(*child, out, depth + 1);
    } else {
      out += "null";
    }
    out += ";";
  }
  if (auto* collection = dynamic_cast<const TXOwnedCollection*>(&obj)) {
    for (const auto& item : *collection) Describe(*item, out, depth + 1);
  } else if (auto* list = dynamic_cast<const TXObjectList*>(&obj)) {
    for (const auto& entry : *list) Describe(*entry, out, depth + 1);
  }
  out += "}";
}

std::string Describe(const TXPersistent& obj) {
  std::string out;
  Describe(obj, out, 0);
  return out;
}

// Sets every writable property away from its default, sub-objects included.
void Fill(TXPersistent& obj, int depth) {
  if (depth > kMaxDepth) return;
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    switch (prop->kind) {
      case TXPropKind::Integer:
      case TXPropKind::Int64: prop->Set(obj, int64_t{7}); break;
      case TXPropKind::Enum:
        prop->Set(obj, static_cast<int64_t>(prop->enumInfo->names.size()) - 1);
        break;
      case TXPropKind::Set: prop->Set(obj, int64_t{1}); break;
      case TXPropKind::Float: prop->Set(obj, 2.5); break;
      case TXPropKind::String: prop->Set(obj, std::string("x")); break;
      case TXPropKind::StringList:
        if (auto* list = dynamic_cast<TXStringList*>(prop->GetObject(obj))) list->Add("line");
        break;
      case TXPropKind::Object:
      case TXPropKind::Collection:
      case TXPropKind::ObjectList:
        if (TXPersistent* child = prop->GetObject(obj)) Fill(*child, depth + 1);
        break;
      case TXPropKind::Interface:
      case TXPropKind::Event: break;
    }
  }
}

std::vector<const TXClassInfo*> CreatableClasses() {
  RegisterAllClasses();
  std::vector<const TXClassInfo*> classes;
  for (const TXClassInfo* info : ClassRegistry().Classes())
    if (info->CanCreate()) classes.push_back(info);
  return classes;
}

// The classes whose AssignFrom and Clear are the generic ones, with their
// descendants. Of the others, some still keep on Reset values a new object
// does not have (a name, the data flags of image and stream objects, today's
// date as a default date), and image and stream objects publish values
// derived from their data (Size), which a copy takes from the data.
bool UsesPublishedCopyAndReset(const TXClassInfo& info) {
  // A file item's data is a stream object, whose Clear keeps its name and flags.
  if (info.Name() == "TXUIFileItem") return false;
  for (const char* root : {"TXUICustomItem", "TXWindowScreenState", "TXTocItem", "TXTocData", "TXQuickNoteItem",
                           "TXQuickNotes", "TXMapHit", "TXMapArea", "TXFotoSaver"}) {
    const TXClassInfo* r = ClassRegistry().Find(root);
    if (r && info.InheritsFrom(*r)) return true;
  }
  return false;
}

TEST(EveryClass, CopyEqualsItsSourcePropertyByProperty) {
  auto classes = CreatableClasses();
  ASSERT_GT(classes.size(), 50u);
  int compared = 0;
  for (const TXClassInfo* info : classes) {
    SCOPED_TRACE(info->Name());
    auto source = info->Create();
    auto copy = info->Create();
    ASSERT_TRUE(source && copy);
    Fill(*source, 0);
    // A class without a copy of its own (a base, a component) refuses to be assigned.
    if (!copy->Assign(*source)) {
      EXPECT_FALSE(UsesPublishedCopyAndReset(*info));
      continue;
    }
    if (UsesPublishedCopyAndReset(*info)) {
      ++compared;
      EXPECT_EQ(Describe(*copy), Describe(*source));
    }
  }
  EXPECT_GT(compared, 30);
}

TEST(EveryClass, ResetEqualsANewObject) {
  int checked = 0;
  for (const TXClassInfo* info : CreatableClasses()) {
    if (!UsesPublishedCopyAndReset(*info)) continue;
    ++checked;
    SCOPED_TRACE(info->Name());
    auto fresh = info->Create();
    auto used = info->Create();
    ASSERT_TRUE(fresh && used);
    Fill(*used, 0);
    used->Reset();
    EXPECT_EQ(Describe(*used), Describe(*fresh));
  }
  EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace kelo
