#include "support/ImportSpy.hpp"

#include "ContextTestSupport.hpp"

// Logs the handle of every context deleted, so that a test can tell when the
// shared context, which has no window, goes.
QOVA_IMPORT_SPY("opengl32.dll", BOOL, wglDeleteContext, (HGLRC context))
{
    qv::test::callLog().record("wglDeleteContext", {static_cast<double>(reinterpret_cast<std::uintptr_t>(context))});
    return real(context);
}

namespace qv
{
namespace test
{
bool wasContextDeleted(HGLRC context)
{
    return callLog().count("wglDeleteContext", {static_cast<double>(reinterpret_cast<std::uintptr_t>(context))}) > 0;
}
} // namespace test
} // namespace qv
