#include "support/ImportSpy.hpp"

#include <GL/gl.h>

// Logs the glGetString calls with the name asked for, by the library and
// the test alike.
QOVA_IMPORT_SPY("opengl32.dll", const GLubyte*, glGetString, (GLenum name))
{
    qv::test::callLog().record("glGetString", {double(name)});
    return real(name);
}
