// GetLastError() in the terms of status.h, and the text conversions of the
// Windows layer. Private to the Windows file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "status.h"

namespace platform::win32 {

Failure FailureOf(DWORD error);
// The system's text for `error`, in English where the system has it, as UTF-8.
std::string SystemText(DWORD error);
Status FromError(DWORD error, const std::string& path);
Status FromError(DWORD error, const std::string& path, Failure failure);
Status Own(Failure failure, const std::string& path, const std::string& reason);

// The bytes of a DOS path or name read as code page 437, so that every byte
// stands for one character and comes back as it was. False for a path that
// can name nothing (a NUL byte in it).
bool Wide(std::string_view bytes, std::wstring& wide);
// A name or path of the system in code page 437; what it cannot show becomes "?".
std::string Narrow(std::wstring_view wide);

}  // namespace platform::win32
