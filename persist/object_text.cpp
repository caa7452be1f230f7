/*
 * Converts persistent objects to and from object text in two formats, XML and form text, and reads
 * and writes such text as files. The format used by default goes through a process-wide hook table
 * guarded by a mutex. Form text is recognized by a leading 'o' and always read by the form reader,
 * whatever the hooks are. Objects are wrapped in a TXObjectComponent for writing and reading.
 * TextToObject reads the ObjClassName property from the text to create the object through the
 * class registry before reading into it.
 */
#include "persist/object_text.h"

#include <mutex>

#include "core/errors.h"
#include "core/text.h"
#include "persist/component.h"
#include "persist/form_text.h"
#include "persist/xml_object_format.h"
#include "persist/zlib_codec.h"

namespace kelo {

namespace {

bool XmlWriteText(const TXPersistent& root, std::string& text) { return WriteXmlObject(root, text); }
bool XmlReadText(std::string_view text, TXPersistent& root) { return ReadXmlObject(root, text); }
bool XmlWriteStream(const TXPersistent& root, TXStream& stream) { return WriteXmlObject(root, stream); }
bool XmlReadStream(TXStream& stream, TXPersistent& root) { return ReadXmlObject(root, stream); }

bool FormWriteText(const TXPersistent& root, std::string& text) {
  // An empty result counts as a failure.
  text = FormText(root);
  return !text.empty();
}
bool FormReadText(std::string_view text, TXPersistent& root) { return ReadFormText(text, root); }
bool FormWriteStream(const TXPersistent& root, TXStream& stream) { return WriteFormText(root, stream); }
bool FormReadStream(TXStream& stream, TXPersistent& root) { return ReadFormText(stream, root); }

struct Hooks {
  std::mutex lock;
  // Starts with the XML hooks until SetObjectTextHooks replaces them.
  TXObjectTextHooks current = XmlObjectTextHooks();
};

Hooks& GlobalHooks() {
  // Never destroyed, so calls made while other statics are being destroyed still find it.
  static Hooks* hooks = new Hooks;  // lives until the process ends
  return *hooks;
}

// Only the first character decides; empty text is not form text and goes to the current hooks.
bool IsFormText(std::string_view text) { return !text.empty() && text.front() == 'o'; }

// Reads a wrapper's text into the wrapper; a failure that recorded nothing gets ecRead.
bool ReadWrapper(std::string_view text, TXObjectComponent& wrapper) {
  // The loading flag is set for the read and cleared again whether or not the read succeeded.
  wrapper.SetLoading(true);
  bool ok = ReadRootText(text, wrapper);
  wrapper.SetLoading(false);
  if (!ok && errors::LastCode() == ecNone) Fail(ecRead, 0, "the object text cannot be read");
  return ok;
}

}  // namespace

TXObjectTextHooks XmlObjectTextHooks() { return {XmlWriteText, XmlReadText, XmlWriteStream, XmlReadStream}; }

TXObjectTextHooks FormObjectTextHooks() { return {FormWriteText, FormReadText, FormWriteStream, FormReadStream}; }

TXObjectTextHooks CurrentObjectTextHooks() {
  Hooks& h = GlobalHooks();
  std::lock_guard guard(h.lock);
  // Answers a copy taken under the lock, so callers run the hooks without holding it.
  return h.current;
}

void SetObjectTextHooks(const TXObjectTextHooks& hooks) {
  Hooks& h = GlobalHooks();
  std::lock_guard guard(h.lock);
  h.current = hooks;
}

// Saves the hooks in force and installs the given ones; the destructor puts the saved ones back,
// so nested scopes restore in reverse order.
TXScopedObjectTextHooks::TXScopedObjectTextHooks(const TXObjectTextHooks& hooks)
    : m_previous(CurrentObjectTextHooks()) {
  SetObjectTextHooks(hooks);
}

TXScopedObjectTextHooks::~TXScopedObjectTextHooks() { SetObjectTextHooks(m_previous); }

bool ReadRootText(std::string_view text, TXPersistent& root) {
  // Form text is read by the form reader even when the current hooks are not the form hooks.
  if (IsFormText(text)) return ReadFormText(text, root);
  return CurrentObjectTextHooks().readText(text, root);
}

bool ReadRootStream(TXStream& stream, TXPersistent& root) {
  // Peeks at one byte and rewinds; an empty stream is not form text, and a stream that cannot be
  // rewound fails with ecRead.
  int64_t pos = stream.Position();
  uint8_t first = 0;
  bool form = stream.Read(&first, 1) == 1 && first == 'o';
  if (!stream.SetPosition(pos)) return Fail(ecRead, 0, "cannot read the object text");
  if (form) return ReadFormText(stream, root);
  return CurrentObjectTextHooks().readStream(stream, root);
}

std::string ObjectToText(const TXPersistent& obj, bool formText) {
  TXObjectComponent wrapper;
  wrapper.SetObj(const_cast<TXPersistent*>(&obj));  // only read while writing
  std::string text;
  // formText picks the form writer whatever the current hooks are; a write failure answers an
  // empty string.
  bool ok = formText ? FormWriteText(wrapper, text) : CurrentObjectTextHooks().writeText(wrapper, text);
  if (!ok) return {};
  return text;
}

bool ObjectToStream(const TXPersistent& obj, TXStream& stream, bool formText) {
  TXObjectComponent wrapper;
  wrapper.SetObj(const_cast<TXPersistent*>(&obj));  // only read while writing
  return formText ? FormWriteStream(wrapper, stream) : CurrentObjectTextHooks().writeStream(wrapper, stream);
}

std::string ObjectTextClassName(std::string_view text) {
  if (IsFormText(text)) {
    // Takes what follows the key up to the end of the line, trimmed and stripped of enclosing
    // single quotes: "ObjClassName = 'TXStringItem'" gives TXStringItem.
    constexpr std::string_view kKey = "ObjClassName =";
    size_t at = text.find(kKey);
    if (at == std::string_view::npos) return {};
    std::string_view rest = text.substr(at + kKey.size());
    std::string_view name = TrimView(rest.substr(0, rest.find_first_of("\r\n")));
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    return std::string(name);
  }
  // For XML, the raw content between this tag and the next "</p>", not trimmed.
  constexpr std::string_view kOpen = "<p name=\"ObjClassName\">";
  size_t at = text.find(kOpen);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + kOpen.size());
  size_t end = rest.find("</p>");
  if (end == std::string_view::npos) return {};
  return std::string(rest.substr(0, end));
}

std::unique_ptr<TXPersistent> TextToObject(std::string_view text) {
  std::string className = ObjectTextClassName(text);
  std::unique_ptr<TXPersistent> obj = ClassRegistry().Create(className);
  // When Create answers null, the message tells a missing name from an unknown one.
  if (!obj) {
    Fail(ecRead, 0, className.empty() ? "the object text names no class" : "unknown class \"" + className + "\"");
    return nullptr;
  }
  TXObjectComponent wrapper;
  // The wrapper holds the new object while reading; TakeObj hands it to the caller only on
  // success.
  wrapper.SetOwnedObj(std::move(obj));
  if (!ReadWrapper(text, wrapper)) return nullptr;
  return wrapper.TakeObj();
}

std::unique_ptr<TXPersistent> StreamToObject(TXStream& stream) {
  std::string text;
  if (!ReadStreamText(stream, text)) return nullptr;
  return TextToObject(text);
}

bool LoadObjectFromText(TXPersistent& existing, std::string_view text) {
  std::unique_ptr<TXPersistent> obj = TextToObject(text);
  if (!obj) return false;
  // Reads into a fresh object first, then assigns it; an incompatible class fails with ecRead
  // naming both classes.
  if (!existing.Assign(*obj))
    return Fail(ecRead, 0, "a " + obj->ClassName() + " cannot be assigned to a " + existing.ClassName());
  return true;
}

bool LoadObjectFromStream(TXPersistent& existing, TXStream& stream) {
  std::string text;
  return ReadStreamText(stream, text) && LoadObjectFromText(existing, text);
}

bool LoadObjectTextInto(TXPersistent& target, std::string_view text) {
  TXObjectComponent wrapper;
  // Reads into the target in place; the wrapper does not own it.
  wrapper.SetObj(&target);
  return ReadWrapper(text, wrapper);
}

TXCollectionItem* CollectionItemFromStream(TXOwnedCollection& collection, TXStream& stream) {
  std::string text;
  if (!ReadStreamText(stream, text)) return nullptr;
  // The item is added before reading, and deleted again by its index if reading fails, so no
  // half-read item stays in the collection.
  TXCollectionItem* item = collection.Add();
  if (!item) {
    Fail(ecRead, 0, "the collection cannot make a " + collection.ItemClass().Name());
    return nullptr;
  }
  if (!LoadObjectTextInto(*item, text)) {
    collection.Delete(item->Index());
    return nullptr;
  }
  return item;
}

// --- files

bool DecodeObjectTextFile(std::span<const uint8_t> bytes, std::string& text) {
  std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 5));
  // Plain text starts with "objec", "<?xml" or a UTF-8 byte order mark followed by "<?". Anything
  // else, including a file shorter than five bytes, is treated as a zlib stream.
  bool plain = head == "objec" || head == "<?xml" || head == "\xEF\xBB\xBF<?";
  if (plain) {
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  std::vector<uint8_t> inflated;
  // Inflation is capped at kMaxObjectTextSize.
  if (!ZInflate(bytes, inflated, static_cast<size_t>(kMaxObjectTextSize)))
    return Fail(ecRead, 0, "the object text file is neither text nor a zlib stream");
  text.assign(inflated.begin(), inflated.end());
  return true;
}

bool ReadObjectTextFile(const std::string& path, std::string& text) {
  std::vector<uint8_t> bytes;
  // The file size is capped at kMaxObjectTextSize before decoding.
  if (!ReadFile(path, bytes, kMaxObjectTextSize)) return false;
  return DecodeObjectTextFile(bytes, text);
}

bool WriteObjectTextFile(const std::string& path, std::string_view text, bool compress) {
  std::span<const uint8_t> plain(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!compress) return WriteFileAtomic(path, plain);
  std::vector<uint8_t> deflated;
  // Compressed files use the default zlib level and are written atomically like plain ones.
  if (!ZDeflate(plain, kZDefaultLevel, deflated)) return false;
  return WriteFileAtomic(path, deflated);
}

}  // namespace kelo
