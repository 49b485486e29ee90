#pragma once

#include <qova/Config.hpp>

#include <ostream>

namespace qv
{
/// The library's diagnostic stream. End every line with std::endl: that flushes
/// the line to the process's standard error in one piece. Redirect it with
/// `err().rdbuf(buffer)`, and put the previous buffer back before yours goes.
QOVA_SYSTEM_API std::ostream& err();
} // namespace qv
