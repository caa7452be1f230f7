// The install filer: the groups and entries of an install container, reading
// it back, and refusing containers that hold no whole script.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "imaging/image_object.h"
#include "install_test_machine.h"
#include "package/install_filer.h"
#include "package/install_script.h"
#include "streams/stream_items.h"
#include "persist/container_stream.h"
#include "persist/object_text.h"

namespace kelo::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class InstallFiler : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterInstallTestClasses();
    errors::Clear();
    TXInstall& install = m_data.Install();
    install.SetLgID(9);
    install.m_title = "Kelo Calendar: Spring";
    install.Design().TopImage().DataStream().Bytes() = Bytes("banner");
    install.Design().m_topColor1 = 0xA35C29;
    install.AddTextItem(9, "the licence", "license");
    install.AddTextFileItem(eoIgnore, true, optfNone, "license", "<install>prslicense.rtf");
    TXMemoryStream program(Bytes("program bytes"));
    install.AddFileItem(eoAbort, true, program, 45000.5, "6.1.0.640", optfIfNewer, "<install>kelo.exe");
    TXMemoryStream empty;
    install.AddFileItem(eoShow, false, empty, 0.0, "", optfNone, "<install>empty.txt");
    install.AddFolderItem(eoAbort, true, "<install>");
  }

  // Saves m_data (in form text, as installers hold it) and opens the container.
  void Save() {
    TXScopedObjectTextHooks formText(FormObjectTextHooks());
    TXInstallFiler filer;
    filer.Setup(&m_data, 0, {});
    ASSERT_TRUE(filer.SaveToStream(m_stream));
    ASSERT_TRUE(m_container.OpenStream(ofReadable, m_stream));
  }

  std::string Entry(const std::string& group, size_t table, size_t entry) {
    TXMemoryStream out;
    EXPECT_TRUE(m_container.ReadItem(group, table, entry, out));
    return std::string(out.Bytes().begin(), out.Bytes().end());
  }

  std::vector<int32_t> Ids(const std::string& group, size_t table) {
    std::vector<int32_t> ids;
    for (const TXRResRec& e : m_container.FindGroup(group)->tables.at(table).entries) ids.push_back(e.id);
    return ids;
  }

  TXInstallData m_data;
  TXMemoryStream m_stream;
  TXQStream m_container;
};

TEST_F(InstallFiler, StoresTheScriptItemByItemWithTheBytesBeside) {
  Save();
  EXPECT_TRUE(m_container.Signature().IsEmpty());
  ASSERT_EQ(m_container.Groups().Count(), 2u);
  EXPECT_EQ(m_container.Groups()[0].name, "Languages");
  EXPECT_EQ(m_container.Groups()[0].tables.size(), 0u);
  EXPECT_EQ(m_container.Groups()[1].name, "Data");
  ASSERT_EQ(m_container.Groups()[1].tables.size(), 6u);  // the script, then its five items

  // The script: its text, the data index, the banner as entry -1001.
  EXPECT_EQ(Ids("Data", 0), (std::vector<int32_t>{-3, -6, -1001}));
  std::string script = Entry("Data", 0, 0);
  EXPECT_EQ(script.rfind("object TXObjectComponent", 0), 0u);
  EXPECT_NE(script.find("ObjClassName = 'TXInstall'"), std::string::npos);
  EXPECT_EQ(script.find("TopImage.Data"), std::string::npos);  // the bytes are not in the text
  EXPECT_EQ(Entry("Data", 0, 2), "banner");
  auto index = TextToObject(Entry("Data", 0, 1));
  ASSERT_NE(index, nullptr);
  const TXDataIndexCollection& entries = dynamic_cast<TXDataIndex&>(*index).DataIndex();
  ASSERT_EQ(entries.Count(), 1);
  EXPECT_EQ(entries.Item(0).Name(), "TopImage");
  EXPECT_EQ(entries.Item(0).LgID(), 9u);
  EXPECT_EQ(entries.Item(0).Idx(), 2);

  // Items: name, text, data index and, for file items, the bytes as -2 (also when empty).
  EXPECT_EQ(Ids("Data", 1), (std::vector<int32_t>{-1, -3, -6}));
  EXPECT_EQ(Ids("Data", 3), (std::vector<int32_t>{-1, -3, -6, -2}));
  EXPECT_EQ(Entry("Data", 3, 3), "program bytes");
  EXPECT_EQ(Entry("Data", 3, 1).find("program bytes"), std::string::npos);
  EXPECT_NE(Entry("Data", 3, 1).find("ObjClassName = 'TXUIFileItem'"), std::string::npos);
  EXPECT_EQ(Ids("Data", 4), (std::vector<int32_t>{-1, -3, -6, -2}));
  EXPECT_EQ(Entry("Data", 4, 3), "");
}

TEST_F(InstallFiler, ReadsTheScriptBack) {
  Save();
  TXInstallData read;
  m_stream.SetPosition(0);
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(m_stream, FilerClass<TXInstallFiler>(), read));
  TXInstall& install = read.Install();
  install.SetEmbedData(false);  // as the saved script is left: its bytes travel beside the text
  EXPECT_EQ(ObjectToText(install, true), ObjectToText(m_data.Install(), true));
  ASSERT_EQ(install.Items().Count(), 5);
  EXPECT_EQ(install.Design().TopImage().DataStream().Bytes(), Bytes("banner"));
  auto* program = dynamic_cast<TXUIFileItem*>(install.Items().Item(2));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->Data().DataStream().Bytes(), Bytes("program bytes"));
  EXPECT_EQ(program->Data().Version(), "6.1.0.640");
  EXPECT_EQ(program->m_dataEntry, 3);
  // Sorted after reading: the text file item has its text.
  auto* license = dynamic_cast<TXUITextFileItem*>(install.Items().Item(1));
  ASSERT_NE(license, nullptr);
  EXPECT_EQ(license->m_text, "the licence");

  // A lone script (an undo log) has the "Data" group only, and reads back alike.
  TXUndo undo;
  undo.Assign(m_data.Install());
  TXMemoryStream log;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(log, FilerClass<TXInstallFiler>(), undo));
  TXQStream container;
  ASSERT_TRUE(container.OpenStream(ofReadable, log));
  ASSERT_EQ(container.Groups().Count(), 1u);
  EXPECT_EQ(container.Groups()[0].name, "Data");
  TXUndo back;
  log.SetPosition(0);
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(log, FilerClass<TXInstallFiler>(), back));
  EXPECT_EQ(back.Items().Count(), 5);
}

TEST_F(InstallFiler, RefusesAContainerWithoutAWholeScript) {
  // A container of another kind: no "Data" group at all.
  TXMemoryStream other;
  {
    TXQStream container;
    ASSERT_TRUE(container.OpenStream(ofCreate | ofWritable, other));
    ASSERT_TRUE(container.AddGroup("Images"));
  }
  TXInstallData read;
  other.SetPosition(0);
  EXPECT_FALSE(TXFiler::LoadObjectFromStream(other, FilerClass<TXInstallFiler>(), read));
  EXPECT_EQ(errors::LastCode(), ecRead);

  // A script whose item list names a class that is no script item.
  m_data.Install().Items().Add(std::make_unique<TXStringList>());
  Save();
  m_stream.SetPosition(0);
  EXPECT_FALSE(TXFiler::LoadObjectFromStream(m_stream, FilerClass<TXInstallFiler>(), read));
  EXPECT_EQ(errors::LastCode(), ecRead);
}

}  // namespace
}  // namespace kelo::test
