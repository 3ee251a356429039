#pragma once
// Every line the program prints goes through here: the simulation thread and
// the statistics thread share standard output, and a line must never be cut
// in two by the other thread. Texts are formatted first, then written whole.
#include <cstdarg>
#include <string>

void consoleWrite(const std::string& text);
void consolePrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formatTextV(const char* fmt, va_list args);
