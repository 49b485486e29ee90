#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <atomic>

namespace qv
{
namespace test
{
// Calls of glGetString(GL_VERSION) and glGetString(GL_EXTENSIONS) made
// through the import spy, by the library and the test alike.
extern std::atomic<int> versionStringQueries;
extern std::atomic<int> extensionStringQueries;
} // namespace test
} // namespace qv
