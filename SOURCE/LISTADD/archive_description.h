// The description that an archive's author put inside it: FILE_ID.DIZ, else
// DESC.SDI, found at the archive's top level and read through libarchive,
// without extracting anything and within fixed bounds of work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listadd {

// The archive's bytes, random access (the caller maps this onto its own file handle).
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual uint64_t Size() const = 0;
  // Up to n bytes at `offset`; returns the count (0 at the end), or -1 on a read error.
  virtual long ReadAt(uint64_t offset, uint8_t* data, size_t n) = 0;
};

enum class DescriptionSource {
  Found,            // lines hold the description (possibly none: an empty file)
  NotAnArchive,     // no archive format recognised: an ordinary file
  NoDescription,    // an archive without a description file at its top level
  Unreadable,       // an archive, but reading it failed or hit a bound: see reason
  Unsupported,      // an archive in a form that this build cannot unpack (a codec it lacks): see reason
  NoArchiveSupport  // built without libarchive
};

struct Description {
  DescriptionSource source = DescriptionSource::NoArchiveSupport;
  std::string member;              // the member it came from, as the archive spells it
  std::string reason;              // Unreadable, Unsupported: a short reason for the standard-error line
  std::vector<std::string> lines;  // cleaned (see CleanDescription)
};

// Bounds on the work that one archive may cost. Reading stops at the first
// one reached; only reads count towards maxBytesRead, seeks and skips do not.
struct ArchiveLimits {
  uint64_t maxBytesRead = 32u << 20;         // of the archive, in all
  uint32_t maxMembers = 4096;                // member headers looked at
  uint32_t maxDescriptionBytes = 64 * 1024;  // of the description member; the rest is not read
  // Of the members before the description, where passing over one means
  // unpacking it (a compressed tar, a solid 7z or rar, a cab folder): what
  // the packed bytes of maxBytesRead unpack to is not bounded otherwise.
  uint64_t maxBytesUnpacked = 256u << 20;
};

Description ReadDescription(ArchiveBytes& archive, const ArchiveLimits& limits = {});

// False in a build without libarchive: every ReadDescription then says NoArchiveSupport.
bool ArchiveReadingAvailable();

}  // namespace listadd
