// The copy and reset that walk the published properties, and the readers'
// handling of a setter that fails.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "persist/form_text.h"
#include "persist/property_copy.h"
#include "persist/xml_object_format.h"

namespace kelo {
namespace {

// Copies and resets only through its published Size property, whose declared default of 8 is what
// Clear restores.
class TXInner : public TXPersistent {
  KELO_PERSISTENT(TXInner)
 public:
  int32_t m_size = 8;
  bool AssignFrom(const TXPersistent& source) override { return AssignPublished(*this, source); }
  void Clear() override { ResetPublished(*this); }
};

const TXClassInfo& TXInner::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXInner, TXPersistent>("TXInner").Int("Size", &TXInner::m_size, 8).Build();
  return info;
}

// The name list follows the enumerators' order.
enum TXShade : uint8_t { shLight, shDark, shBlack };
const TXEnumInfo& ShadeEnum() {
  static const TXEnumInfo info{"TXShade", {"shLight", "shDark", "shBlack"}};
  return info;
}

// Copies and resets everything it and its descendants publish in one place.
class TXCopyBase : public TXPersistent {
  KELO_PERSISTENT(TXCopyBase)
 public:
  TXShade m_shade = shLight;
  std::string m_title;
  int32_t m_unpublished = 0;  // neither copied nor reset
  TXInner m_inner;
  bool AssignFrom(const TXPersistent& source) override { return AssignPublished(*this, source); }
  void Clear() override { ResetPublished(*this); }
};

const TXClassInfo& TXCopyBase::StaticClass() {
  using B = TXCopyBase;
  // Publishing m_inner as an object lets the generic copy and reset reach into it, as the copies
  // of Inner's size of 12 and the reset to 8 show.
  static const TXClassInfo info = TXClassBuilder<B, TXPersistent>("TXCopyBase")
      .Enum("Shade", &B::m_shade, ShadeEnum(), shLight)
      .String("Title", &B::m_title, "untitled")
      .Object("Inner", &B::m_inner)
      .Build();
  return info;
}

// Starts dark (a redeclared default) and adds a value of its own.
class TXCopyDerived : public TXCopyBase {
  KELO_PERSISTENT(TXCopyDerived)
 public:
  double m_weight = 1.5;
  int32_t m_limit = 0;
  // A negative limit throws before the member changes, which the readers' tests rely on to leave
  // Limit at 0.
  void SetLimit(int32_t limit) {
    if (limit < 0) throw std::out_of_range("a limit is never negative");
    m_limit = limit;
  }
  int32_t Limit() const { return m_limit; }
};

const TXClassInfo& TXCopyDerived::StaticClass() {
  using D = TXCopyDerived;
  // Shade is declared again with the default shDark, which ResetPublished takes for this class.
  // Limit is published through its getter and setter, so copies and readers go through SetLimit.
  static const TXClassInfo info = TXClassBuilder<D, TXCopyBase>("TXCopyDerived")
      .Enum("Shade", static_cast<TXShade D::*>(&TXCopyBase::m_shade), ShadeEnum(), shDark)
      .Float("Weight", &D::m_weight, 1.5)
      .Int("Limit", &D::Limit, &D::SetLimit, 0)
      .Build();
  return info;
}

TEST(PropertyCopy, CopiesEveryPublishedValueAndSubObjectOfTheClassAndItsDescendants) {
  TXCopyDerived source;
  source.m_shade = shBlack;
  source.m_title = "Summer";
  source.m_inner.m_size = 12;
  source.m_weight = 3.25;
  source.SetLimit(4);
  source.m_unpublished = 9;

  TXCopyDerived copy;
  ASSERT_TRUE(copy.Assign(source));
  EXPECT_EQ(copy.m_shade, shBlack);
  EXPECT_EQ(copy.m_title, "Summer");
  EXPECT_EQ(copy.m_inner.m_size, 12);
  EXPECT_EQ(copy.m_weight, 3.25);
  EXPECT_EQ(copy.Limit(), 4);
  // m_unpublished is not published, so the copy keeps its own value of 0, not the source's 9.
  EXPECT_EQ(copy.m_unpublished, 0);

  // A source of the parent class gives the parent's part, the redeclared Shade included.
  TXCopyBase base;
  base.m_shade = shLight;
  base.m_title = "Base";
  // A base source copies only the base's published values. Weight, which is declared in the
  // derived class, keeps 3.25 from the earlier copy.
  ASSERT_TRUE(copy.Assign(base));
  EXPECT_EQ(copy.m_shade, shLight);
  EXPECT_EQ(copy.m_title, "Base");
  EXPECT_EQ(copy.m_weight, 3.25);

  // The other direction copies the parent's part only; an unrelated class is refused.
  TXCopyBase fromDerived;
  ASSERT_TRUE(fromDerived.Assign(source));
  EXPECT_EQ(fromDerived.m_title, "Summer");
  // TXInner and TXCopyBase share no published class, so AssignFrom refuses.
  EXPECT_FALSE(source.m_inner.AssignFrom(base));
}

TEST(PropertyCopy, ResetTakesTheDeclaredDefaultsOfTheObjectsOwnClass) {
  TXCopyDerived obj;
  obj.m_shade = shBlack;
  obj.m_title = "x";
  obj.m_inner.m_size = 30;
  obj.m_weight = 9;
  obj.SetLimit(2);
  obj.Clear();
  // Clear takes the defaults of the object's own class, so the derived object gets shDark while a
  // plain base object below gets shLight.
  EXPECT_EQ(obj.m_shade, shDark);  // the redeclared default, not the parent's
  EXPECT_EQ(obj.m_title, "untitled");
  EXPECT_EQ(obj.m_inner.m_size, 8);
  EXPECT_EQ(obj.m_weight, 1.5);
  EXPECT_EQ(obj.Limit(), 0);

  TXCopyBase base;
  base.m_shade = shBlack;
  base.Clear();
  EXPECT_EQ(base.m_shade, shLight);
}

// The throwing setter does not end the read: Limit stays 0, Title is still read, and the reader
// still returns true. The failure is recorded as ecRead, with the offset of the property's
// position in the text as the detail and the property name in the message.
TEST(PropertyReaders, AFailingSetterIsRecordedWithItsPositionAndTheReadGoesOn) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\">"
      "<p name=\"Limit\">-1</p><p name=\"Title\">After</p></o></objects>\r\n";
  errors::Clear();
  TXCopyDerived fromXml;
  EXPECT_TRUE(ReadXmlObject(fromXml, xml));
  EXPECT_EQ(fromXml.Limit(), 0);
  EXPECT_EQ(fromXml.m_title, "After");
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_EQ(errors::LastDetail(), static_cast<int32_t>(xml.find("p name=\"Limit\"")));  // the element's name
  EXPECT_NE(errors::LastText().find("Limit"), std::string::npos);

  const std::string form = "object X: TXCopyDerived\n  Limit = -1\n  Title = 'After'\nend\n";
  errors::Clear();
  TXCopyDerived fromForm;
  EXPECT_TRUE(ReadFormText(form, fromForm));
  EXPECT_EQ(fromForm.Limit(), 0);
  EXPECT_EQ(fromForm.m_title, "After");
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_EQ(errors::LastDetail(), static_cast<int32_t>(form.find("Limit")));
  // Clearing at the end keeps the recorded read failure from reaching later tests.
  errors::Clear();
}

}  // namespace
}  // namespace kelo
