#include "setup/installer_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/stream.h"
#include "persist/container_stream.h"

namespace kelo {
namespace {

std::vector<uint8_t> ThisProgram() {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFile("/proc/self/exe", bytes));
  return bytes;
}

std::vector<uint8_t> SmallContainer() {
  TXMemoryStream stream;
  TXQStream container;
  EXPECT_TRUE(container.OpenStream(ofCreate | ofWritable, stream));
  TXMemoryStream data(std::vector<uint8_t>{1, 2, 3});
  EXPECT_TRUE(container.AddGroup("Data", &data));
  container.Close();
  return stream.TakeBytes();
}

TEST(InstallerImage, TheImageOfAProgramIsTheWholeFile) {
  std::vector<uint8_t> program = ThisProgram();
  TXSpanStream file(program);
  EXPECT_EQ(ProgramImageSize(file), static_cast<int64_t>(program.size()));
  // A program carries no container: the magic inside its own code never counts.
  EXPECT_EQ(FindInstallContainer(file), -1);
}

TEST(InstallerImage, FindsTheContainerBehindTheProgram) {
  std::vector<uint8_t> installer = ThisProgram();
  const int64_t programSize = static_cast<int64_t>(installer.size());
  std::vector<uint8_t> container = SmallContainer();
  installer.insert(installer.end(), container.begin(), container.end());
  TXSpanStream file(installer);
  EXPECT_EQ(ProgramImageSize(file), programSize);
  EXPECT_EQ(FindInstallContainer(file), programSize);

  // Read at that base, the container is whole.
  TXQStream reader;
  ASSERT_TRUE(reader.OpenStream(ofReadable, file, false, nullptr, programSize));
  EXPECT_NE(reader.FindGroup("Data"), nullptr);
}

TEST(InstallerImage, SkipsAMagicWithoutASoundHeader) {
  std::vector<uint8_t> bytes(70000, 0x5A);
  // A decoy: the magic with a damaged header, straddling the scan's first chunk.
  std::vector<uint8_t> container = SmallContainer();
  std::copy(container.begin(), container.begin() + 83, bytes.begin() + 65530);
  bytes[65530 + 20] ^= 1;
  const int64_t real = static_cast<int64_t>(bytes.size());
  bytes.insert(bytes.end(), container.begin(), container.end());
  TXSpanStream file(bytes);
  EXPECT_EQ(ProgramImageSize(file), 0);  // no ELF image: scanned from the start
  EXPECT_EQ(FindContainerHeader(file, 0), real);
  EXPECT_EQ(FindContainerHeader(file, real + 1), -1);

  // A sound header straddling two chunks is found.
  std::vector<uint8_t> straddle(65500, 0);
  straddle.insert(straddle.end(), container.begin(), container.end());
  TXSpanStream straddled(straddle);
  EXPECT_EQ(FindContainerHeader(straddled, 0), 65500);
}

TEST(InstallerImage, ADamagedElfHeaderIsCutToTheFile) {
  std::vector<uint8_t> program = ThisProgram();
  program.resize(4096);  // section headers and segments now point past the end
  TXSpanStream file(program);
  EXPECT_EQ(ProgramImageSize(file), 4096);
  EXPECT_EQ(FindInstallContainer(file), -1);
}

}  // namespace
}  // namespace kelo
