#pragma once

#include <string>

namespace qv
{
namespace test
{
// The system's text for a Win32 error code, on one line, as the library's
// lines carry it ("The system cannot find the file specified." on Windows;
// Wine words some texts its own way).
std::string systemErrorText(unsigned long code);

// The common codes, without <windows.h>.
const unsigned long fileNotFound = 2;
const unsigned long pathNotFound = 3;
const unsigned long accessDenied = 5;
} // namespace test
} // namespace qv
