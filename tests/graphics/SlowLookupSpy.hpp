#pragma once

namespace qv
{
namespace test
{
// Makes the next wglGetProcAddress call of the process take that long, so
// that other threads reach a first use while one thread is still looking up
// entry points. SlowLookupSpy.cpp replaces the import pointer.
void slowDownNextLookup(unsigned int milliseconds);
} // namespace test
} // namespace qv
