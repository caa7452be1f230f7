/*
 * Reads and changes single values in XML object-text settings files, and sets keys or sections in
 * ini text. A settings file is decoded with DecodeObjectTextFile into a pugixml document.
 * FindObject picks the top object or a nested one and unwraps an ObjClassName/Obj pair; a dotted
 * value name then leads through child "o" elements to a "p" element whose text is the value.
 * EditSettingsText writes the document back in the form ParseDocument noted, with CR LF line ends,
 * and EditProfileText edits ini text line by line.
 */
#include "setup/settings_edit.h"

#include <pugixml.hpp>
#include <sstream>

#include "core/errors.h"
#include "core/text.h"
#include "persist/object_text.h"
#include "persist/zlib_codec.h"

namespace kelo {
namespace {

bool SameName(const pugi::xml_node& node, std::string_view name) {
  return SameText(node.attribute("name").value(), name);
}

pugi::xml_node ChildNamed(const pugi::xml_node& parent, const char* element, std::string_view name) {
  for (pugi::xml_node child : parent.children(element))
    if (SameName(child, name)) return child;
  return {};
}

bool IsObject(const pugi::xml_node& node) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == "o";
}

// The first nested object of that name, in document order; walked without
// recursion, so that no nesting depth can exhaust the stack.
pugi::xml_node FindNested(const pugi::xml_node& top, std::string_view name) {
  // A pre-order walk that descends only into "o" elements, so the children of "p" and other
  // elements are never searched.
  pugi::xml_node node = top.first_child();
  while (node) {
    if (IsObject(node) && SameName(node, name)) return node;
    if (IsObject(node) && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != top && !node.next_sibling()) node = node.parent();
    if (node == top) break;
    node = node.next_sibling();
  }
  return {};
}

// The object the value belongs to (see the header), or an empty node.
pugi::xml_node FindObject(pugi::xml_node top, const std::string& objectName, const std::string& objectClass,
                          bool& wrongClass) {
  wrongClass = false;
  pugi::xml_node object = top;
  if (!objectName.empty() && !SameName(top, objectName)) {
    object = FindNested(top, objectName);
    if (!object) return {};
  }
  // A wrapped object: the class must match and the values live in Obj.
  if (pugi::xml_node cls = ChildNamed(object, "p", "ObjClassName")) {
    if (!objectClass.empty() && !SameText(cls.text().get(), objectClass)) {
      wrongClass = true;
      return {};
    }
    // A class match without an Obj child leaves the outer object as the one holding the values.
    if (pugi::xml_node obj = ChildNamed(object, "o", "Obj")) return obj;
  }
  return object;
}

bool ParseDocument(const std::vector<uint8_t>& file, pugi::xml_document& doc, bool& deflated, bool& indented) {
  std::string text;
  if (!DecodeObjectTextFile(file, text)) return false;
  // Decoded text identical to the raw bytes means the file was plain; any difference marks it
  // deflated, so an edit compresses it again.
  deflated = !(text.size() == file.size() && std::equal(text.begin(), text.end(), file.begin()));
  if (text.starts_with("objec")) return Fail(ecRead, 0, "the settings file is form text, which is not edited here");
  // A newline followed by a two-space indent before a tag marks the indented form.
  indented = text.find("\n  <") != std::string::npos;
  pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result || !doc.child("objects").child("o"))
    return Fail(ecRead, static_cast<int32_t>(result.offset), "the settings file is no XML object text");
  return true;
}

// pugixml writes LF; the program's files end their lines with CR LF.
class CrLfWriter : public pugi::xml_writer {
 public:
  explicit CrLfWriter(std::string& out) : m_out(out) {}
  void write(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    for (size_t i = 0; i < size; ++i) {
      if (p[i] == '\n') m_out += '\r';
      m_out += p[i];
    }
  }

 private:
  std::string& m_out;
};

}  // namespace

std::optional<std::string> ReadSettingsText(const std::vector<uint8_t>& file, const std::string& objectName,
                                            const std::string& objectClass, const std::string& valueName) {
  pugi::xml_document doc;
  bool deflated = false, indented = false, wrongClass = false;
  if (!ParseDocument(file, doc, deflated, indented)) return std::nullopt;
  // A class mismatch only yields no node here, so reading reports it as a missing value.
  pugi::xml_node node = FindObject(doc.child("objects").child("o"), objectName, objectClass, wrongClass);
  std::string path = valueName;
  // For "Project.AutoCompress" the loop steps into the child object Project and leaves
  // "AutoCompress" as the property name.
  for (size_t dot; node && (dot = path.find('.')) != std::string::npos; path.erase(0, dot + 1))
    node = ChildNamed(node, "o", path.substr(0, dot));
  if (!node) return std::nullopt;
  pugi::xml_node value = ChildNamed(node, "p", path);
  if (!value) return std::nullopt;
  return std::string(value.text().get());
}

bool EditSettingsText(std::vector<uint8_t>& file, const std::string& objectName, const std::string& objectClass,
                      const std::string& valueName, const std::optional<std::string>& value) {
  pugi::xml_document doc;
  // indented starts true, so a new document made from an empty file is written indented.
  bool deflated = false, indented = true, wrongClass = false;
  if (file.empty()) {
    pugi::xml_node top = doc.append_child("objects").append_child("o");
    top.append_attribute("name") = objectName.c_str();
  } else if (!ParseDocument(file, doc, deflated, indented)) {
    return false;
  }
  pugi::xml_node node = FindObject(doc.child("objects").child("o"), objectName, objectClass, wrongClass);
  if (wrongClass) return Fail(ecRead, 0, "the settings file holds no object of class " + objectClass);
  if (!node) {
    // Removing a value from an object that does not exist has nothing to do, so it succeeds.
    if (!value) return true;
    return Fail(ecGeneral, 0, "the settings file holds no object named \"" + objectName + "\"");
  }
  std::string path = valueName;
  for (size_t dot; (dot = path.find('.')) != std::string::npos; path.erase(0, dot + 1)) {
    std::string step = path.substr(0, dot);
    // A step that names a property cannot also be a nested object.
    if (ChildNamed(node, "p", step)) return Fail(ecGeneral, 0, "\"" + valueName + "\" leads through a simple value");
    pugi::xml_node next = ChildNamed(node, "o", step);
    if (!next) {
      if (!value) return true;
      // Missing nested objects are created only when a value is being set.
      next = node.append_child("o");
      next.append_attribute("name") = step.c_str();
    }
    node = next;
  }
  pugi::xml_node p = ChildNamed(node, "p", path);
  if (!value) {
    if (p) node.remove_child(p);
  } else {
    if (!p) {
      p = node.append_child("p");
      p.append_attribute("name") = path.c_str();
    }
    p.text().set(value->c_str());
  }

  // The declaration is written here with CR LF, and format_no_declaration keeps pugixml from
  // adding its own.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  CrLfWriter writer(text);
  unsigned flags = pugi::format_no_declaration | (indented ? pugi::format_indent : pugi::format_raw);
  doc.save(writer, "  ", flags, pugi::encoding_utf8);
  // One-line output gets its final line end here.
  if (!indented) text += "\r\n";
  std::vector<uint8_t> bytes;
  if (!deflated)
    bytes.assign(text.begin(), text.end());
  else if (!ZDeflate(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), -1, bytes))
    return Fail(ecWrite, 0, "cannot compress the settings file");
  // The bytes are replaced only after every step has succeeded, so a failure leaves the file as it
  // was.
  file = std::move(bytes);
  return true;
}

std::string EditProfileText(std::string_view text, TXUISysProfileType type, const std::string& section,
                            const std::string& key, const std::string& value) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    // The CR is stripped so that CR LF and LF text split alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto sectionOf = [](const std::string& line) -> std::optional<std::string> {
    std::string_view t = TrimView(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return Trim(t.substr(1, t.size() - 2));
    return std::nullopt;
  };
  // The section's header line and the end of its body.
  size_t header = lines.size(), end = lines.size();
  // The first section with that name, compared without regard to case, is used; its body ends at
  // the next header line or at the end of the text.
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = sectionOf(lines[i]);
    if (!name) continue;
    if (header < lines.size()) {
      end = i;
      break;
    }
    if (SameText(*name, section)) header = i;
  }
  if (header == lines.size()) {
    // A blank line separates the new section from non-blank text above it.
    if (!lines.empty() && !TrimView(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    header = lines.size() - 1;
    end = lines.size();
  }

  const bool wholeSection = type == optProfileSection || type == optPrivateProfileSection;
  if (wholeSection) {
    std::vector<std::string> body;
    std::istringstream v(value);
    for (std::string line; std::getline(v, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) body.push_back(line);
    }
    // Everything between the header and the next section, blank lines included, is replaced by the
    // value's non-empty lines.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), body.begin(), body.end());
  } else {
    bool found = false;
    size_t last = header;  // the section's last line that is not blank
    for (size_t i = header + 1; i < end; ++i) {
      std::string_view t = TrimView(lines[i]);
      if (t.empty()) continue;
      last = i;
      size_t eq = t.find('=');
      if (eq != std::string_view::npos && SameText(TrimView(t.substr(0, eq)), key)) {
        // The whole line is rewritten with the key as given, so its case and the spacing around
        // '=' follow the caller.
        lines[i] = key + "=" + value;
        found = true;
        break;
      }
    }
    // A new key goes after the section's last non-blank line, so blank lines before the next
    // section stay after it. For example, "[A]", "x=1", "", "[B]" with key y and value 2 becomes
    // "[A]", "x=1", "y=2", "", "[B]".
    if (!found) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), key + "=" + value);
  }
  std::string out;
  // Every line, the last one included, ends with CR LF.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace kelo
