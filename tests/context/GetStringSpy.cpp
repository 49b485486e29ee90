#include "GetStringSpy.hpp"

// Counts the library's glGetString calls by name: the linker takes this
// import pointer in place of the import library's.
namespace
{
using GetStringFunction = const GLubyte*(APIENTRY*)(GLenum);

const GLubyte* APIENTRY spyGlGetString(GLenum name)
{
    static const auto real = reinterpret_cast<GetStringFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "glGetString")));
    if (name == GL_VERSION)
        ++qv::test::versionStringQueries;
    else if (name == GL_EXTENSIONS)
        ++qv::test::extensionStringQueries;
    return real(name);
}
} // namespace

std::atomic<int> qv::test::versionStringQueries{0};
std::atomic<int> qv::test::extensionStringQueries{0};

extern "C" {
GetStringFunction __imp_glGetString = spyGlGetString;
}
