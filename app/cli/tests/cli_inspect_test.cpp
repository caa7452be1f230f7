#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "core/stream.h"
#include "persist/container_stream.h"

namespace kelo::cli {
namespace {

namespace fs = std::filesystem;

class Inspect : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("kelo_inspect_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // A container with an object text, a string, a nested container and a data entry.
  static std::vector<uint8_t> SampleContainer() {
    TXMemoryStream inner;
    {
      TXQStream c;
      EXPECT_TRUE(c.OpenStream(ofCreate | ofWritable, inner));
      EXPECT_TRUE(c.SetSignature({{900, 900, 0, 0, 0}, "Ads"}));
      EXPECT_TRUE(c.AddGroup("Data"));
      EXPECT_TRUE(c.BeginItemTable("Data", 3, 2));
      EXPECT_TRUE(c.WriteStringItem(-3, "<objects><o/></objects>"));
      EXPECT_TRUE(c.EndItemTable());
    }
    TXMemoryStream outer;
    TXQStream c;
    EXPECT_TRUE(c.OpenStream(ofCreate | ofWritable, outer));
    EXPECT_TRUE(c.SetSignature({{6000, 6000, 0, 0, 0}, "FotoPack"}));
    EXPECT_TRUE(c.AddGroup("Header"));
    EXPECT_TRUE(c.BeginItemTable("Header", 3, 5));
    EXPECT_TRUE(c.WriteStringItem(-3, "object TXObjectComponent\r\n  ObjClassName = 'TXFotoPackHeader'\r\nend\r\n"));
    EXPECT_TRUE(c.WriteStringItem(-1, "Caf\xc3\xa9"));
    EXPECT_TRUE(c.WriteItem(-2, std::span<const uint8_t>(inner.Bytes())));
    EXPECT_TRUE(c.WriteItem(-2, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(c.EndItemTable());
    c.Close();
    return outer.Bytes();
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (m_dir / name).string();
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }

  int RunInspect(std::vector<std::string_view> args) {
    args.insert(args.begin(), "inspect");
    m_out.str({});
    m_err.str({});
    return cli::Run(args, m_out, m_err);
  }

  fs::path m_dir;
  std::ostringstream m_out, m_err;
};

TEST_F(Inspect, PrintsSignatureGroupsEntriesTextsAndNestedContainers) {
  const std::string path = Write("pack.wfp", SampleContainer());
  ASSERT_EQ(RunInspect({path}), exitOk) << m_err.str();
  const std::string text = m_out.str();
  for (std::string_view line : {
           "container at offset 0, version 1\n",
           "signature 6000, 6000, 0, 0, 0 \"FotoPack\"\n",
           "  group \"Header\" (id 1), 0 bytes of group data, 1 table\n",
           "    table 0: kind 3, 5 entries\n",
           "id -3, object text, 68 bytes (",
           "          object TXObjectComponent\n",
           "            ObjClassName = 'TXFotoPackHeader'\n",
           "id -1, string, 4 bytes (",
           "\"Caf\xc3\xa9\"\n",
           ", a container:\n",
           "signature 900, 900, 0, 0, 0 \"Ads\"\n",
           "              <objects><o/></objects>\n",
           "id -2, data, 3 bytes (",
           "[4] not written\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(Inspect, FindsTheContainerBehindAProgram) {
  std::vector<uint8_t> bytes(5000, 'M');
  bytes[100] = 'X', bytes[101] = 'X', bytes[102] = 'F', bytes[103] = 'Q';  // a magic without a header
  const std::vector<uint8_t> container = SampleContainer();
  bytes.insert(bytes.end(), container.begin(), container.end());
  ASSERT_EQ(RunInspect({Write("setup.exe", bytes)}), exitOk) << m_err.str();
  EXPECT_NE(m_out.str().find("container at offset 5000, version 1"), std::string::npos) << m_out.str();
  EXPECT_NE(m_out.str().find("group \"Header\""), std::string::npos);
}

TEST_F(Inspect, CutsLongTextsUnlessFull) {
  TXMemoryStream stream;
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable, stream));
  ASSERT_TRUE(c.AddGroup("Data"));
  ASSERT_TRUE(c.BeginItemTable("Data", 3, 1));
  ASSERT_TRUE(c.WriteStringItem(-3, std::string(5000, 'a')));
  ASSERT_TRUE(c.EndItemTable());
  c.Close();
  const std::string path = Write("long", stream.Bytes());
  ASSERT_EQ(RunInspect({path}), exitOk);
  EXPECT_NE(m_out.str().find("... 1000 more bytes (--full shows them)"), std::string::npos) << m_out.str();
  ASSERT_EQ(RunInspect({path, "--full"}), exitOk);
  EXPECT_NE(m_out.str().find(std::string(5000, 'a')), std::string::npos);
}

TEST_F(Inspect, ReportsDamageAndBadInput) {
  std::vector<uint8_t> bytes = SampleContainer();
  bytes.resize(bytes.size() - 16);  // without its end record the container still reads
  ASSERT_EQ(RunInspect({Write("cut", bytes)}), exitOk) << m_err.str();
  EXPECT_NE(m_out.str().find("warning: the container has no end record"), std::string::npos) << m_out.str();
  bytes[200] ^= 0x40;  // inside the table record
  EXPECT_EQ(RunInspect({Write("damaged", bytes)}), exitFailed);
  EXPECT_NE(m_err.str().find("cannot read the container"), std::string::npos) << m_err.str();

  EXPECT_EQ(RunInspect({Write("text.txt", std::vector<uint8_t>(300, 'x'))}), exitFailed);
  EXPECT_NE(m_err.str().find("holds no container"), std::string::npos);
  EXPECT_EQ(RunInspect({(m_dir / "missing").string()}), exitFailed);
  EXPECT_NE(m_err.str().find("cannot open"), std::string::npos);
  EXPECT_EQ(RunInspect({}), exitUsage);
  EXPECT_EQ(RunInspect({"a", "b"}), exitUsage);
}

}  // namespace
}  // namespace kelo::cli
