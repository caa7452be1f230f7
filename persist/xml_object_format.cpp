#include "persist/xml_object_format.h"

#include <pugixml.hpp>

#include <algorithm>
#include <new>
#include <vector>

#include "core/errors.h"
#include "persist/collection.h"
#include "persist/component.h"
#include "persist/object_list.h"
#include "persist/property_walker.h"
#include "persist/value_text.h"

namespace kelo {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Control characters cannot stand raw in XML: they are written as character
// references, which the reader turns back into the characters. In attribute
// values tab, CR and LF are written so too, because a reader turns them into
// spaces there. (NUL cannot be carried at all; texts from files are refused
// where they enter when they hold it.)
void AppendControl(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  out += "&#x";
  if (u >= 16) out += kHex[u >> 4];
  out += kHex[u & 15];
  out += ';';
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && (attribute || (c != '\t' && c != '\r' && c != '\n'))) {
      AppendControl(out, c);
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      default: out += c;
    }
  }
}

// The writer: a property sink that appends elements. An element's start tag
// stays open until its first child or its end, so that an element without
// children is written as <o name="X"/>.
class XmlSink : public TXPropertySink {
 public:
  XmlSink(std::string& out, bool indent) : m_out(out), m_indent(indent) {}

  void Open(std::string_view tag, std::string_view attr, std::string_view value, bool withAttribute) {
    StartChild();
    m_out += '<';
    m_out += tag;
    if (withAttribute) {
      m_out += ' ';
      m_out += attr;
      m_out += "=\"";
      AppendEscaped(m_out, value, true);
      m_out += '"';
    }
    m_open.push_back({std::string(tag), false});
  }
  void Close() {
    Element e = std::move(m_open.back());
    m_open.pop_back();
    if (!e.hasChildren) {
      m_out += "/>";
      return;
    }
    LineStart(m_open.size());
    m_out += "</";
    m_out += e.tag;
    m_out += '>';
  }

  void Value(const TXPropInfo& prop, const TXValue& value) override {
    std::string text;
    switch (prop.kind) {
      case TXPropKind::Integer:
      case TXPropKind::Int64: text = std::to_string(std::get<int64_t>(value)); break;
      case TXPropKind::Float: text = FormatGeneralFloat(std::get<double>(value)); break;
      case TXPropKind::String: text = std::get<std::string>(value); break;
      case TXPropKind::Enum: {
        std::string_view name = prop.enumInfo->Name(std::get<int64_t>(value));
        if (name.empty()) return;  // not a value of the enumeration: nothing to write
        text = name;
        break;
      }
      case TXPropKind::Set: text = FormatSet(*prop.enumInfo, std::get<int64_t>(value), ","); break;
      default: return;  // events are not written
    }
    Property(prop.name, text);
  }
  void Strings(const TXPropInfo& prop, const TXStringList& list) override { Property(prop.name, list.Text()); }
  bool BeginObject(const TXPropInfo& prop, const TXPersistent&) override {
    Open("o", "name", prop.name, true);
    return true;
  }
  void EndObject(const TXPropInfo&, const TXPersistent&) override { Close(); }
  bool BeginItem(const TXPersistent& item, bool listEntry) override {
    if (listEntry) Open("i", "type", item.ClassName(), true);
    else Open("i", "name", static_cast<const TXCollectionItem&>(item).DisplayName(), true);
    return true;
  }
  void EndItem(const TXPersistent&, bool) override { Close(); }
  void Binary(std::string_view, std::span<const uint8_t>) override {}

 private:
  struct Element {
    std::string tag;
    bool hasChildren;
  };

  void Property(std::string_view name, std::string_view text) {
    Open("p", "name", name, true);
    m_open.back().hasChildren = true;
    m_out += '>';
    AppendEscaped(m_out, text, false);
    m_out += "</p>";
    m_open.pop_back();
  }
  // Finishes the parent's start tag and starts the line of a new child.
  void StartChild() {
    if (!m_open.empty() && !m_open.back().hasChildren) {
      m_open.back().hasChildren = true;
      m_out += '>';
    }
    LineStart(m_open.size());
  }
  void LineStart(size_t level) {
    if (!m_indent || m_out.empty() || m_out.back() == '\n') return;
    m_out += "\r\n";
    m_out.append(level * 2, ' ');
  }

  std::string& m_out;
  bool m_indent;
  std::vector<Element> m_open;
};

// --- reading

std::string ElementText(const pugi::xml_node& node) {
  std::string text;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  return text;
}

// Converts a "p" text by the property's kind and sets it. A number that does
// not parse (or an integer out of the 32-bit range) reads as 0, as the older
// readers did and stored files rely on; an unknown enumeration name or a bad
// set leaves the property unchanged.
void SetFromText(TXPersistent& obj, const TXPropInfo& prop, const std::string& text) {
  switch (prop.kind) {
    case TXPropKind::Integer: {
      int64_t v = 0;
      if (!ParseInteger(text, v) || v < INT32_MIN || v > UINT32_MAX) v = 0;
      prop.Set(obj, TXValue(v));
      break;
    }
    case TXPropKind::Int64: {
      int64_t v = 0;
      if (!ParseInteger(text, v)) v = 0;
      prop.Set(obj, TXValue(v));
      break;
    }
    case TXPropKind::Float: {
      double v = 0;
      if (!ParseFloat(text, v)) v = 0;
      prop.Set(obj, TXValue(v));
      break;
    }
    case TXPropKind::String: prop.Set(obj, TXValue(text)); break;
    case TXPropKind::Enum: {
      int index = prop.enumInfo->Find(text);
      if (index >= 0) prop.Set(obj, TXValue(int64_t{index}));
      break;
    }
    case TXPropKind::Set: {
      int64_t bits = 0;
      if (ParseSet(*prop.enumInfo, text, bits)) prop.Set(obj, TXValue(bits));
      break;
    }
    case TXPropKind::StringList:
      if (auto* list = dynamic_cast<TXStringList*>(prop.GetObject(obj))) list->SetText(text);
      break;
    default: break;  // objects come as "o"; events are not read
  }
}

bool IsElement(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

bool ReadElement(const pugi::xml_node& element, TXPersistent& obj, int depth) {
  if (depth > kMaxObjectDepth) return Fail(ecRead, 0, "the XML object text nests too deeply");
  const TXClassInfo& info = obj.ClassInfo();
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    bool isObject = IsElement(child, "o");
    if (!isObject && !IsElement(child, "p")) continue;
    const TXPropInfo* prop = info.FindProperty(child.attribute("name").value());
    if (!prop) continue;
    try {
      if (!isObject) {
        SetFromText(obj, *prop, ElementText(child));
      } else if (IsObjectKind(prop->kind) && prop->kind != TXPropKind::StringList) {
        if (TXPersistent* sub = prop->GetObject(obj))
          if (!ReadElement(child, *sub, depth + 1)) return false;
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      // A property whose setter fails is skipped and the next child read; the
      // failure is recorded with the element's byte offset.
      const auto offset = child.offset_debug();
      errors::SetFirstError(ecRead, static_cast<int32_t>(std::clamp<ptrdiff_t>(offset, 0, INT32_MAX)),
                            "property \"" + prop->name + "\" at byte " + std::to_string(offset) + ": " + e.what());
    }
  }
  if (auto* collection = dynamic_cast<TXOwnedCollection*>(&obj)) {
    collection->Clear();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (!IsElement(child, "i")) continue;
      TXCollectionItem* item = collection->Add();
      if (!item) continue;
      item->SetDisplayName(child.attribute("name").value());
      if (!ReadElement(child, *item, depth + 1)) return false;
    }
  } else if (auto* list = dynamic_cast<TXObjectList*>(&obj)) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (!IsElement(child, "i")) continue;
      std::unique_ptr<TXPersistent> entry = ClassRegistry().Create(child.attribute("type").value());
      if (!entry) continue;  // an unknown class skips the entry
      if (!ReadElement(child, *entry, depth + 1)) return false;
      list->Add(std::move(entry));
    }
  }
  return true;
}

}  // namespace

bool WriteXmlObject(const TXPersistent& obj, std::string& out, const TXXmlWriteOptions& options) {
  std::string text(kDeclaration);
  XmlSink sink(text, options.indent);
  sink.Open("objects", {}, {}, false);
  auto* component = dynamic_cast<const TXComponent*>(&obj);
  sink.Open("o", "name", component ? component->Name() : std::string(), component != nullptr);
  TXWalkOptions walk;
  walk.writeDefaults = options.writeDefaults;
  if (!WalkPublished(obj, sink, walk)) return Fail(ecWrite, 0, "the object nests too deeply to be written");
  sink.Close();
  sink.Close();
  text += "\r\n";
  out = std::move(text);
  return true;
}

bool WriteXmlObject(const TXPersistent& obj, TXStream& stream, const TXXmlWriteOptions& options) {
  std::string text;
  if (!WriteXmlObject(obj, text, options)) return false;
  if (!stream.WriteExact(text.data(), text.size())) return Fail(ecWrite, 0, "cannot write the XML object text");
  return true;
}

std::string XmlObjectText(const TXPersistent& obj, const TXXmlWriteOptions& options) {
  std::string text;
  WriteXmlObject(obj, text, options);
  return text;
}

bool ReadXmlObject(TXPersistent& obj, std::string_view text) {
  if (text.empty()) return true;
  pugi::xml_document doc;
  // Keep CR LF and blanks inside values exactly as written.
  unsigned options = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata;
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
  if (!parsed)
    return Fail(ecRead, static_cast<int32_t>(parsed.offset),
                std::string("malformed XML object text: ") + parsed.description());
  pugi::xml_node root = doc.document_element();
  if (!IsElement(root, "objects")) return Fail(ecRead, 0, "the XML object text has no \"objects\" element");
  pugi::xml_node top = root.child("o");
  if (!top) return Fail(ecRead, 0, "the XML object text holds no object");
  return ReadElement(top, obj, 0);
}

bool ReadXmlObject(TXPersistent& obj, TXStream& stream) {
  std::string text;
  return ReadStreamText(stream, text) && ReadXmlObject(obj, text);
}

bool ReadStreamText(TXStream& stream, std::string& text) {
  int64_t size = stream.Size();
  int64_t pos = stream.Position();
  if (size < 0 || pos < 0) return Fail(ecRead, 0, "cannot read the object text");
  int64_t count = size > pos ? size - pos : 0;
  if (count > kMaxObjectTextSize) return Fail(ecRead, 0, "the object text is too large");
  text.resize(static_cast<size_t>(count));
  if (count > 0 && !stream.ReadExact(text.data(), text.size())) return Fail(ecRead, 0, "cannot read the object text");
  return true;
}

}  // namespace kelo
