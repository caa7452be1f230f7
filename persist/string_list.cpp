/*
 * Keeps an ordered list of lines and reports each change: every mutating call ends in Changed,
 * which calls OnChange when it is set. Text and SetText convert between the list and CR LF text.
 * The locale subclass adds a default language id with its own callback.
 */
#include "persist/string_list.h"

namespace kelo {

const TXClassInfo& TXStringList::StaticClass() {
  static const TXClassInfo info = TXClassBuilder<TXStringList, TXPersistent>("TXStringList").Build();
  return info;
}

void TXStringList::Add(std::string_view line) {
  m_lines.emplace_back(line);
  Changed();
}

void TXStringList::Insert(int index, std::string_view line) {
  // An out-of-range index appends instead of failing: with Count 3, index 7 or -1 inserts at
  // position 3.
  if (index < 0 || index > Count()) index = Count();
  m_lines.emplace(m_lines.begin() + index, line);
  Changed();
}

void TXStringList::Delete(int index) {
  // An out-of-range index does nothing and does not call Changed.
  if (index < 0 || index >= Count()) return;
  m_lines.erase(m_lines.begin() + index);
  Changed();
}

void TXStringList::SetLines(std::vector<std::string> lines) {
  m_lines = std::move(lines);
  Changed();
}

int TXStringList::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i] == line) return static_cast<int>(i);
  return -1;
}

std::string TXStringList::Text() const {
  std::string text;
  for (const std::string& line : m_lines) {
    text += line;
    text += "\r\n";
  }
  // ["a", "b"] gives "a\r\nb\r\n"; an empty list gives an empty string.
  return text;
}

void TXStringList::SetText(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // A CR directly followed by LF counts as one break. "a\r\nb\n\nc" gives "a", "b", "", "c". A
    // final break adds no empty line: "a\r\n" gives only "a".
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  // A single SetLines call, so OnChange fires once for the whole text.
  SetLines(std::move(lines));
}

bool TXStringList::AssignFrom(const TXPersistent& source) {
  auto* src = dynamic_cast<const TXStringList*>(&source);
  // A source that is not a string list leaves this list unchanged and does not call Changed.
  if (!src) return false;
  SetLines(src->m_lines);
  return true;
}

void TXStringList::Changed() {
  if (OnChange) OnChange(*this);
}

const TXClassInfo& TXLocaleIDStringList::StaticClass() {
  static const TXClassInfo info =
      TXClassBuilder<TXLocaleIDStringList, TXStringList>("TXLocaleIDStringList").Build();
  return info;
}

void TXLocaleIDStringList::SetDefaultLgID(uint32_t lg) {
  m_defaultLgID = lg;
  if (OnDefaultChange) OnDefaultChange(*this);
}

bool TXLocaleIDStringList::AssignFrom(const TXPersistent& source) {
  if (!TXStringList::AssignFrom(source)) return false;
  // OnChange has already fired from the line copy. A plain TXStringList source keeps this list's
  // own default id and does not call OnDefaultChange.
  if (auto* src = dynamic_cast<const TXLocaleIDStringList*>(&source)) SetDefaultLgID(src->m_defaultLgID);
  return true;
}

}  // namespace kelo
