#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

namespace kelo::test_support {

TXTempFolder::TXTempFolder(std::string_view prefix) {
  // A number of its own, so that two folders of one test never meet.
  static std::atomic<int> counter{0};
  std::string name(prefix);
  name += "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name += "_";
    name += test->test_suite_name();
    name += "_";
    name += test->name();
  }
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests name themselves "Suite/0"
  m_path = std::filesystem::temp_directory_path() / name;
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);  // left over from a killed run of the same process id
  std::filesystem::create_directories(m_path);
}

TXTempFolder::~TXTempFolder() {
  std::error_code ec;  // a destructor never throws; a folder that cannot go stays
  // A test may have taken away the folder's own write permission.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(m_path, ec);
}

}  // namespace kelo::test_support
