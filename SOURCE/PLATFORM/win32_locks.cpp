#include "win32_locks.h"

#include <cstdint>
#include <vector>

#include "win32_errors.h"
#include "win32_guard.h"

namespace platform::win32 {
namespace {

// The folder locks this process holds. A mutex is recursive for the thread
// that owns it, so without this a second lock of ours would pass.
class HeldLocks {
 public:
  bool Take(const std::wstring& key) {
    Guard hold(lock_);
    for (const std::wstring& k : keys_)
      if (k == key) return false;
    keys_.push_back(key);
    return true;
  }
  void Drop(const std::wstring& key) {
    Guard hold(lock_);
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] == key) {
        keys_[i] = keys_.back();
        keys_.pop_back();
        return;
      }
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::wstring> keys_;
};

HeldLocks& Held() {
  static HeldLocks locks;
  return locks;
}

std::wstring Hex(uint64_t value, int digits) {
  std::wstring out(static_cast<size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
    out[static_cast<size_t>(i)] = L"0123456789abcdef"[value & 0xF];
  return out;
}

}  // namespace

Status FolderLock::Take(const FileInfo& self, const std::string& shown) {
  const std::wstring key = L"tidylist-area-" + Hex(self.device, 8) + L"-" + Hex(self.inode, 16);
  // Global, so that the runs of every session see each other; a process
  // that may not make global objects keeps to its own session.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Global\\" + key).c_str());
  if (!mutex) mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + key).c_str());
  if (!mutex) return Status(Failure::Unsupported, static_cast<int>(GetLastError()), shown, reason::kNoLocks);
  switch (WaitForSingleObject(mutex, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // a run that died held it: ours now
      break;
    case WAIT_TIMEOUT:
      CloseHandle(mutex);
      return Own(Failure::Busy, shown, reason::kLocked);
    default: {
      const DWORD error = GetLastError();
      CloseHandle(mutex);
      return Status(Failure::Unsupported, static_cast<int>(error), shown, reason::kNoLocks);
    }
  }
  if (!Held().Take(key)) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return Own(Failure::Busy, shown, reason::kLocked);
  }
  mutex_ = mutex;
  key_ = key;
  return Status();
}

void FolderLock::Release() {
  if (!mutex_) return;
  Held().Drop(key_);
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  mutex_ = nullptr;
  key_.clear();
}

}  // namespace platform::win32
