// The text of the control group files, read without the C library's
// conversions: the files hold ASCII digits, names and paths.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "usable_cpus.h"

namespace platform::cpu_limit {
namespace {

// CpusOfQuota answers 0, meaning no limit, from this count on, which also keeps its result within
// an unsigned.
constexpr unsigned kMostCpus = 1u << 20;  // beyond this a quota limits nothing

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's text, which must outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number with an optional minus sign; false for anything else or
// for more than fits.
bool ParseInt(std::string_view s, int64_t& out) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // Eighteen digits always fit in an int64_t, so the loop needs no overflow check. An empty text
  // and a lone "-" are refused here as well.
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = negative ? -v : v;
  return true;
}

// The fields of a line, split at runs of blanks.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && IsBlank(line[k])) ++k;
    const size_t start = k;
    while (k < line.size() && !IsBlank(line[k])) ++k;
    // Blanks at the end of the line leave k equal to start, and no empty field is added.
    if (k > start) out.push_back(line.substr(start, k - start));
  }
  return out;
}

// Calls f(line) for each line of text, without its line feed.
template <typename F>
void EachLine(std::string_view text, F f) {
  while (!text.empty()) {
    // Without a line feed `end` is npos and substr takes the rest, so an unfinished last line is
    // passed on too. Empty lines between others reach f as empty views.
    const size_t end = text.find('\n');
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Compares whole items between commas, so "cpu" is found in "cpu,cpuacct" but not in "cpuset".
bool HasToken(std::string_view list, std::string_view token) {
  while (true) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == token) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// mountinfo writes blank, tab, line feed and backslash in paths as \ and
// three octal digits.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t k = 0; k < s.size(); ++k) {
    // The bound makes sure that three characters follow. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
    // blank; a first digit of at most 3 keeps the value within a byte. A backslash without such
    // digits is copied as it stands.
    if (s[k] == '\\' && k + 3 < s.size()) {
      const char a = s[k + 1], b = s[k + 2], c = s[k + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        k += 3;
        continue;
      }
    }
    out += s[k];
  }
  return out;
}

}  // namespace

// Rounds up, so that part of a CPU counts as one: 150000 of 100000 gives 2. Zero means no limit,
// which is also the answer for a quota or period that is zero or negative.
unsigned CpusOfQuota(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  // Adding the remainder's share after the division avoids the overflow that quota + period - 1
  // could cause.
  const int64_t cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return cpus >= kMostCpus ? 0 : static_cast<unsigned>(cpus);
}

// Expects exactly two numbers. "max 100000" has a word for its quota, which ParseInt refuses, so
// it gives 0, no limit.
unsigned CpusOfCpuMax(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  int64_t quota = 0, period = 0;
  if (f.size() != 2 || !ParseInt(f[0], quota) || !ParseInt(f[1], period)) return 0;
  return CpusOfQuota(quota, period);
}

// Trimmed because ParseInt takes no blanks, not even the line feed that ends such a file. A quota
// of -1 parses and then counts as no limit.
unsigned CpusOfCfs(std::string_view quota, std::string_view period) {
  int64_t q = 0, p = 0;
  if (!ParseInt(Trim(quota), q) || !ParseInt(Trim(period), p)) return 0;
  return CpusOfQuota(q, p);
}

// Splits at the first two colons only, so a path may contain more of them. "4:cpu,cpuacct:/a" sets
// `cpu` to "/a". The first matching line wins, and lines of other shapes are passed over.
Groups ParseProcCgroup(std::string_view text) {
  Groups groups;
  EachLine(text, [&](std::string_view line) {
    const size_t first = line.find(':');
    if (first == std::string_view::npos) return;
    const size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty()) return;
    // The unified hierarchy is the line "0::PATH", with no controllers named.
    if (id == "0" && controllers.empty()) {
      if (groups.unified.empty()) groups.unified = std::string(path);
    } else if (HasToken(controllers, "cpu")) {
      if (groups.cpu.empty()) groups.cpu = std::string(path);
    }
  });
  return groups;
}

// A line: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
Mounts ParseMountInfo(std::string_view text) {
  Mounts mounts;
  EachLine(text, [&](std::string_view line) {
    const std::vector<std::string_view> f = Fields(line);
    // Six fields always come first, then any number of optional ones, so the separator has to be
    // searched for. Starting at 6 also keeps a "-" in an earlier field from being taken for it.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // Past this check there are at least eight fields, so f[3] and f[4] below exist.
    if (dash + 1 >= f.size()) return;
    const std::string_view type = f[dash + 1];
    const std::string_view options = dash + 3 < f.size() ? f[dash + 3] : std::string_view();
    Mount* mount = nullptr;
    if (type == "cgroup2") mount = &mounts.unified;
    else if (type == "cgroup" && HasToken(options, "cpu")) mount = &mounts.cpu;
    // An empty `at` marks a mount not found yet; later mounts of the same kind are ignored.
    if (mount == nullptr || !mount->at.empty()) return;
    mount->root = Unescape(f[3]);
    mount->at = Unescape(f[4]);
  });
  return mounts;
}

// Replaces the mount's root at the front of the group by the mount point: root "/a", group "/a/b"
// and mount point "/m" give "/m/b". A root of "/" is stripped to nothing, so the whole group is
// appended. A group outside the root, such as "/ab" here, gives the mount point itself, since a
// match must end at a slash or at the end.
std::string GroupFolder(const Mount& mount, std::string_view group) {
  std::string_view root = mount.root;
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  std::string_view below;
  if (group.substr(0, root.size()) == root && (group.size() == root.size() || group[root.size()] == '/'))
    below = group.substr(root.size());
  std::string folder = mount.at;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  while (!below.empty() && below.back() == '/') below.remove_suffix(1);
  folder += below;
  // Stripping slashes leaves nothing of a mount point "/", which is put back when no group path
  // follows.
  return folder.empty() ? std::string("/") : folder;
}

// Turns a share of all CPUs into a count, rounded up: a rate of 2500 is a quarter, giving 2 of 8
// CPUs and 1 of 3. Without a hard cap, or with a share of zero or of everything, the answer is 0
// for no limit.
unsigned CpusOfJobRate(bool hardCap, bool minMax, uint32_t rate, unsigned cpus) {
  if (!hardCap || cpus == 0) return 0;
  // With minMax the rate packs two 16-bit values, and the maximum is in the upper half.
  const uint32_t share = minMax ? rate >> 16 : rate;  // in 1/10000 of all CPUs
  if (share == 0 || share >= 10000) return 0;
  // Widened before multiplying, so a large CPU count cannot overflow 32 bits.
  return CpusOfQuota(static_cast<int64_t>(share) * cpus, 10000);
}

}  // namespace platform::cpu_limit
