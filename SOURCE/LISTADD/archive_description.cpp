#include "archive_description.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "clean_description.h"
#include "dos_name.h"

#if LISTADD_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace listadd {

#if !LISTADD_HAVE_LIBARCHIVE

bool ArchiveReadingAvailable() { return false; }

Description ReadDescription(ArchiveBytes&, const ArchiveLimits&) {
  Description d;
  d.source = DescriptionSource::NoArchiveSupport;
  return d;
}

#else

namespace {

enum class Kind { Other, Diz, Sdi };

// Top level only: "./FILE_ID.DIZ" is the archive's own, "SUB/FILE_ID.DIZ" and
// "../FILE_ID.DIZ" belong to some other folder.
Kind KindOf(std::string_view path) {
  while (path.size() >= 2 && path[0] == '.' && path[1] == '/') path.remove_prefix(2);
  if (platform::EqualIgnoringCaseAZ(path, "FILE_ID.DIZ")) return Kind::Diz;
  if (platform::EqualIgnoringCaseAZ(path, "DESC.SDI")) return Kind::Sdi;
  return Kind::Other;
}

// libarchive's messages can quote member names: only printable ASCII goes to
// the standard-error line, and not much of it.
std::string Printable(const char* message) {
  constexpr size_t kMaxReason = 120;
  std::string out;
  if (message == nullptr) return out;
  for (size_t k = 0; message[k] != '\0' && out.size() < kMaxReason; ++k) {
    const uint8_t b = static_cast<uint8_t>(message[k]);
    out.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?');
  }
  return out;
}

// The reads of one archive. Finding the format looks at up to some 60 KiB
// from the start, and zip and 7z come back there for their first header, so
// the head is read once in one piece and kept. Elsewhere: small blocks after
// a seek (a header is a few bytes), growing while reading goes on in order.
class Source {
 public:
  Source(ArchiveBytes& bytes, uint64_t budget) : bytes_(bytes), size_(bytes.Size()), budget_(budget) {}

  bool readError = false;
  bool budgetSpent = false;

  static la_ssize_t Read(struct archive* a, void* self, const void** buffer) {
    return static_cast<Source*>(self)->DoRead(a, buffer);
  }
  static la_int64_t Skip(struct archive*, void* self, la_int64_t request) {
    return static_cast<Source*>(self)->DoSkip(request);
  }
  static la_int64_t Seek(struct archive* a, void* self, la_int64_t offset, int whence) {
    return static_cast<Source*>(self)->DoSeek(a, offset, whence);
  }

 private:
  static constexpr size_t kHead = 64 * 1024;
  static constexpr size_t kFirstBlock = 4 * 1024;
  static constexpr size_t kLargestBlock = 64 * 1024;

  la_ssize_t DoRead(struct archive* a, const void** buffer) {
    if (pos_ >= size_) return 0;
    if (pos_ == 0 && !headRead_) {
      headRead_ = true;
      if (!Fetch(a, 0, kHead, head_)) return ARCHIVE_FATAL;
    }
    if (pos_ < head_.size()) {
      *buffer = head_.data() + pos_;
      const size_t n = head_.size() - static_cast<size_t>(pos_);
      pos_ = head_.size();
      return static_cast<la_ssize_t>(n);
    }
    if (!Fetch(a, pos_, block_, blockBytes_)) return ARCHIVE_FATAL;
    pos_ += blockBytes_.size();
    block_ = std::min(block_ * 2, kLargestBlock);
    *buffer = blockBytes_.data();
    return static_cast<la_ssize_t>(blockBytes_.size());
  }

  // Up to `n` bytes at `offset` into `out`, within what is left of the budget.
  bool Fetch(struct archive* a, uint64_t offset, size_t n, std::vector<uint8_t>& out) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    if (want > budget_ - used_) want = static_cast<size_t>(budget_ - used_);
    if (want == 0) {
      budgetSpent = true;
      archive_set_error(a, EFBIG, "read limit reached");
      return false;
    }
    out.resize(want);
    const long got = bytes_.ReadAt(offset, out.data(), want);
    if (got < 0 || static_cast<size_t>(got) > want) {
      readError = true;
      archive_set_error(a, EIO, "read error");
      return false;
    }
    used_ += static_cast<uint64_t>(got);
    out.resize(static_cast<size_t>(got));
    return true;
  }

  la_int64_t DoSkip(la_int64_t request) {
    if (request <= 0 || pos_ >= size_) return 0;
    const uint64_t step = std::min<uint64_t>(static_cast<uint64_t>(request), size_ - pos_);
    pos_ += step;
    block_ = kFirstBlock;
    return static_cast<la_int64_t>(step);
  }

  la_int64_t DoSeek(struct archive* a, la_int64_t offset, int whence) {
    // Offsets as libarchive gives them: 64-bit, and nothing beyond 2^62 is real.
    constexpr la_int64_t kFar = la_int64_t{1} << 62;
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(pos_);
    else if (whence == SEEK_END) base = static_cast<la_int64_t>(size_);
    else if (whence != SEEK_SET) return ARCHIVE_FATAL;
    if (offset > kFar || offset < -kFar || base + offset < 0) {
      archive_set_error(a, EINVAL, "seek out of range");
      return ARCHIVE_FATAL;
    }
    pos_ = static_cast<uint64_t>(base + offset);
    block_ = kFirstBlock;
    return static_cast<la_int64_t>(pos_);
  }

  ArchiveBytes& bytes_;
  const uint64_t size_;
  const uint64_t budget_;
  uint64_t used_ = 0;
  uint64_t pos_ = 0;
  size_t block_ = kFirstBlock;
  bool headRead_ = false;
  std::vector<uint8_t> head_;
  std::vector<uint8_t> blockBytes_;
};

// libarchive tells a codec or method it was built without ("LZMA codec is
// unsupported", "Unsupported ZIP compression method (9: deflate64)") only in
// its message.
bool SaysUnsupported(std::string_view message) {
  std::string lower(message);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return lower.find("unsupported") != std::string::npos || lower.find("not supported") != std::string::npos;
}

using SupportFunction = int (*)(struct archive*);

// Every filter that libarchive runs itself. Some are only a front for an
// external program (lrzip, grzip, and lzop or lz4 without their libraries):
// those say ARCHIVE_WARN, and an uploaded file is never handed to another
// program.
const std::vector<SupportFunction>& InternalFilters() {
  static const std::vector<SupportFunction> filters = [] {
    const SupportFunction all[] = {
        archive_read_support_filter_bzip2, archive_read_support_filter_compress,
        archive_read_support_filter_gzip,  archive_read_support_filter_grzip,
        archive_read_support_filter_lrzip, archive_read_support_filter_lz4,
        archive_read_support_filter_lzip,  archive_read_support_filter_lzma,
        archive_read_support_filter_lzop,  archive_read_support_filter_rpm,
        archive_read_support_filter_uu,    archive_read_support_filter_xz,
        archive_read_support_filter_zstd};
    std::vector<SupportFunction> internal;
    for (SupportFunction f : all) {
      struct archive* probe = archive_read_new();
      if (probe == nullptr) continue;
      if (f(probe) == ARCHIVE_OK) internal.push_back(f);
      archive_read_free(probe);
    }
    return internal;
  }();
  return filters;
}

// Every archive format except mtree, a text that lists files without holding
// their bytes (it could only describe files on this machine's own disk), and
// raw, which takes any file for an archive of one member.
void SupportFormats(struct archive* a) {
  archive_read_support_format_7zip(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_empty(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_xar(a);
  archive_read_support_format_zip(a);  // seekable (central directory) and streamable
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

class Reading {
 public:
  Reading(ArchiveBytes& bytes, const ArchiveLimits& limits) : limits_(limits), source_(bytes, limits.maxBytesRead) {}

  Description Run() {
    std::unique_ptr<struct archive, ArchiveFree> owner(archive_read_new());
    a_ = owner.get();
    if (a_ == nullptr) return Fail("out of memory");
    for (SupportFunction f : InternalFilters()) f(a_);
    SupportFormats(a_);
    archive_read_set_callback_data(a_, &source_);
    archive_read_set_read_callback(a_, &Source::Read);
    archive_read_set_skip_callback(a_, &Source::Skip);
    archive_read_set_seek_callback(a_, &Source::Seek);

    if (archive_read_open1(a_) != ARCHIVE_OK) {
      // Opening only finds the filters and the format: when it fails on
      // bytes that could be read, no format knew them.
      if (source_.readError || source_.budgetSpent) return Fail();
      return Result(DescriptionSource::NotAnArchive);
    }

    for (uint32_t seen = 0;; ++seen) {
      struct archive_entry* entry = nullptr;
      const int r = archive_read_next_header(a_, &entry);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) return Fail();  // a warning (a name not converted) is no reason to stop
      // The member after the last allowed one is only seen to be there.
      if (seen == limits_.maxMembers) return Fail("too many members");

      const char* path = archive_entry_pathname(entry);
      const Kind kind = path == nullptr ? Kind::Other : KindOf(path);
      const auto type = archive_entry_filetype(entry);
      // Not a description file, a second DESC.SDI, or a folder, link or device of that name.
      if (kind == Kind::Other || (kind == Kind::Sdi && haveSdi_) || (type != AE_IFREG && type != 0)) {
        if (!PassOver(entry)) return Fail();
        continue;
      }

      if (archive_entry_is_data_encrypted(entry)) return Fail("encrypted", path);
      std::string raw;
      if (!ReadMember(raw)) return Fail(nullptr, path);
      if (kind == Kind::Diz) return Found(path, raw);
      // DESC.SDI counts only when no FILE_ID.DIZ follows; the stream cannot
      // come back to it, so it is kept now.
      haveSdi_ = true;
      sdiMember_ = path;
      sdiRaw_ = std::move(raw);
    }
    if (haveSdi_) return Found(sdiMember_, sdiRaw_);
    if (archive_format(a_) == ARCHIVE_FORMAT_EMPTY) return Result(DescriptionSource::NotAnArchive);
    return Result(DescriptionSource::NoDescription);
  }

 private:
  // libarchive passes over a member by itself on the next header, cheaply
  // where it can seek or knows the packed size. In a compressed stream or a
  // solid block, or where only unpacking finds a member's end, it would
  // unpack the member whole: a few KiB of bzip2 unpack to gigabytes. Such a
  // member is unpacked here instead, counted against maxBytesUnpacked.
  bool PassOver(struct archive_entry* entry) {
    if (archive_entry_is_data_encrypted(entry)) return true;  // cannot be unpacked anyway
    bool unpacks = archive_filter_count(a_) > 1 || !archive_entry_size_is_set(entry);
    switch (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) {
      case ARCHIVE_FORMAT_7ZIP:
      case ARCHIVE_FORMAT_RAR:
      case ARCHIVE_FORMAT_RAR_V5:
      case ARCHIVE_FORMAT_CAB:
        unpacks = true;
        break;
    }
    if (!unpacks) return true;
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(a_, &block, &size, &offset);
      if (r == ARCHIVE_EOF) return true;
      if (r < ARCHIVE_OK) return false;  // a warning here is a damaged member (a wrong CRC)
      unpacked_ += size;
      if (unpacked_ > limits_.maxBytesUnpacked) {
        unpackLimitReached_ = true;
        return false;
      }
    }
  }

  // At most maxDescriptionBytes; what lies beyond them is never read.
  bool ReadMember(std::string& raw) {
    constexpr size_t kChunk = 16 * 1024;
    char chunk[kChunk];
    while (raw.size() < limits_.maxDescriptionBytes) {
      const size_t want = std::min<size_t>(kChunk, limits_.maxDescriptionBytes - raw.size());
      const la_ssize_t got = archive_read_data(a_, chunk, want);
      if (got < 0) return false;
      if (got == 0) break;
      raw.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }

  Description Result(DescriptionSource source) {
    Description d;
    d.source = source;
    return d;
  }

  Description Found(const std::string& member, std::string_view raw) {
    Description d = Result(DescriptionSource::Found);
    d.member = member;
    d.lines = CleanDescription(raw);
    return d;
  }

  // A stop before a FILE_ID.DIZ was read: a DESC.SDI read before it still
  // describes the archive. Without a reason of our own, libarchive's says
  // what went wrong.
  Description Fail(const char* reason = nullptr, const char* member = nullptr) {
    if (haveSdi_) return Found(sdiMember_, sdiRaw_);
    Description d = Result(DescriptionSource::Unreadable);
    if (member != nullptr) d.member = member;
    if (reason != nullptr) {
      d.reason = reason;
    } else if (unpackLimitReached_) {
      d.reason = "too much to unpack";
    } else if (source_.readError) {
      d.reason = "read error";
    } else if (source_.budgetSpent) {
      d.reason = "read limit reached";
    } else if (a_ != nullptr && archive_read_has_encrypted_entries(a_) > 0) {
      d.reason = "encrypted";
    } else {
      const std::string detail = a_ != nullptr ? Printable(archive_error_string(a_)) : std::string();
      if (SaysUnsupported(detail)) {
        d.source = DescriptionSource::Unsupported;
        d.reason = "this build cannot unpack it: " + detail;
      } else {
        d.reason = detail.empty() ? "damaged archive" : "damaged archive: " + detail;
      }
    }
    return d;
  }

  const ArchiveLimits& limits_;
  Source source_;
  struct archive* a_ = nullptr;
  uint64_t unpacked_ = 0;  // by PassOver
  bool unpackLimitReached_ = false;
  bool haveSdi_ = false;
  std::string sdiMember_;
  std::string sdiRaw_;
};

}  // namespace

bool ArchiveReadingAvailable() { return true; }

Description ReadDescription(ArchiveBytes& archive, const ArchiveLimits& limits) {
  return Reading(archive, limits).Run();
}

#endif

}  // namespace listadd
