// The inspect command: prints the structure of any container file (a package,
// a project, an advert file, an installer): where the container starts, its
// signature, its groups with their item tables and entries (ids, sizes,
// CRCs), the object texts and strings they hold, and containers nested in
// entries (the advertisement data of a package, for example). A damaged file
// is listed as far as it can be read, and the command then exits 1.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/cli_support.h"
#include "core/errors.h"
#include "core/file_lock.h"
#include "core/stream.h"
#include "core/text.h"
#include "persist/container_block.h"
#include "persist/container_format.h"
#include "persist/container_stream.h"
#include "persist/stream_filer_format.h"

namespace kelo::cli {

namespace {

constexpr std::string_view kInspectUsage = "inspect FILE [--full]";
// Texts longer than this are cut unless --full is given.
constexpr size_t kTextPreview = 4000;
// Containers nested deeper than this are listed as data.
constexpr int kMaxNesting = 4;
// Every item is inflated whole (up to the container's own limit) to give its
// size and check its CRC, but only what is printed is kept: a text up to
// kTextKeep bytes (the preview, or the text with --full), a nested container
// when it inflates to at most kHeldLimit bytes, and of other data only its
// first bytes. kHeldLimit also bounds what the containers nested around an item
// hold at once, so a small file claiming huge items takes little memory.
constexpr uint64_t kTextKeep = uint64_t{16} << 20;
constexpr uint64_t kHeldLimit = uint64_t{64} << 20;

// A stream that keeps the first bytes written to it, up to a limit, and only
// counts the rest: an item inflated through it is sized and checked whole
// while little of it is held. Once the first container header's worth of
// bytes is in, the limit drops to those bytes unless they begin a container.
class TXPrefixStream : public TXStream {
 public:
  TXPrefixStream(uint64_t keep, uint64_t nestedKeep) : m_keep(keep), m_nestedKeep(nestedKeep) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(count, m_keep - std::min(m_keep, m_bytes.size())));
    m_bytes.insert(m_bytes.end(), bytes, bytes + kept);
    if (!m_decided && m_bytes.size() >= container::header::kSize) {
      m_decided = true;
      if (container::RecordIsSound(std::span(m_bytes.data(), container::header::kSize), container::kMagicFile)) {
        m_keep = std::max<uint64_t>(m_keep, m_nestedKeep);
        const size_t more = static_cast<size_t>(std::min<uint64_t>(count - kept, m_keep - m_bytes.size()));
        m_bytes.insert(m_bytes.end(), bytes + kept, bytes + kept + more);
      }
    }
    m_size += count;
    return count;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    return offset == 0 && origin != SeekOrigin::End ? static_cast<int64_t>(m_size) : -1;
  }
  int64_t Size() override { return static_cast<int64_t>(m_size); }
  bool SetSize(int64_t) override { return false; }

  // The bytes kept, and whether they are the whole item.
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  bool Whole() const { return m_bytes.size() == m_size; }
  uint64_t TotalSize() const { return m_size; }

 private:
  uint64_t m_keep;
  uint64_t m_nestedKeep;
  bool m_decided = false;
  std::vector<uint8_t> m_bytes;
  uint64_t m_size = 0;
};

// Where a container starts in `stream`: at 0, or (an installer: the setup
// program followed by its container) the first offset at which a sound file
// header begins.
std::optional<int64_t> FindContainer(TXStream& stream) {
  const int64_t base = FindContainerHeader(stream, 0);
  return base < 0 ? std::nullopt : std::optional<int64_t>(base);
}

std::string_view EntryKind(int32_t id) { return stream_filer::EntryKindName(id); }
bool IsText(int32_t id) { return stream_filer::IsTextEntry(id); }

class Inspector {
 public:
  Inspector(std::ostream& out, bool full) : m_out(out), m_full(full) {}
  // Whether anything listed was found damaged, and the first fault that ended
  // a container's record walk (empty when none did).
  bool Damaged() const { return m_damaged; }
  const std::string& WalkFault() const { return m_fault; }

  // Lists the container on `stream` at `base`; false when it cannot be opened.
  bool List(TXStream& stream, int64_t base, int depth) {
    TXQStream container;
    // A damaged container is listed up to its fault.
    container.SetKeepDamaged(true);
    if (!container.OpenStream(ofReadable, stream, false, nullptr, base)) return false;
    const std::string fault = container.IsDamaged() ? errors::LastText() : std::string();
    const std::string pad(static_cast<size_t>(depth) * 4, ' ');
    const TXFormatSignature& sig = container.Signature();
    m_out << pad << "container at offset " << base << ", version " << container.Version() << "\n";
    m_out << pad << "signature " << sig.values[0] << ", " << sig.values[1] << ", " << sig.values[2] << ", "
          << sig.values[3] << ", " << sig.values[4] << " \"" << sig.name << "\"\n";
    if (container.IsDamaged()) {
      m_out << pad << "damaged: " << fault << "; the records before it follow\n";
      if (m_fault.empty()) m_fault = fault;
      m_damaged = true;
    } else if (!container.IsComplete()) {
      m_out << pad << "warning: the container has no end record\n";
    }

    TXRGroupList& groups = container.Groups();
    m_out << pad << groups.Count() << (groups.Count() == 1 ? " group" : " groups") << "\n";
    for (size_t g = 0; g < groups.Count(); ++g) ListGroup(stream, base, groups[g], depth);
    return true;
  }

 private:
  void ListGroup(TXStream& stream, int64_t base, const TXRGroupObject& group, int depth) {
    const std::string pad(static_cast<size_t>(depth) * 4 + 2, ' ');
    m_out << pad << "group \"" << group.name << "\" (id " << group.id;
    if (group.IsPlaceholder()) m_out << ", no group record";
    if (group.deleted) m_out << ", deleted";
    m_out << "), " << group.dataSize << " bytes of group data, " << group.tables.size()
          << (group.tables.size() == 1 ? " table" : " tables") << "\n";
    for (size_t t = 0; t < group.tables.size(); ++t) {
      const TXRHeaderObject& table = group.tables[t];
      m_out << pad << "  table " << t << ": kind " << table.kind << ", " << table.entries.size()
            << (table.entries.size() == 1 ? " entry" : " entries") << (table.deleted ? ", deleted" : "") << "\n";
      for (size_t e = 0; e < table.entries.size(); ++e) ListEntry(stream, base, table, e, depth);
    }
  }

  void ListEntry(TXStream& stream, int64_t base, const TXRHeaderObject& table, size_t index, int depth) {
    const std::string pad(static_cast<size_t>(depth) * 4 + 6, ' ');
    const TXRResRec& rec = table.entries[index];
    m_out << pad << "[" << index << "] ";
    if (rec.id == 0 && rec.size == 0) {
      m_out << "not written\n";
      return;
    }
    const TXBlockInfo block{base + table.ItemOffset(index), rec.size, rec.crc};
    const uint64_t room = kHeldLimit - m_held;
    const bool text = rec.id == -1 || IsText(rec.id);
    TXPrefixStream bytes(text ? std::min(kTextKeep, room) : container::header::kSize,
                         !text && depth < kMaxNesting ? room : 0);
    errors::Clear();
    if (!ReadBlock(stream, block, rec.id < 0, bytes, container::kMaxInflatedSize)) {
      m_out << "id " << rec.id << ", " << rec.size << " bytes stored: cannot be read (" << errors::LastText()
            << ")\n";
      m_damaged = true;
      return;
    }
    const std::vector<uint8_t>& data = bytes.Bytes();
    m_out << "id " << rec.id << ", " << EntryKind(rec.id) << ", " << bytes.TotalSize() << " bytes";
    if (rec.id < 0) m_out << " (" << rec.size << " stored)";
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", rec.crc);
    m_out << ", CRC " << crc;
    const uint64_t notKept = bytes.TotalSize() - data.size();

    if (rec.id == -1) {
      m_out << ": \"" << AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))
            << (notKept > 0 ? "\" (the first " + std::to_string(data.size()) + " bytes)\n" : "\"\n");
    } else if (IsText(rec.id)) {
      m_out << "\n";
      PrintText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), notKept, pad + "    ");
    } else if (depth < kMaxNesting && data.size() >= container::header::kSize &&
               container::RecordIsSound(std::span(data.data(), container::header::kSize), container::kMagicFile)) {
      if (!bytes.Whole()) {
        m_out << ", a container too large to list here (more than " << room << " bytes)\n";
        return;
      }
      m_out << ", a container:\n";
      TXSpanStream nested(data);
      m_held += data.size();
      const bool listed = List(nested, 0, depth + 2);
      m_held -= data.size();
      if (!listed) {
        m_out << pad << "    (cannot be read: " << errors::LastText() << ")\n";
        m_damaged = true;
      }
    } else {
      m_out << "\n";
    }
  }

  // The text line by line (CR LF or LF), cut after kTextPreview characters unless --full.
  // `notKept` bytes of the text beyond `text` were not kept.
  void PrintText(std::string_view text, uint64_t notKept, const std::string& pad) {
    size_t shown = m_full ? text.size() : std::min(text.size(), kTextPreview);
    std::string_view part = text.substr(0, shown);
    while (!part.empty()) {
      size_t end = part.find('\n');
      std::string_view line = part.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      m_out << pad << line << "\n";
      if (end == std::string_view::npos) break;
      part.remove_prefix(end + 1);
    }
    if (shown < text.size() && notKept == 0)
      m_out << pad << "... " << (text.size() - shown) << " more bytes (--full shows them)\n";
    else if (shown < text.size() || notKept > 0)
      m_out << pad << "... " << (text.size() - shown + notKept) << " more bytes ("
            << (m_full ? "at most " : "--full shows at most ") << (kTextKeep >> 20) << " MiB of a text)\n";
  }

  std::ostream& m_out;
  bool m_full;
  bool m_damaged = false;
  std::string m_fault;  // the first fault of a record walk
  uint64_t m_held = 0;  // bytes held by the containers nested around the one listed
};

int RunInspect(Args args, std::ostream& out, std::ostream& err) {
  ArgParser parsed({}, {"full"});
  if (!parsed.Parse(args)) return UsageError(err, "inspect", kInspectUsage, parsed.Error());
  if (parsed.Positional().size() != 1) return UsageError(err, "inspect", kInspectUsage, "expected one FILE");
  const std::string path = parsed.Positional()[0];

  errors::Clear();
  TXFileLock lock;  // shared: no program writes the file while it is listed
  if (!lock.Lock(path, false, std::chrono::seconds(5)))
    return Failure(err, "inspect", "cannot open \"" + path + "\"");
  TXFileStream file;
  if (!file.Open(path, FileMode::Read)) return Failure(err, "inspect", "cannot open \"" + path + "\"");
  const std::optional<int64_t> base = FindContainer(file);
  if (!base) {
    err << "kelopub inspect: \"" << path << "\" holds no container\n";
    return exitFailed;
  }
  out << path << ": " << file.Size() << " bytes\n";
  Inspector inspector(out, parsed.Has("full"));
  if (!inspector.List(file, *base, 0)) return Failure(err, "inspect", "cannot read the container in \"" + path + "\"");
  if (!inspector.WalkFault().empty()) {
    err << "kelopub inspect: cannot read the container in \"" << path << "\" whole: " << inspector.WalkFault() << "\n";
    return exitFailed;
  }
  if (inspector.Damaged()) {
    err << "kelopub inspect: \"" << path << "\" is damaged (see the entries marked above)\n";
    return exitFailed;
  }
  return exitOk;
}

}  // namespace

std::vector<Command> InspectCommands() {
  return {
      {"inspect", kInspectUsage,
       "print the structure of a container file (package, project, advert file or installer): signature, "
       "groups, tables, entries with ids and sizes, object texts and nested containers; long texts are cut "
       "unless --full is given",
       RunInspect},
  };
}

}  // namespace kelo::cli
