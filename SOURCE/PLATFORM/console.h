// Standard output: the system's texts as code page 437 bytes, exactly as they stand.
#pragma once

#include <string_view>

namespace dos {

void ConsoleWrite(std::string_view text);  // buffered
void ConsoleFlush();                        // before a step that takes time, and before exit
bool ConsoleIsTerminal();                   // standard output is a terminal, not a file or pipe

// Ends the program: closes every open file with its pending output, flushes the console.
[[noreturn]] void Exit(int status);

}  // namespace dos
