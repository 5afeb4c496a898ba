#include "list_names.h"

#include <cstring>
#include <memory>

#include "dos_file.h"
#include "line_class.h"
#include "line_findings.h"
#include "raw_tail.h"
#include "short_name.h"

namespace listchk {
namespace {

ListStatus StatusOf(dos::OpenError why) {
  switch (why) {
    case dos::OpenError::NotFound:
      return ListStatus::NotFound;
    case dos::OpenError::Ambiguous:
      return ListStatus::Ambiguous;
    case dos::OpenError::Denied:
      return ListStatus::Denied;
    case dos::OpenError::NotAFile:
      return ListStatus::NotAFile;
    default:
      return ListStatus::OpenFailed;
  }
}

}  // namespace

std::string_view NameField(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string_view field = line.substr(0, kNameField);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

void TakeNames(AreaList& list) {
  list.named.clear();
  list.unnamed.clear();
  list.entries = 0;
  const char* base = reinterpret_cast<const char*>(list.text.data());
  const size_t size = list.text.size();
  size_t pos = 0;
  uint64_t number = 0;
  while (pos < size) {
    const char* line = base + pos;
    const void* lf = std::memchr(line, '\n', size - pos);
    const size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - line) + 1 : size - pos;
    pos += length;
    ++number;
    // Only entry lines name files, by the rule by which TIDYLIST files them.
    if (bbs::ClassOf(static_cast<uint8_t>(line[0])) != bbs::LineClass::Entry) continue;
    ++list.entries;
    const std::string_view name = NameField(std::string_view(line, length));
    if (name.empty())
      list.unnamed.push_back(number);
    else
      list.named.push_back(ListedName{number, name});
  }
}

ListStatus ReadList(const std::string& path, AreaList& list) {
  list = AreaList();
  dos::OpenError why = dos::OpenError::None;
  std::unique_ptr<dos::File> in = dos::OpenRead(path, dos::Share::DenyWrite, &why);
  if (!in) return StatusOf(why);
  if (!in->ReadRest(list.text)) return ListStatus::ReadError;
  // Text mode stops at the first 0x1A. Only a file longer than its text (CRs
  // dropped, or a mark) can have bytes behind one, and the mark stands at or
  // after the text's length, so the raw read starts there. The list stays
  // open meanwhile, so that nobody writes it between the two reads.
  dos::FileInfo info;
  if (!in->Info(info) || info.size > list.text.size()) {
    std::string raw;
    if (ReadRawFrom(path, list.text.size(), raw)) list.afterEof = AfterFirstEof(raw);
  }
  in.reset();
  TakeNames(list);
  return ListStatus::Read;
}

}  // namespace listchk
