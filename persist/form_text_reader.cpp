// The form-text reader: the text is parsed whole into blocks of property
// lines first (a grammar error fails before anything is changed), then each
// line is applied to the root; a line that cannot be applied is skipped.

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "persist/collection.h"
#include "persist/component.h"
#include "persist/form_text.h"
#include "persist/property_walker.h"
#include "persist/string_list.h"
#include "persist/value_text.h"
#include "persist/xml_object_format.h"

namespace kelo {

namespace {

// Declared ahead because FormValue holds FormItems for collections while each FormItem holds
// FormProps that contain FormValues again.
struct FormItem;

// One parsed value. The type tells which member carries the data and the other members keep their
// defaults; collections and lists make the value a tree.
struct FormValue {
  enum class Type { Integer, Float, String, Ident, Set, Collection, Binary, List };
  Type type = Type::Integer;
  int64_t integer = 0;
  // When set, integer stays 0. The applier rejects such a value for every property kind, so only
  // that line is skipped and the parse does not fail.
  bool overflow = false;  // an integer beyond 64 bits
  double number = 0;
  std::string text;                // String, Ident
  std::vector<std::string> names;  // Set
  std::vector<FormItem> items;     // Collection
  std::vector<uint8_t> bytes;      // Binary
  std::vector<FormValue> list;     // List
};

struct FormProp {
  std::string path;
  FormValue value;
  // Reported as the error detail when the line's setter throws.
  size_t offset = 0;  // of the property's name in the text
};

struct FormItem {
  std::vector<FormProp> props;
};

// One object block. The name stays empty when the line has no "Name:", and the children keep their
// text order.
struct FormBlock {
  std::string name;
  std::string className;
  std::vector<FormProp> props;
  std::vector<FormBlock> children;
};

// A code point from a #code; lone surrogates and values beyond Unicode become U+FFFD.
void AppendCodePoint(std::string& out, uint32_t cp) {
  // For example, a lone #55296 (a high surrogate half) is written as U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  AppendUtf8(out, static_cast<char32_t>(cp));
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// These three words open a block and are compared without case.
bool IsBlockWord(std::string_view w) { return SameText(w, "object") || SameText(w, "inherited") || SameText(w, "inline"); }

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of each hexadecimal digit, and 0x100 for every other character:
// two entries combined as (a << 4 | b) exceed 0xFF exactly when either is no digit.
constexpr std::array<uint16_t, 256> kHexPair = [] {
  std::array<uint16_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int digit = HexValue(static_cast<char>(c));
    // Digits map to their values, for example '3' to 3 and 'A' to 10, so "3A" gives 3 << 4 | 10 =
    // 0x3A. "3G" gives 3 << 4 | 0x100 = 0x130, which is above 0xFF, and a non-digit in the high
    // position gives 0x1000.
    table[static_cast<size_t>(c)] = static_cast<uint16_t>(digit < 0 ? 0x100 : digit);
  }
  return table;
}();

// A recursive-descent parser over the whole text with one cursor. The first error is recorded, and
// every method returns false up the chain.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_s(text) {}

  // After the root block, only blanks and NUL bytes may follow.
  bool Parse(FormBlock& root) {
    if (!Block(root, 0)) return false;
    SkipBlanks();
    while (m_pos < m_s.size() && m_s[m_pos] == '\0') ++m_pos;  // padding some writers leave
    SkipBlanks();
    return m_pos == m_s.size() || Error("unexpected text after the final \"end\"");
  }
  size_t ErrorOffset() const { return m_errorPos; }
  const std::string& ErrorText() const { return m_error; }

 private:
  // Only the first message and position are kept. When Ident fails inside Block, its "a name was
  // expected" stays and the outer "object was expected" is dropped.
  bool Error(std::string text) {
    if (m_error.empty()) {
      m_error = std::move(text);
      m_errorPos = m_pos;
    }
    return false;
  }
  bool AtEnd() const { return m_pos >= m_s.size(); }
  char Peek() const { return AtEnd() ? '\0' : m_s[m_pos]; }
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) ++m_pos;
  }
  void SkipSpaces() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++m_pos;
  }
  // An identifier, or a property path of identifiers joined by ".".
  bool Ident(std::string& out) {
    SkipBlanks();
    if (!IsIdentStart(Peek())) return Error("a name was expected");
    size_t start = m_pos;
    // A dot joins only when a name start follows it, so "Obj.BgColor" is one path while "a." stops
    // before the dot.
    while (!AtEnd() && (IsIdentChar(Peek()) || (Peek() == '.' && m_pos + 1 < m_s.size() &&
                                                 IsIdentStart(m_s[m_pos + 1]))))
      ++m_pos;
    out.assign(m_s.substr(start, m_pos - start));
    return true;
  }
  bool Expect(char c) {
    SkipBlanks();
    if (Peek() != c) return Error(std::string("\"") + c + "\" was expected");
    ++m_pos;
    return true;
  }
  // An optional "[n]" after a class name or "item".
  bool SkipIndex() {
    // Only spaces are skipped, so "[n]" must sit on the same line. Its contents are ignored, and
    // Expect fails when the line ends before "]".
    SkipSpaces();
    if (Peek() != '[') return true;
    while (!AtEnd() && Peek() != ']' && Peek() != '\n') ++m_pos;
    return Expect(']');
  }

  bool Block(FormBlock& block, int depth) {
    // The depth rises by one for each nested block, which bounds the recursion.
    if (depth > kMaxObjectDepth) return Error("the form text nests too deeply");
    std::string word, first;
    if (!Ident(word) || !IsBlockWord(word)) return Error("\"object\" was expected");
    // The first name is the class unless a ":" follows it on the same line.
    if (!Ident(first)) return false;
    SkipSpaces();
    if (Peek() == ':') {
      ++m_pos;
      block.name = first;
      if (!Ident(block.className)) return false;
    } else {
      block.className = first;
    }
    if (!SkipIndex()) return false;
    for (;;) {
      SkipBlanks();
      // Checked before Ident so that a text cut short reports the missing "end" instead of a
      // missing name.
      if (AtEnd()) return Error("\"end\" is missing");
      size_t start = m_pos;
      std::string path;
      if (!Ident(path)) return false;
      // "end" closes the block, compared without case.
      if (SameText(path, "end")) return true;
      if (IsBlockWord(path)) {
        // Rewinds so that the nested Block reads the block word again.
        m_pos = start;
        block.children.emplace_back();
        if (!Block(block.children.back(), depth + 1)) return false;
        continue;
      }
      FormProp prop;
      // Ident leaves m_pos just after the path, so this subtraction gives the path's first byte.
      prop.offset = m_pos - path.size();
      prop.path = std::move(path);
      if (!Expect('=') || !Value(prop.value, depth)) return false;
      block.props.push_back(std::move(prop));
    }
  }

  bool Value(FormValue& v, int depth) {
    // Checked here as well, because collections and lists pass depth + 1 through Value.
    if (depth > kMaxObjectDepth) return Error("the form text nests too deeply");
    SkipBlanks();
    char c = Peek();
    if (c == '\'' || c == '#') return String(v);
    if (c == '[') return Set(v);
    if (c == '<') return Collection(v, depth);
    if (c == '{') return Binary(v);
    if (c == '(') return List(v, depth);
    // A leading sign, "$" or a digit starts a number; any other name start is an identifier.
    if (c == '-' || c == '+' || c == '$' || IsDigit(c)) return Number(v);
    if (IsIdentStart(c)) {
      v.type = FormValue::Type::Ident;
      return Ident(v.text);
    }
    return Error("a value was expected");
  }

  bool Number(FormValue& v) {
    size_t start = m_pos;
    if (Peek() == '-' || Peek() == '+') ++m_pos;
    // A sign followed by letters, as in "-INF", is read as a name and handed with its sign to
    // ParseFloat.
    if (IsIdentStart(Peek())) {  // -INF
      std::string word;
      Ident(word);
      v.type = FormValue::Type::Float;
      if (!ParseFloat(m_s.substr(start, m_pos - start), v.number)) return Error("a number was expected");
      return true;
    }
    bool isFloat = false;
    if (Peek() == '$') {
      ++m_pos;
      while (HexValue(Peek()) >= 0) ++m_pos;
    } else {
      while (IsDigit(Peek())) ++m_pos;
      // A fraction or an exponent makes the token a float: "12" is an integer, while "1.5" and
      // "1e3" are floats.
      if (Peek() == '.') {
        isFloat = true;
        ++m_pos;
        while (IsDigit(Peek())) ++m_pos;
      }
      if (Peek() == 'e' || Peek() == 'E') {
        isFloat = true;
        ++m_pos;
        if (Peek() == '-' || Peek() == '+') ++m_pos;
        while (IsDigit(Peek())) ++m_pos;
      }
    }
    // The token includes any sign and "$".
    std::string_view token = m_s.substr(start, m_pos - start);
    if (isFloat) {
      v.type = FormValue::Type::Float;
      if (!ParseFloat(token, v.number)) return Error("a number was expected");
      return true;
    }
    v.type = FormValue::Type::Integer;
    if (!ParseInteger(token, v.integer)) {
      // Digits that do not fit 64 bits are a value error of this line, not a grammar error.
      size_t digits = token.find_first_of("0123456789abcdefABCDEF");
      if (digits == std::string_view::npos) return Error("a number was expected");
      v.overflow = true;
    }
    return true;
  }

  // Quoted runs and #codes follow each other with no separator, so 'a'#13#10'b' becomes "a", CR,
  // LF, "b".
  bool String(FormValue& v) {
    v.type = FormValue::Type::String;
    uint32_t highSurrogate = 0;
    for (;;) {
      char c = Peek();
      if (c == '\'') {
        ++m_pos;
        for (;;) {
          // A quoted run must close on its own line.
          if (AtEnd() || Peek() == '\r' || Peek() == '\n') return Error("the string is not terminated");
          char ch = m_s[m_pos++];
          // A doubled quote stands for one quote, so 'it''s' reads as it's.
          if (ch == '\'') {
            if (Peek() != '\'') break;
            ++m_pos;
          }
          v.text += ch;
        }
        // A quoted run drops any pending high surrogate half.
        highSurrogate = 0;
      } else if (c == '#') {
        ++m_pos;
        size_t start = m_pos;
        if (Peek() == '$') ++m_pos;
        while (HexValue(Peek()) >= 0) ++m_pos;
        int64_t code = 0;
        if (!ParseInteger(m_s.substr(start, m_pos - start), code) || code < 0 || code > 0x10FFFF)
          return Error("a character code was expected");
        uint32_t cp = static_cast<uint32_t>(code);
        // The high half is held for the next code. #55357#56832 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600; a held half that no low half follows is dropped.
        if (cp >= 0xD800 && cp <= 0xDBFF) {  // the first half of a UTF-16 pair
          highSurrogate = cp;
          continue;
        }
        // A low half with no pending high half reaches AppendCodePoint and becomes U+FFFD.
        if (cp >= 0xDC00 && cp <= 0xDFFF && highSurrogate)
          cp = 0x10000 + ((highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
        highSurrogate = 0;
        AppendCodePoint(v.text, cp);
      } else {
        // "'ab' +" followed by a line break and "'cd'" reads as "abcd". Without a "+", the
        // position is restored and the spaces are left to the caller.
        size_t save = m_pos;
        SkipSpaces();
        if (Peek() == '+') {  // continued on the next line
          ++m_pos;
          SkipBlanks();
          if (Peek() == '\'' || Peek() == '#') continue;
          return Error("a string was expected after \"+\"");
        }
        m_pos = save;
        return true;
      }
    }
  }

  bool Set(FormValue& v) {
    v.type = FormValue::Type::Set;
    ++m_pos;
    SkipBlanks();
    // "[]" is an empty set. Otherwise names are separated by commas, and a trailing comma fails
    // because a name is expected after it.
    if (Peek() == ']') {
      ++m_pos;
      return true;
    }
    for (;;) {
      std::string name;
      if (!Ident(name)) return false;
      v.names.push_back(std::move(name));
      SkipBlanks();
      if (Peek() == ']') {
        ++m_pos;
        return true;
      }
      if (!Expect(',')) return false;
    }
  }

  // A list of "item ... end" blocks closed by ">"; "<>" has no items.
  bool Collection(FormValue& v, int depth) {
    v.type = FormValue::Type::Collection;
    ++m_pos;
    for (;;) {
      SkipBlanks();
      if (Peek() == '>') {
        ++m_pos;
        return true;
      }
      std::string word;
      if (!Ident(word) || !SameText(word, "item")) return Error("\"item\" was expected");
      if (!SkipIndex()) return false;
      // The item is added before its lines are read, so "item end" yields an item with no lines,
      // which the applier still adds.
      FormItem& item = v.items.emplace_back();
      for (;;) {
        std::string path;
        if (!Ident(path)) return false;
        if (SameText(path, "end")) break;
        FormProp prop;
        prop.offset = m_pos - path.size();
        prop.path = std::move(path);
        if (!Expect('=') || !Value(prop.value, depth + 1)) return false;
        item.props.push_back(std::move(prop));
      }
    }
  }

  // Binary data is long runs of hexadecimal pairs (a carried program is
  // megabytes of them): whole pairs are decoded in a tight loop through a
  // table; anything else (line breaks, blanks, the closing brace, a bad
  // character) takes the careful path one character at a time, which gives
  // the errors and their offsets.
  bool Binary(FormValue& v) {
    v.type = FormValue::Type::Binary;
    ++m_pos;
    // Each byte takes two characters, so half the distance to the first "}" is an upper bound on
    // the byte count.
    if (size_t close = m_s.find('}', m_pos); close != std::string_view::npos) v.bytes.reserve((close - m_pos) / 2);
    const auto* text = reinterpret_cast<const unsigned char*>(m_s.data());
    const size_t size = m_s.size();
    int high = -1;
    for (;;) {
      // The fast loop runs only when no half byte is pending. It stops at the first pair holding a
      // non-digit, typically the CR LF at a line's end.
      if (high < 0) {
        size_t pos = m_pos;
        while (pos + 1 < size) {
          const int pair = kHexPair[text[pos]] << 4 | kHexPair[text[pos + 1]];
          if (pair > 0xFF) break;
          v.bytes.push_back(static_cast<uint8_t>(pair));
          pos += 2;
        }
        m_pos = pos;
      }
      SkipBlanks();
      if (AtEnd()) return Error("\"}\" is missing");
      char c = m_s[m_pos++];
      // "}" ends the data; "{ABC}" fails because of the odd digit count.
      if (c == '}') return high < 0 || Error("an odd number of hexadecimal digits");
      int digit = HexValue(c);
      if (digit < 0) return Error("a hexadecimal digit was expected");
      // A pair split by a line break or blanks is joined through high, so "A", CR LF, "B" gives
      // 0xAB.
      if (high < 0) {
        high = digit;
      } else {
        v.bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
        high = -1;
      }
    }
  }

  // Values of any kind follow one another until ")", with no separators.
  bool List(FormValue& v, int depth) {
    v.type = FormValue::Type::List;
    ++m_pos;
    for (;;) {
      SkipBlanks();
      if (Peek() == ')') {
        ++m_pos;
        return true;
      }
      if (AtEnd()) return Error("\")\" is missing");
      if (!Value(v.list.emplace_back(), depth + 1)) return false;
    }
  }

  std::string_view m_s;
  size_t m_pos = 0;
  std::string m_error;
  size_t m_errorPos = 0;
};

// Applies parsed lines. Every method answers false for a line that cannot be
// applied; the caller skips that line.
class Applier {
 public:
  // Event handler names are looked up in this component; ReadFormText passes the root's owner.
  explicit Applier(const TXComponent* methodOwner) : m_methodOwner(methodOwner) {}

  // Properties are applied before children. Each child block is matched to an existing component
  // by name or created, and the children of a target that is not a component are ignored.
  void Block(const FormBlock& block, TXPersistent& target) {
    for (const FormProp& prop : block.props) Line(target, prop);
    auto* component = dynamic_cast<TXComponent*>(&target);
    if (!component) return;
    for (const FormBlock& childBlock : block.children) {
      TXComponent* child = component->FindComponent(childBlock.name);
      // When the class is not registered or is not a component, the child's whole block is
      // skipped.
      if (!child) child = MakeChild(*component, childBlock);
      if (child) Block(childBlock, *child);
    }
  }

 private:
  void Line(TXPersistent& base, const FormProp& prop) {
    // A line that cannot be applied is skipped. A setter that fails is recorded
    // with the line's byte offset; running out of memory is no such failure.
    try {
      Apply(base, prop);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      // The detail is capped at INT32_MAX, while the message keeps the full offset.
      errors::SetFirstError(ecRead, static_cast<int32_t>(std::min<size_t>(prop.offset, INT32_MAX)),
                            "property \"" + prop.path + "\" at byte " + std::to_string(prop.offset) + ": " + e.what());
    }
  }

  static TXComponent* MakeChild(TXComponent& owner, const FormBlock& block) {
    std::unique_ptr<TXPersistent> obj = ClassRegistry().Create(block.className);
    auto* child = dynamic_cast<TXComponent*>(obj.get());
    if (!child) return nullptr;
    // Released only once the object is known to be a component, so any other object is freed by
    // the unique_ptr; ownership then passes to owner.
    obj.release();
    child->SetName(block.name);
    return &owner.InsertComponent(std::unique_ptr<TXComponent>(child));
  }

  // For "Obj.BgColor", the Obj segment must be an object property whose object exists, and BgColor
  // is then looked up on that object. The fallbacks below apply only to the last segment.
  bool Apply(TXPersistent& base, const FormProp& line) {
    TXPersistent* obj = &base;
    std::string_view path = line.path;
    size_t dot;
    while ((dot = path.find('.')) != std::string_view::npos) {
      const TXPropInfo* prop = obj->ClassInfo().FindProperty(path.substr(0, dot));
      if (!prop || !IsObjectKind(prop->kind)) return false;
      obj = prop->GetObject(*obj);
      if (!obj) return false;
      path = path.substr(dot + 1);
    }
    if (const TXPropInfo* prop = obj->ClassInfo().FindProperty(path)) return Value(*obj, *prop, line.value);
    const FormValue& v = line.value;
    if (auto* list = dynamic_cast<TXStringList*>(obj); list && SameText(path, "Strings"))
      return Strings(*list, v);
    if (v.type == FormValue::Type::Binary) return obj->ReadBinaryProperty(path, v.bytes);
    auto* component = dynamic_cast<TXComponent*>(obj);
    // Left and Top are taken only on the block's own object, not through a path, matching where
    // the writer puts them.
    if (component && obj == &base && v.type == FormValue::Type::Integer && !v.overflow &&
        (SameText(path, "Left") || SameText(path, "Top"))) {
      auto value = static_cast<int32_t>(v.integer);
      // One coordinate is set and the other is kept, so the writer's Left line followed by its Top
      // line sets both.
      if (SameText(path, "Left")) component->SetDesignPosition(value, component->DesignTop());
      else component->SetDesignPosition(component->DesignLeft(), value);
      return true;
    }
    return false;
  }

  bool Value(TXPersistent& obj, const TXPropInfo& prop, const FormValue& v) {
    using T = FormValue::Type;
    switch (prop.kind) {
      case TXPropKind::Integer:
        // The range reaches UINT32_MAX, so an unsigned 32-bit value such as 4294967295 is
        // accepted; identifiers resolve through the constant table, for example clWhite.
        if (v.type == T::Integer && !v.overflow && v.integer >= INT32_MIN && v.integer <= UINT32_MAX)
          return prop.Set(obj, TXValue(v.integer));
        if (v.type == T::Ident && prop.constants)
          if (const TXIntConstant* c = prop.constants->FindName(v.text)) return prop.Set(obj, TXValue(int64_t{c->value}));
        return false;
      case TXPropKind::Int64:
        return v.type == T::Integer && !v.overflow && prop.Set(obj, TXValue(v.integer));
      case TXPropKind::Float: {
        double d = 0;
        if (v.type == T::Float) d = v.number;
        else if (v.type == T::Integer && !v.overflow) d = static_cast<double>(v.integer);
        else if (v.type != T::Ident || !ParseFloat(v.text, d)) return false;
        return prop.Set(obj, TXValue(d));
      }
      case TXPropKind::String:
        return v.type == T::String && prop.Set(obj, TXValue(v.text));
      case TXPropKind::Enum: {
        // Find answers -1 for an unknown name, which rejects the line.
        int index = v.type == T::Ident ? prop.enumInfo->Find(v.text) : -1;
        return index >= 0 && prop.Set(obj, TXValue(int64_t{index}));
      }
      case TXPropKind::Set: {
        if (v.type != T::Set) return false;
        int64_t bits = 0;
        for (const std::string& name : v.names) {
          int index = prop.enumInfo->Find(name);
          // Bits live in an int64, so only elements below 64 fit. Elements with indices 0 and 2
          // give 0b101 = 5, and one unknown name rejects the whole set.
          if (index < 0 || index >= 64) return false;
          bits |= int64_t{1} << index;
        }
        return prop.Set(obj, TXValue(bits));
      }
      case TXPropKind::Collection: {
        auto* collection = dynamic_cast<TXOwnedCollection*>(prop.GetObject(obj));
        if (!collection || v.type != T::Collection) return false;
        if (v.items.empty()) return true;  // "<>" leaves the items in place
        // Each item's lines go through Line, so one failing line in an item is skipped or recorded
        // without stopping the other lines.
        collection->Clear();
        for (const FormItem& formItem : v.items) {
          TXCollectionItem* item = collection->Add();
          // An item that Add does not create is skipped with its lines.
          if (!item) continue;
          for (const FormProp& line : formItem.props) Line(*item, line);
        }
        return true;
      }
      case TXPropKind::Event: {
        if (v.type != T::Ident || !prop.setEvent) return false;
        // "nil" clears the handler.
        if (SameText(v.text, "nil")) {
          prop.setEvent(obj, {});
          return true;
        }
        // Without an owner, every name other than "nil" fails.
        TXMethod method = m_methodOwner ? m_methodOwner->FindMethod(v.text) : TXMethod();
        if (!method) return false;
        prop.setEvent(obj, TXEvent{v.text, std::move(method)});
        return true;
      }
      default:  // other objects: only "nil", which changes nothing (readers never free objects)
        return v.type == T::Ident && SameText(v.text, "nil");
    }
  }

  static bool Strings(TXStringList& list, const FormValue& v) {
    // All or nothing: one element that is not a string rejects the line and leaves the list
    // unchanged.
    if (v.type != FormValue::Type::List) return false;
    std::vector<std::string> lines;
    for (const FormValue& item : v.list) {
      if (item.type != FormValue::Type::String) return false;
      lines.push_back(item.text);
    }
    list.SetLines(std::move(lines));
    return true;
  }

  const TXComponent* m_methodOwner;
};

}  // namespace

bool ReadFormText(std::string_view text, TXPersistent& root) {
  // The size is checked before parsing.
  if (static_cast<int64_t>(text.size()) > kMaxObjectTextSize) return Fail(ecRead, 0, "the form text is too large");
  FormBlock block;
  Parser parser(text);
  if (!parser.Parse(block))
    return Fail(ecRead, static_cast<int32_t>(parser.ErrorOffset()), "malformed form text: " + parser.ErrorText());
  auto* component = dynamic_cast<TXComponent*>(&root);
  // The root block's name and class are not applied. The result is true even when lines were
  // skipped or setter failures were recorded.
  Applier(component ? component->Owner() : nullptr).Block(block, root);
  return true;
}

bool ReadFormText(TXStream& stream, TXPersistent& root) {
  std::string text;
  // The stream is read from its position to its end before parsing.
  return ReadStreamText(stream, text) && ReadFormText(text, root);
}

std::string FormTextClassName(std::string_view text) {
  FormBlock block;
  // Only the first line is needed; the parse of that line alone stops at the missing "end".
  size_t end = text.find_first_of("\r\n");
  Parser head(text.substr(0, end));
  // The parse fails for lack of "end", but Block has already stored the class name; a text not
  // starting with a block word leaves it empty.
  head.Parse(block);
  return block.className;
}

}  // namespace kelo
