#include "candidates.h"

#include <algorithm>
#include <cstring>

#include "area_list.h"
#include "dos_name.h"
#include "messages.h"
#include "say.h"
#include "unlisted_files.h"
#include "text_mode.h"

namespace listadd {
namespace {

using common::AreaList;
using common::Fill;
using common::UnlistedFiles;

// A file modified this recently may still be an upload in progress; its
// processor adds its own entry. A time ahead of ours by less than this is
// such a file on a server whose clock runs ahead; one further ahead is a
// wrong date, and the file is added with it.
constexpr int64_t kSettleNs = 10LL * 60 * 1000000000;

}  // namespace

const char* OriginName(Origin origin) {
  switch (origin) {
    case Origin::DescriptIon: return "DESCRIPT.ION";
    case Origin::FilesBbs: return "FILES.BBS";
    case Origin::FileIdDiz: return "FILE_ID.DIZ";
    case Origin::DescSdi: return "DESC.SDI";
    case Origin::None: break;
  }
  return nullptr;
}

std::vector<Candidate> FindCandidates(const common::Bytes& raw, const std::vector<platform::DirEntry>& folder,
                                      const std::string& folderPath, char separator) {
  const AreaList list = common::AreaListOf(raw);
  std::vector<Candidate> candidates;
  for (std::string_view name : UnlistedFiles(list, folder)) {
    Candidate c;
    c.name = std::string(name);
    c.folded = platform::UpperCasedAZ(name);
    c.shown = folderPath + separator + c.name;
    candidates.push_back(std::move(c));
  }
  // The bytewise order of the upper-cased names; two that differ only in
  // letter case would get one entry line, so neither gets one.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.folded < b.folded; });
  for (size_t k = 0; k + 1 < candidates.size(); ++k)
    if (candidates[k].folded == candidates[k + 1].folded)
      for (size_t j : {k, k + 1}) {
        candidates[j].skipped = true;
        candidates[j].notes = Fill(text::kCaseTwin, candidates[j].shown);
      }
  return candidates;
}

void LookAt(platform::Folder& folder, platform::Clock& clock, int64_t nowNs, Candidate& c) {
  c.skipped = true;
  if (!IsDosName(c.name)) {
    c.notes = Fill(text::kNotDosName, c.shown);
    return;
  }
  platform::FileInfo info;
  if (!folder.Stat(c.name, true, info).ok() || info.type != platform::NodeType::File) return;  // gone meanwhile
  if (info.mtimeNs > nowNs - kSettleNs && info.mtimeNs < nowNs + kSettleNs) {
    c.recent = true;
    return;
  }
  if (info.size > kLargestSize) {
    c.notes = Fill(text::kTooLarge, c.shown);
    return;
  }
  platform::CivilDate civil;
  Date date{1980, 1, 1};
  if (clock.LocalDate(info.mtimeNs, civil)) date = Date{civil.year, civil.month, civil.day};
  const FittedDate fitted = FitDate(date);
  if (fitted.fit == DateFit::BeforeRange) c.notes = Fill(text::kBefore1980, c.shown);
  if (fitted.fit == DateFit::AfterRange) c.notes = Fill(text::kAfter2079, c.shown);
  c.size = info.size;
  c.date = fitted.date;
  c.skipped = false;
}

}  // namespace listadd
