#include <windows.h>

#include <bit>
#include <cstdint>

#include "usable_cpus.h"

namespace platform {
namespace {

// Not in every SDK's headers: the rate's high 16 bits are then the maximum.
constexpr DWORD kCpuRateMinMax = 0x10;

unsigned JobCpus(unsigned cpus) {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION info{};
  if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &info, sizeof info, nullptr)) return 0;
  if ((info.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) == 0) return 0;
  return cpu_limit::CpusOfJobRate((info.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) != 0,
                                  (info.ControlFlags & kCpuRateMinMax) != 0, info.CpuRate, cpus);
}

}  // namespace

unsigned UsableCpus() {
  const unsigned all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  unsigned cpus = all;
  // The affinity mask covers one processor group only; it says something
  // only where there is just one.
  DWORD_PTR process = 0, system = 0;
  if (GetActiveProcessorGroupCount() == 1 && GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
      process != 0)
    cpus = static_cast<unsigned>(std::popcount(static_cast<uintptr_t>(process)));
  const unsigned cap = JobCpus(all);
  if (cap != 0 && cap < cpus) cpus = cap;
  return cpus > 0 ? cpus : 1;
}

}  // namespace platform
