/*
 * Finds the text that describes a new file. FolderDescriptions::Read goes first: it picks the
 * description files out of the folder's entries, reads a bounded head of each and keeps the parsed
 * maps. Describe then looks a candidate up in those maps and opens the file itself only when
 * neither gives any text, passing its bytes to the archive reader through FileBytes. What it
 * finds, notes and reasons included, is left in the candidate for others to print.
 */
#include "descriptions.h"

#include <memory>

#include "archive_description.h"
#include "clean_description.h"
#include "dos_name.h"
#include "messages.h"
#include "say.h"

namespace listadd {
namespace {

using common::Fill;

// The archive's bytes through an open file of ours.
class FileBytes final : public ArchiveBytes {
 public:
  // Holds a reference only, so the open file must outlive this object. The size is the caller's
  // and is not asked of the file again.
  FileBytes(platform::File& file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  long ReadAt(uint64_t offset, uint8_t* data, size_t n) override {
    size_t got = 0;
    // A failed read becomes -1, which keeps it apart from a short count or 0.
    if (!file_.ReadAt(offset, data, n, got).ok()) return -1;
    return static_cast<long>(got);
  }

 private:
  platform::File& file_;
  uint64_t size_;
};

// The first kMaxDescriptionFileBytes of the file, and whether there was more.
platform::Status ReadHead(platform::FileSystem& files, const std::string& path, std::string& text, bool& more) {
  std::unique_ptr<platform::File> file;
  platform::Status status = files.OpenRead(path, platform::Share::DenyWrite, file);
  if (!status.ok()) return status;
  // One byte above the limit tells a file of exactly 1,048,576 bytes from a longer one: only the
  // longer one fills the buffer.
  text.assign(kMaxDescriptionFileBytes + 1, '\0');
  size_t have = 0;
  // A read may give fewer bytes than asked for, so it goes on until the buffer is full or a read
  // gives none.
  while (have < text.size()) {
    size_t got = 0;
    status = file->Read(reinterpret_cast<uint8_t*>(text.data()) + have, text.size() - have, got);
    if (!status.ok()) return status;
    if (got == 0) break;
    have += got;
  }
  more = have > kMaxDescriptionFileBytes;
  // Takes off the extra byte, or the zero bytes that a shorter file never filled.
  text.resize(more ? kMaxDescriptionFileBytes : have);
  // A line cut off at the end is no description.
  if (more) text.resize(text.find_last_of("\r\n") == std::string::npos ? 0 : text.find_last_of("\r\n") + 1);
  return platform::Status();
}

// The spelling of `own` in the folder, a file or a link to one; empty when
// there is none. Of two spellings (a case-sensitive folder) the bytewise first.
std::string Spelling(const std::vector<platform::DirEntry>& entries, std::string_view own) {
  std::string found;
  for (const platform::DirEntry& e : entries) {
    const bool file = e.type == platform::NodeType::File ||
                      (e.type == platform::NodeType::Link && e.target == platform::NodeType::File);
    // The comparison makes the choice independent of the order of the entries: "DESCRIPT.ION" wins
    // over "Descript.ion", as "E" sorts before "e".
    if (file && platform::EqualIgnoringCaseAZ(e.name, own) && (found.empty() || e.name < found)) found = e.name;
  }
  return found;
}

// The origin of a description found in an archive, by the member's name.
Origin MemberOrigin(std::string_view member) {
  const size_t slash = member.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? member : member.substr(slash + 1);
  // Letter case and folders do not matter, so "docs/desc.sdi" gives DescSdi; every other name
  // counts as FileIdDiz.
  return platform::EqualIgnoringCaseAZ(name, OriginName(Origin::DescSdi)) ? Origin::DescSdi : Origin::FileIdDiz;
}

}  // namespace

std::string PathInArea(const std::string& directory, std::string_view name) {
  // Only the directory is upper-cased; the name keeps the spelling that a case-sensitive folder
  // needs. No separator is put between them, so the directory must end in its own.
  std::string path = platform::UpperCasedAZ(directory);
  path.append(name);
  return path;
}

bool IsArchiveName(std::string_view name) {
  // Only the last extension counts: "SRC.TAR.GZ" is matched by GZ.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  for (const char* own : {"ZIP", "LZH", "LHA", "ARJ", "ARC", "7Z", "RAR", "CAB", "TGZ", "GZ", "TAR", "ZOO", "PAK"})
    if (platform::EqualIgnoringCaseAZ(extension, own)) return true;
  return false;
}

// The first file that fails ends the loop, so the map of DESCRIPT.ION may already be filled when
// false is returned.
bool FolderDescriptions::Read(platform::FileSystem& files, const std::string& directory, const std::string& folderPath,
                              const std::vector<platform::DirEntry>& entries, std::string& notes, std::string& errors) {
  for (Origin origin : {Origin::DescriptIon, Origin::FilesBbs}) {
    const std::string name = Spelling(entries, OriginName(origin));
    // A missing description file is no error; its map is left as it was.
    if (name.empty()) continue;
    const std::string shown = folderPath + files.Separator() + name;
    std::string text;
    bool more = false;
    const platform::Status read = ReadHead(files, PathInArea(directory, name), text, more);
    if (!read.ok()) {
      notes += Fill(text::kDescriptionFileUnreadable, shown);
      errors += common::ReasonLine(text::kProgram, read.path(), read.reason());
      return false;
    }
    if (more) notes += Fill(text::kDescriptionFileTooLarge, shown);
    (origin == Origin::DescriptIon ? descriptIon_ : filesBbs_) =
        origin == Origin::DescriptIon ? ParseDescriptIon(text) : ParseFilesBbs(text);
  }
  return true;
}

void Describe(platform::FileSystem& files, std::string_view program, const FolderDescriptions& folder,
              const std::string& directory, Candidate& c) {
  for (Origin origin : {Origin::DescriptIon, Origin::FilesBbs}) {
    const FileDescriptions& own = origin == Origin::DescriptIon ? folder.descriptIon() : folder.filesBbs();
    // The keys are upper-cased, so the candidate's folded name has to be folded the same way to
    // match.
    const auto found = own.find(c.folded);
    if (found == own.end()) continue;
    c.description = CleanDescription(found->second);
    if (c.description.empty()) continue;  // a line without text describes nothing
    c.origin = origin;
    return;
  }

  // A link to a file is followed; a pipe or a device never opened as one.
  std::unique_ptr<platform::File> file;
  const platform::Status opened = files.OpenRead(PathInArea(directory, c.name), platform::Share::DenyWrite, file);
  // The file could not be opened: the candidate gets a reason, but no note and no description.
  if (!opened.ok()) {
    c.reason = common::ReasonLine(program, opened.path(), opened.reason());
    return;
  }
  FileBytes bytes(*file, c.size);
  const Description d = ReadDescription(bytes);
  const bool archiveName = IsArchiveName(c.name);
  switch (d.source) {
    case DescriptionSource::Found:
      c.description = d.lines;
      // A member that leaves no lines names no origin either.
      if (!c.description.empty()) c.origin = MemberOrigin(d.member);
      break;
    case DescriptionSource::NotAnArchive:
      // For a README.TXT this result is normal and passes silently; for a GAME.ZIP it gives a note
      // and a reason.
      if (!archiveName) break;
      c.notes += Fill(text::kNotReadableArchive, c.shown);
      c.reason = common::ReasonLine(program, file->path(), "cannot read the archive: no archive format recognised");
      break;
    case DescriptionSource::Unreadable:
    case DescriptionSource::Unsupported:
      // The note needs an archive's extension, but the reason is recorded under any name.
      if (archiveName)
        c.notes += Fill(d.source == DescriptionSource::Unsupported ? text::kCannotUnpack : text::kNotReadableArchive, c.shown);
      c.reason = common::ReasonLine(program, file->path(), "cannot read the archive: " + d.reason);
      break;
    case DescriptionSource::NoDescription:
    case DescriptionSource::NoArchiveSupport:
      break;
  }
}

}  // namespace listadd
