#pragma once

// String lists: an ordered list of lines. As a property value the XML form
// stores the list's Text (each line followed by CR LF) and the form text a
// list of strings ("Prop.Strings = ( ... )").

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "persist/persistent.h"

namespace kelo {

class TXStringList : public TXPersistent {
  KELO_PERSISTENT(TXStringList)
 public:
  const std::vector<std::string>& Lines() const { return m_lines; }
  int Count() const { return static_cast<int>(m_lines.size()); }
  const std::string& operator[](int index) const { return m_lines.at(static_cast<size_t>(index)); }
  void Add(std::string_view line);
  void Insert(int index, std::string_view line);
  void Delete(int index);
  void SetLines(std::vector<std::string> lines);
  int IndexOf(std::string_view line) const;  // exact; -1 when absent

  // Every line followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, LF or CR; a last line without a line break counts too.
  void SetText(std::string_view text);

  void Clear() override { SetLines({}); }
  bool IsEmpty() const override { return m_lines.empty(); }
  bool AssignFrom(const TXPersistent& source) override;

  std::function<void(TXStringList&)> OnChange;

 protected:
  virtual void Changed();

 private:
  std::vector<std::string> m_lines;
};

// A list of language ids (as text) with a default language id, 9 at first.
class TXLocaleIDStringList : public TXStringList {
  KELO_PERSISTENT(TXLocaleIDStringList)
 public:
  uint32_t DefaultLgID() const { return m_defaultLgID; }
  // Sets the id and calls OnDefaultChange, also when the value does not change.
  void SetDefaultLgID(uint32_t lg);
  std::function<void(TXLocaleIDStringList&)> OnDefaultChange;

  // From another TXLocaleIDStringList also copies the default language id.
  bool AssignFrom(const TXPersistent& source) override;

 private:
  uint32_t m_defaultLgID = 9;
};

}  // namespace kelo
