#pragma once

// Shared test support: a temporary folder of a test's own.
//
//   class Pictures : public ::testing::Test {
//    protected:
//     test_support::TXTempFolder m_temp{"kelo_pictures"};
//   };
//   TEST_F(Pictures, X) { WriteFile(m_temp / "a.jpg", ...); }
//
// The folder is made when the object is, named after the prefix, the process,
// a number of its own and the running test, and removed with everything in it when the object
// goes: also when an assertion failed, since a fixture's members are destroyed
// however the test ended.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelo::test_support {

class TXTempFolder {
 public:
  explicit TXTempFolder(std::string_view prefix = "kelo_test");
  ~TXTempFolder();
  TXTempFolder(const TXTempFolder&) = delete;
  TXTempFolder& operator=(const TXTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The path of `name` in the folder, as text.
  std::string operator/(std::string_view name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace kelo::test_support
