// The form-text writer: a property sink that turns the walk into lines.

#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "persist/collection.h"
#include "persist/component.h"
#include "persist/form_text.h"
#include "persist/object_list.h"
#include "persist/property_walker.h"
#include "persist/value_text.h"

namespace kelo {

namespace {

// Thirty-two bytes a line.
constexpr size_t kHexDigitsPerLine = 64;

// Printable ASCII in quoted runs (a quote doubled), everything else as #code.
std::string QuoteString(std::string_view s) {
  // An empty string is written as a pair of quotes.
  if (s.empty()) return "''";
  std::string out;
  bool inRun = false;
  for (char32_t cp : DecodeUtf8(s)) {
    if (cp >= 0x20 && cp <= 0x7E) {
      if (!inRun) out += '\'';
      inRun = true;
      out += static_cast<char>(cp);
      if (cp == '\'') out += '\'';
    } else {
      if (inRun) out += '\'';
      inRun = false;
      out += '#';
      // Code points are written as decimal, for example é as #233; a CR LF inside a string gives
      // #13#10.
      out += std::to_string(static_cast<uint32_t>(cp));
    }
  }
  if (inRun) out += '\'';
  return out;
}

// A stack of frames holds the path prefix, indent and collection flag of the current position.
// WriteBlock pushes a frame before each walk, so Top() has a frame during every callback.
class FormSink : public TXPropertySink {
 public:
  explicit FormSink(std::string& out) : m_out(out) {}

  void Line(int indent, std::string_view content) {
    // A line break is written before each line except the first, so the output ends without one
    // and closing ">", ")" or "}" characters can be appended to the last line.
    if (!m_out.empty()) m_out += "\r\n";
    m_out.append(static_cast<size_t>(indent) * 2, ' ');
    m_out += content;
  }
  void Push(std::string prefix, int indent, bool collection) {
    m_frames.push_back({std::move(prefix), indent, collection});
  }
  void Pop() { m_frames.pop_back(); }

  void Value(const TXPropInfo& prop, const TXValue& value) override {
    if (Top().collection) return;  // a collection's own properties have no place in "< ... >"
    std::string text;
    switch (prop.kind) {
      case TXPropKind::Integer: {
        int64_t v = std::get<int64_t>(value);
        const TXIntConstant* named = prop.constants ? prop.constants->FindValue(static_cast<int32_t>(v)) : nullptr;
        // The name is used only when the value fits 32 bits; otherwise the number is written.
        text = named && v >= INT32_MIN && v <= INT32_MAX ? std::string(named->name) : std::to_string(v);
        break;
      }
      case TXPropKind::Int64: text = std::to_string(std::get<int64_t>(value)); break;
      case TXPropKind::Float: text = FormatFixedFloat(std::get<double>(value)); break;
      case TXPropKind::String: text = QuoteString(std::get<std::string>(value)); break;
      case TXPropKind::Enum: {
        std::string_view name = prop.enumInfo->Name(std::get<int64_t>(value));
        // An enumeration value without a name writes no line.
        if (name.empty()) return;
        text = name;
        break;
      }
      case TXPropKind::Set: text = FormatSet(*prop.enumInfo, std::get<int64_t>(value), ", "); break;
      case TXPropKind::Event: text = std::get<std::string>(value); break;
      default: return;
    }
    Line(Top().indent, Top().prefix + prop.name + " = " + text);
  }

  void Strings(const TXPropInfo& prop, const TXStringList& list) override {
    // An empty list writes no line.
    if (Top().collection || list.IsEmpty()) return;
    Line(Top().indent, Top().prefix + prop.name + ".Strings = (");
    for (const std::string& line : list.Lines()) Line(Top().indent + 1, QuoteString(line));
    m_out += ')';
  }

  bool BeginObject(const TXPropInfo& prop, const TXPersistent& obj) override {
    // Returning false skips the object. This happens for object lists and for objects met directly
    // inside "< ... >".
    if (Top().collection || dynamic_cast<const TXObjectList*>(&obj)) return false;
    if (dynamic_cast<const TXOwnedCollection*>(&obj)) {
      Line(Top().indent, Top().prefix + prop.name + " = <");
      // Items write their properties without a prefix, one level deeper.
      Push({}, Top().indent + 1, true);
    } else {
      // A sub-object keeps the indent and extends the prefix, so "Obj." and BgColor give
      // "Obj.BgColor".
      Push(Top().prefix + prop.name + ".", Top().indent, false);
    }
    return true;
  }
  void EndObject(const TXPropInfo&, const TXPersistent&) override {
    bool collection = Top().collection;
    Pop();
    if (collection) m_out += '>';  // directly after "<" or the last "end"
  }

  bool BeginItem(const TXPersistent&, bool listEntry) override {
    // Only items directly inside a collection frame are written.
    if (listEntry || !Top().collection) return false;
    Line(Top().indent, "item");
    Push({}, Top().indent + 1, false);
    return true;
  }
  void EndItem(const TXPersistent&, bool) override {
    Pop();
    // Written after the pop, at the indent of the "item" line.
    Line(Top().indent, "end");
  }

  void Binary(std::string_view name, std::span<const uint8_t> bytes) override {
    if (Top().collection) return;
    static const char kHex[] = "0123456789ABCDEF";
    Line(Top().indent, Top().prefix + std::string(name) + " = {");
    std::string digits;
    for (size_t i = 0; i < bytes.size(); ++i) {
      digits += kHex[bytes[i] >> 4];
      digits += kHex[bytes[i] & 0xF];
      // Digits are flushed at 64 and at the last byte. With no bytes, no digit line is written and
      // the result is "Name = {}", which the reader takes as empty data.
      if (digits.size() == kHexDigitsPerLine || i + 1 == bytes.size()) {
        Line(Top().indent + 1, digits);
        digits.clear();
      }
    }
    m_out += '}';
  }

 private:
  struct Frame {
    std::string prefix;  // path of the current sub-object, with its trailing "."
    int indent;
    bool collection;  // inside "< ... >", outside an item
  };
  const Frame& Top() const { return m_frames.back(); }

  std::string& m_out;
  std::vector<Frame> m_frames;
};

// Writes the header, the properties through the walk, Left and Top, the owned components one level
// deeper, and then "end".
bool WriteBlock(const TXPersistent& obj, FormSink& sink, int level) {
  if (level > kMaxObjectDepth) return false;
  auto* component = dynamic_cast<const TXComponent*>(&obj);
  std::string head = "object ";
  // The ":" form appears only for a component with a name.
  if (component && !component->Name().empty()) head += component->Name() + ": ";
  sink.Line(level, head + obj.ClassName());
  sink.Push({}, level + 1, false);
  bool ok = WalkPublished(obj, sink);
  sink.Pop();
  // After a failure, Left, Top and the children are not written; "end" is still added, though
  // FormText then discards the text.
  if (ok && component) {
    if (component->DesignLeft() != 0 || component->DesignTop() != 0) {
      // Both coordinates are written when either is non-zero.
      sink.Line(level + 1, "Left = " + std::to_string(component->DesignLeft()));
      sink.Line(level + 1, "Top = " + std::to_string(component->DesignTop()));
    }
    for (const auto& child : component->Components())
      if (!(ok = WriteBlock(*child, sink, level + 1))) break;
  }
  sink.Line(level, "end");
  return ok;
}

}  // namespace

std::string FormText(const TXPersistent& root) {
  std::string out;
  FormSink sink(out);
  if (!WriteBlock(root, sink, 0)) {
    Fail(ecWrite, 0, "the object nests too deeply to be written");
    // Callers can tell the failure from an empty result.
    return {};
  }
  // Ends the last line, which Line leaves open.
  out += "\r\n";
  return out;
}

bool WriteFormText(const TXPersistent& root, TXStream& stream) {
  std::string text = FormText(root);
  // An empty text means FormText already recorded the failure.
  if (text.empty()) return false;
  if (!stream.WriteExact(text.data(), text.size())) return Fail(ecWrite, 0, "cannot write the form text");
  return true;
}

}  // namespace kelo
