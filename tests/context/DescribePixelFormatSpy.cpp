#include "support/ImportSpy.hpp"

#include "ContextTestSupport.hpp"

namespace
{
std::atomic<int> formatWithoutOpenGl(0);
} // namespace

// A driver whose list has a format OpenGL cannot draw with (a GDI-only one,
// which Mesa under Wine never lists): the armed format loses its OpenGL flag.
QOVA_IMPORT_SPY("gdi32.dll", int, DescribePixelFormat,
                (HDC deviceContext, int format, UINT size, LPPIXELFORMATDESCRIPTOR descriptor))
{
    const int result = real(deviceContext, format, size, descriptor);
    if (descriptor && format != 0 && format == formatWithoutOpenGl.load())
        descriptor->dwFlags &= ~static_cast<DWORD>(PFD_SUPPORT_OPENGL);
    return result;
}

namespace qv
{
namespace test
{
void describeWithoutOpenGl(int format)
{
    formatWithoutOpenGl = format;
}
} // namespace test
} // namespace qv
