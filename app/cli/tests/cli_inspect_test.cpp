/*
 * Tests the inspect command end to end by writing containers to a temporary folder and running
 * cli::Run on them, then searching the captured output and error streams for expected lines.
 * SampleContainer builds a container whose table holds an object text, a string, a nested
 * container and a data item, and leaves one declared slot unwritten. Further cases cover a
 * container found after unrelated leading bytes, long texts cut unless --full is given, and huge
 * inflated items listed under a memory limit in a forked child. The last case covers damaged, cut,
 * foreign, missing and wrongly called input.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "core/stream.h"
#include "persist/container_stream.h"
#include "testing/temp_folder.h"

namespace kelo::cli {
namespace {

namespace fs = std::filesystem;

class Inspect : public ::testing::Test {
 protected:

  // A container with an object text, a string, a nested container and a data entry.
  static std::vector<uint8_t> SampleContainer() {
    // The inner container is finished inside its own scope, and its bytes then become one data
    // item of the outer container.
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
    // Five entries are declared but only four are written, so the listing reports slot [4] as not
    // written.
    EXPECT_TRUE(c.BeginItemTable("Header", 3, 5));
    EXPECT_TRUE(c.WriteStringItem(-3, "object TXObjectComponent\r\n  ObjClassName = 'TXFotoPackHeader'\r\nend\r\n"));
    EXPECT_TRUE(c.WriteStringItem(-1, "Caf\xc3\xa9"));
    EXPECT_TRUE(c.WriteItem(-2, std::span<const uint8_t>(inner.Bytes())));
    EXPECT_TRUE(c.WriteItem(-2, std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(c.EndItemTable());
    // Closed before the bytes are taken, so the end record is included; ReportsDamageAndBadInput
    // drops the last 16 bytes to remove it again.
    c.Close();
    return outer.Bytes();
  }

  // Writes the bytes under the test's temporary folder and returns the full path, ready to pass to
  // RunInspect.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (m_dir / name).string();
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }

  // Prepends the command name and clears both streams, so each call's output can be checked
  // without text left over from an earlier run in the same test.
  int RunInspect(std::vector<std::string_view> args) {
    args.insert(args.begin(), "inspect");
    m_out.str({});
    m_err.str({});
    return cli::Run(args, m_out, m_err);
  }

  // Declared before m_dir, which binds a reference to this folder's path, so the folder must be
  // built first.
  test_support::TXTempFolder m_temp{"kelo_inspect"};
  const fs::path& m_dir = m_temp.Path();
  std::ostringstream m_out, m_err;
};

TEST_F(Inspect, PrintsSignatureGroupsEntriesTextsAndNestedContainers) {
  const std::string path = Write("pack.wfp", SampleContainer());
  // Each expected fragment is searched anywhere in the listing, so only the presence of these
  // lines is checked, not their order or indentation.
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
  // These four bytes at offset 100 are a decoy with no header after it; the search must skip them
  // and report the real container at offset 5000, just past the filler.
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
  // 5000 bytes of text with 1000 reported as left over means the default listing shows the first
  // 4000 bytes.
  EXPECT_NE(m_out.str().find("... 1000 more bytes (--full shows them)"), std::string::npos) << m_out.str();
  ASSERT_EQ(RunInspect({path, "--full"}), exitOk);
  EXPECT_NE(m_out.str().find(std::string(5000, 'a')), std::string::npos);
}

// `size` bytes of 'a', made as they are read.
class FilledStream : public TXStream {
 public:
  explicit FilledStream(int64_t size) : m_size(size) {}
  size_t Read(void* buffer, size_t count) override {
    // Hands out at most the bytes left before m_size; for example, with m_size 10 and m_pos 8, a
    // read of 4 yields 2.
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), m_size - m_pos));
    std::memset(buffer, 'a', n);
    m_pos += static_cast<int64_t>(n);
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    // The target is measured from 0, the current position or the end, as the origin says; a
    // negative result is refused with -1 and the position is left unchanged.
    const int64_t to = (origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? m_pos : m_size) + offset;
    if (to < 0) return -1;
    return m_pos = to;
  }
  int64_t Size() override { return m_size; }
  bool SetSize(int64_t) override { return false; }

 private:
  int64_t m_size;
  int64_t m_pos = 0;
};

TEST_F(Inspect, ReportsHugeInflatedItemsWithoutHoldingThem) {
  // Under a megabyte on disk: a data item and an object text that inflate to
  // 256 MiB and 32 MiB.
  constexpr int64_t kData = int64_t{256} << 20, kText = int64_t{32} << 20;
  TXMemoryStream stream;
  {
    TXQStream c;
    ASSERT_TRUE(c.OpenStream(ofCreate | ofWritable, stream));
    ASSERT_TRUE(c.AddGroup("Data"));
    ASSERT_TRUE(c.BeginItemTable("Data", 3, 2));
    FilledStream data(kData), text(kText);
    ASSERT_TRUE(c.WriteItem(-2, data));
    ASSERT_TRUE(c.WriteItem(-3, text));
    ASSERT_TRUE(c.EndItemTable());
  }
  // Both items are filled with a single repeated byte, so the stored container stays under a
  // megabyte even though the items inflate to 288 MiB together.
  ASSERT_LT(stream.Bytes().size(), size_t{1} << 20);
  const std::string path = Write("bomb", stream.Bytes());
  // Drops the container bytes in the parent before the fork, so the child does not start out
  // already holding them.
  stream.Bytes() = {};
  const std::string listing = (m_dir / "listing.txt").string();

  // Listed in a child process, whose peak memory is its own.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const int rc = RunInspect({path, "--full"});
    // The child's output stream can't be seen by the parent, so the listing goes through a file;
    // _exit then ends the child without running the test framework's teardown a second time.
    std::ofstream(listing) << m_out.str();
    ::_exit(rc);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), exitOk);
  // ru_maxrss is in kilobytes, so the limit is 160 MiB, below the 256 MiB data item: the command
  // must not hold that item whole.
  EXPECT_LT(usage.ru_maxrss, 160 * 1024) << "kilobytes at the peak";

  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("id -2, data, " + std::to_string(kData) + " bytes ("), std::string::npos) << text.substr(0, 600);
  EXPECT_NE(text.find("id -3, object text, " + std::to_string(kText) + " bytes ("), std::string::npos);
  // With --full an object text is still cut at 16 MiB, so 32 MiB minus 16 MiB, that is 16777216
  // bytes, are reported as left over.
  EXPECT_NE(text.find("... " + std::to_string(kText - (int64_t{16} << 20)) +
                      " more bytes (at most 16 MiB of a text)"),
            std::string::npos);
}

TEST_F(Inspect, ReportsDamageAndBadInput) {
  std::vector<uint8_t> bytes = SampleContainer();
  bytes.resize(bytes.size() - 16);  // without its end record the container still reads
  ASSERT_EQ(RunInspect({Write("cut", bytes)}), exitOk) << m_err.str();
  EXPECT_NE(m_out.str().find("warning: the container has no end record"), std::string::npos) << m_out.str();
  // Unlike the cut, a flipped bit inside the table record makes the read fail outright, with exit
  // code exitFailed.
  bytes[200] ^= 0x40;  // inside the table record
  EXPECT_EQ(RunInspect({Write("damaged", bytes)}), exitFailed);
  EXPECT_NE(m_err.str().find("cannot read the container"), std::string::npos) << m_err.str();

  EXPECT_EQ(RunInspect({Write("text.txt", std::vector<uint8_t>(300, 'x'))}), exitFailed);
  EXPECT_NE(m_err.str().find("holds no container"), std::string::npos);
  EXPECT_EQ(RunInspect({(m_dir / "missing").string()}), exitFailed);
  EXPECT_NE(m_err.str().find("cannot open"), std::string::npos);
  // Both no path and two paths are refused as usage errors.
  EXPECT_EQ(RunInspect({}), exitUsage);
  EXPECT_EQ(RunInspect({"a", "b"}), exitUsage);
}

}  // namespace
}  // namespace kelo::cli
