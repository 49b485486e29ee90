/*
 * Fills a process-wide table of OpenGL extension status words and function pointers, once, from
 * the context current on the calling thread. Name lists expand into pointer variables and into
 * groups of entry points, and the extension rows tie each status word to its group. ensureLoaded()
 * looks everything up into a local Findings value without a lock, then publish() copies the first
 * finished result into the table under a mutex and raises an atomic flag. Later calls see the flag
 * and return at once, so code that reads the table has to call ensureLoaded() first.
 */
#include "graphics/GlExtensionLoader.hpp"

#include "window/GlContext.hpp"
#include "window/GlExtensionTable.hpp"
#include "window/GlHeaders.hpp"
#include "window/GlVersion.hpp"

#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>

#include <atomic>
#include <iterator>

namespace qv
{
namespace priv
{
namespace GlExtensions
{
// The status words are plain integers written by publish() before the flag goes up. Until then a 0
// means "not looked up yet" as much as "not advertised".
std::int32_t SGIS_texture_edge_clamp = 0;
std::int32_t EXT_texture_edge_clamp = 0;
std::int32_t EXT_blend_minmax = 0;
std::int32_t EXT_blend_subtract = 0;
std::int32_t ARB_multitexture = 0;
std::int32_t EXT_blend_func_separate = 0;
std::int32_t ARB_shading_language_100 = 0;
std::int32_t ARB_shader_objects = 0;
std::int32_t ARB_vertex_shader = 0;
std::int32_t ARB_fragment_shader = 0;
std::int32_t ARB_texture_non_power_of_two = 0;
std::int32_t EXT_blend_equation_separate = 0;
std::int32_t EXT_texture_sRGB = 0;
std::int32_t EXT_framebuffer_object = 0;
std::int32_t ARB_geometry_shader4 = 0;

// These have real signatures because the library calls through them. They stay null until
// publish() stores what the lookup found.
BlendEquationFunction glBlendEquationEXT = nullptr;
BlendFuncSeparateFunction glBlendFuncSeparateEXT = nullptr;
BlendEquationSeparateFunction glBlendEquationSeparateEXT = nullptr;
ActiveTextureFunction glActiveTextureARB = nullptr;
ActiveTextureFunction glClientActiveTextureARB = nullptr;
UseProgramObjectFunction glUseProgramObjectARB = nullptr;
Uniform1iFunction glUniform1iARB = nullptr;
// Belongs to the EXT_framebuffer_object group, so its absence is counted in that extension's
// status word.
GenerateMipmapFunction glGenerateMipmapEXT = nullptr;
} // namespace GlExtensions

namespace
{
// The entry points that nothing in the library calls. They are resolved all
// the same, because one that is missing counts against its extension's
// status word, and kept untyped under their OpenGL names.
// clang-format off
#define QOVA_MULTITEXTURE_UNCALLED(X)                                                                       \
    X(glMultiTexCoord1dARB) X(glMultiTexCoord1dvARB) X(glMultiTexCoord1fARB) X(glMultiTexCoord1fvARB)     \
    X(glMultiTexCoord1iARB) X(glMultiTexCoord1ivARB) X(glMultiTexCoord1sARB) X(glMultiTexCoord1svARB)     \
    X(glMultiTexCoord2dARB) X(glMultiTexCoord2dvARB) X(glMultiTexCoord2fARB) X(glMultiTexCoord2fvARB)     \
    X(glMultiTexCoord2iARB) X(glMultiTexCoord2ivARB) X(glMultiTexCoord2sARB) X(glMultiTexCoord2svARB)     \
    X(glMultiTexCoord3dARB) X(glMultiTexCoord3dvARB) X(glMultiTexCoord3fARB) X(glMultiTexCoord3fvARB)     \
    X(glMultiTexCoord3iARB) X(glMultiTexCoord3ivARB) X(glMultiTexCoord3sARB) X(glMultiTexCoord3svARB)     \
    X(glMultiTexCoord4dARB) X(glMultiTexCoord4dvARB) X(glMultiTexCoord4fARB) X(glMultiTexCoord4fvARB)     \
    X(glMultiTexCoord4iARB) X(glMultiTexCoord4ivARB) X(glMultiTexCoord4sARB) X(glMultiTexCoord4svARB)

// glUseProgramObjectARB and glUniform1iARB are left out because they have typed pointers above. If
// a name stood in both places, the lookup in the group tables would find the one in uncalled
// first, and the typed pointer would stay null.
#define QOVA_SHADER_OBJECTS_UNCALLED(X)                                                                     \
    X(glDeleteObjectARB) X(glGetHandleARB) X(glDetachObjectARB) X(glCreateShaderObjectARB)                \
    X(glShaderSourceARB) X(glCompileShaderARB) X(glCreateProgramObjectARB) X(glAttachObjectARB)           \
    X(glLinkProgramARB) X(glValidateProgramARB) X(glUniform1fARB) X(glUniform2fARB) X(glUniform3fARB)     \
    X(glUniform4fARB) X(glUniform2iARB) X(glUniform3iARB) X(glUniform4iARB) X(glUniform1fvARB)            \
    X(glUniform2fvARB) X(glUniform3fvARB) X(glUniform4fvARB) X(glUniform1ivARB) X(glUniform2ivARB)        \
    X(glUniform3ivARB) X(glUniform4ivARB) X(glUniformMatrix2fvARB) X(glUniformMatrix3fvARB)               \
    X(glUniformMatrix4fvARB) X(glGetObjectParameterfvARB) X(glGetObjectParameterivARB) X(glGetInfoLogARB) \
    X(glGetAttachedObjectsARB) X(glGetUniformLocationARB) X(glGetActiveUniformARB) X(glGetUniformfvARB)   \
    X(glGetUniformivARB) X(glGetShaderSourceARB)

// The whole vertex shader group comes from this list. With two of these unresolved,
// ARB_vertex_shader becomes 1 + 2 = 3, which still counts as available.
#define QOVA_VERTEX_SHADER_UNCALLED(X)                                                                      \
    X(glVertexAttrib1fARB) X(glVertexAttrib1sARB) X(glVertexAttrib1dARB) X(glVertexAttrib2fARB)           \
    X(glVertexAttrib2sARB) X(glVertexAttrib2dARB) X(glVertexAttrib3fARB) X(glVertexAttrib3sARB)           \
    X(glVertexAttrib3dARB) X(glVertexAttrib4fARB) X(glVertexAttrib4sARB) X(glVertexAttrib4dARB)           \
    X(glVertexAttrib4NubARB) X(glVertexAttrib1fvARB) X(glVertexAttrib1svARB) X(glVertexAttrib1dvARB)      \
    X(glVertexAttrib2fvARB) X(glVertexAttrib2svARB) X(glVertexAttrib2dvARB) X(glVertexAttrib3fvARB)       \
    X(glVertexAttrib3svARB) X(glVertexAttrib3dvARB) X(glVertexAttrib4fvARB) X(glVertexAttrib4svARB)       \
    X(glVertexAttrib4dvARB) X(glVertexAttrib4ivARB) X(glVertexAttrib4bvARB) X(glVertexAttrib4ubvARB)      \
    X(glVertexAttrib4usvARB) X(glVertexAttrib4uivARB) X(glVertexAttrib4NbvARB) X(glVertexAttrib4NsvARB)   \
    X(glVertexAttrib4NivARB) X(glVertexAttrib4NubvARB) X(glVertexAttrib4NusvARB) X(glVertexAttrib4NuivARB) \
    X(glVertexAttribPointerARB) X(glEnableVertexAttribArrayARB) X(glDisableVertexAttribArrayARB)          \
    X(glGetVertexAttribdvARB) X(glGetVertexAttribfvARB) X(glGetVertexAttribivARB)                         \
    X(glGetVertexAttribPointervARB) X(glBindAttribLocationARB) X(glGetActiveAttribARB)                    \
    X(glGetAttribLocationARB)

// glGenerateMipmapEXT is left out here for the same reason: it has a typed pointer and is added to
// the group by hand.
#define QOVA_FRAMEBUFFER_OBJECT_UNCALLED(X)                                                                 \
    X(glBindFramebufferEXT) X(glBindRenderbufferEXT) X(glCheckFramebufferStatusEXT)                       \
    X(glDeleteFramebuffersEXT) X(glDeleteRenderbuffersEXT) X(glFramebufferRenderbufferEXT)                \
    X(glFramebufferTexture1DEXT) X(glFramebufferTexture2DEXT) X(glFramebufferTexture3DEXT)                \
    X(glGenFramebuffersEXT) X(glGenRenderbuffersEXT)                                                      \
    X(glGetFramebufferAttachmentParameterivEXT) X(glGetRenderbufferParameterivEXT) X(glIsFramebufferEXT)  \
    X(glIsRenderbufferEXT) X(glRenderbufferStorageEXT)

// Should none of these four resolve although the extension is advertised, its word is 1 + 4 = 5,
// not 0.
#define QOVA_GEOMETRY_SHADER4_UNCALLED(X)                                                                   \
    X(glFramebufferTextureARB) X(glFramebufferTextureFaceARB) X(glFramebufferTextureLayerARB)             \
    X(glProgramParameteriARB)
// clang-format on

namespace uncalled
{
// Gives every listed name a variable of its own to store an address in. The same lists are
// expanded again for the groups below, so a name added to a list is both declared and looked up.
#define QOVA_DECLARE_POINTER(name) GlFunctionPointer name = nullptr;
QOVA_MULTITEXTURE_UNCALLED(QOVA_DECLARE_POINTER)
QOVA_SHADER_OBJECTS_UNCALLED(QOVA_DECLARE_POINTER)
QOVA_VERTEX_SHADER_UNCALLED(QOVA_DECLARE_POINTER)
QOVA_FRAMEBUFFER_OBJECT_UNCALLED(QOVA_DECLARE_POINTER)
QOVA_GEOMETRY_SHADER4_UNCALLED(QOVA_DECLARE_POINTER)
#undef QOVA_DECLARE_POINTER
} // namespace uncalled

using namespace GlExtensions;
using namespace uncalled;

// The variable's name, turned into a string, is the name looked up, so it must be spelled exactly
// like the OpenGL function. The trailing comma lets entries stand side by side and lets the lists
// expand without separators.
#define QOVA_ENTRY(name) GlEntryPoint{#name, &storeAddress<name>},

// EXT_blend_subtract works through this same function but has no group of its own, so its status
// word does not tell whether this pointer resolved.
const GlEntryPoint blendMinmaxGroup[] = {QOVA_ENTRY(glBlendEquationEXT)};
const GlEntryPoint multitextureGroup[] = {QOVA_ENTRY(glActiveTextureARB) QOVA_ENTRY(glClientActiveTextureARB)
                                              QOVA_MULTITEXTURE_UNCALLED(QOVA_ENTRY)};
const GlEntryPoint blendFuncSeparateGroup[] = {QOVA_ENTRY(glBlendFuncSeparateEXT)};
const GlEntryPoint shaderObjectsGroup[] = {QOVA_ENTRY(glUseProgramObjectARB) QOVA_ENTRY(glUniform1iARB)
                                               QOVA_SHADER_OBJECTS_UNCALLED(QOVA_ENTRY)};
const GlEntryPoint vertexShaderGroup[] = {QOVA_VERTEX_SHADER_UNCALLED(QOVA_ENTRY)};
const GlEntryPoint blendEquationSeparateGroup[] = {QOVA_ENTRY(glBlendEquationSeparateEXT)};
// The word counts misses without naming them: a 2 can mean that glGenerateMipmapEXT is null or
// that one of the others is. The pointer itself has to be tested.
const GlEntryPoint framebufferObjectGroup[] = {QOVA_ENTRY(glGenerateMipmapEXT)
                                                   QOVA_FRAMEBUFFER_OBJECT_UNCALLED(QOVA_ENTRY)};
const GlEntryPoint geometryShader4Group[] = {QOVA_GEOMETRY_SHADER4_UNCALLED(QOVA_ENTRY)};

#undef QOVA_ENTRY

// Walked in this order.
const GlExtensionRow extensions[] = {
    withoutEntryPoints("GL_SGIS_texture_edge_clamp", SGIS_texture_edge_clamp),
    withoutEntryPoints("GL_EXT_texture_edge_clamp", EXT_texture_edge_clamp),
    withEntryPoints("GL_EXT_blend_minmax", EXT_blend_minmax, blendMinmaxGroup),
    withoutEntryPoints("GL_EXT_blend_subtract", EXT_blend_subtract),
    withEntryPoints("GL_ARB_multitexture", ARB_multitexture, multitextureGroup),
    withEntryPoints("GL_EXT_blend_func_separate", EXT_blend_func_separate, blendFuncSeparateGroup),
    withoutEntryPoints("GL_ARB_shading_language_100", ARB_shading_language_100),
    withEntryPoints("GL_ARB_shader_objects", ARB_shader_objects, shaderObjectsGroup),
    withEntryPoints("GL_ARB_vertex_shader", ARB_vertex_shader, vertexShaderGroup),
    withoutEntryPoints("GL_ARB_fragment_shader", ARB_fragment_shader),
    withoutEntryPoints("GL_ARB_texture_non_power_of_two", ARB_texture_non_power_of_two),
    withEntryPoints("GL_EXT_blend_equation_separate", EXT_blend_equation_separate, blendEquationSeparateGroup),
    withoutEntryPoints("GL_EXT_texture_sRGB", EXT_texture_sRGB),
    withEntryPoints("GL_EXT_framebuffer_object", EXT_framebuffer_object, framebufferObjectGroup),
    withEntryPoints("GL_ARB_geometry_shader4", ARB_geometry_shader4, geometryShader4Group),
};

// Contexts older than 3.0 reject the integer queries with GL_INVALID_ENUM;
// only their version string tells. One that cannot be read skips the check.
bool versionTooOld()
{
    // One left by the application would stand in for the answers below.
    discardPendingErrors();
    // A rejected query leaves its variable untouched, so these zeros would pass for version 0.0 if
    // the error were not checked before they are used.
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);

    // One read covers both queries, because OpenGL keeps the first error until it is read.
    if (glGetError() == GL_INVALID_ENUM)
    {
        GlVersion version;
        if (!parseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), version))
            return false;
        // The minor number matters only when major is 1: 1.0 is too old, while 1.1 and 2.0 pass.
        return version.major < 1 || (version.major == 1 && version.minor < 1);
    }
    return major < 1 || (major == 1 && minor < 1);
}

// What one thread found on the context current on it.
struct Findings
{
    GlExtensionFindings extensions;
    bool versionTooOld = false;
};

// Works on locals and leaves the shared table to publish(), which is why two threads may run it at
// the same time.
Findings inspectCurrentContext()
{
    Findings findings;
    // The row count comes from the array itself, so a new row needs no other change here.
    findings.extensions =
        findGlExtensions(extensions, std::size(extensions), &GlContext::isExtensionAvailable, &GlContext::getFunction);
    // Errors that the lookups above leave pending do no harm, since versionTooOld() drops them
    // before it asks.
    findings.versionTooOld = versionTooOld();
    return findings;
}

// The table's contents are written once, by the first thread to get here;
// the flag goes up after them, so that a reader who sees it sees them too.
std::atomic<bool> loaded(false);
// Held while results are stored, not while they are looked up.
Mutex publishMutex;

void publish(const Findings& findings)
{
    Lock lock(publishMutex);
    // Looks again under the mutex, since another thread may have published while this one was
    // inspecting its context. The later findings are dropped, so pointers already in use do not
    // change. A relaxed load is enough because the mutex orders it after the earlier holder's
    // store.
    if (loaded.load(std::memory_order_relaxed))
        return;

    storeGlExtensions(extensions, std::size(extensions), findings.extensions);

    // Sits behind the flag check, so the message appears at most once per process. Loading is
    // completed all the same: an old implementation is reported, not refused.
    if (findings.versionTooOld)
    {
        err() << "qova-graphics requires support for OpenGL 1.1 or greater" << std::endl;
        err() << "Ensure that hardware acceleration is enabled if available" << std::endl;
    }
    // Pairs with the acquire load in ensureLoaded(). With a relaxed store, another thread could
    // see true and still read null pointers.
    loaded.store(true, std::memory_order_release);
}
} // namespace

// NOTE: no lock is held while the table is looked up. The lookups take the
// shared-context mutex, which a caller borrowing the shared context already
// holds; a thread that waited for another's lookups under such a lock could
// wait for ever. So two threads that come first at once both look, on their
// own contexts, and the first to finish publishes.
void GlExtensionLoader::ensureLoaded()
{
    // The usual path once the table is filled: a single atomic load, with no mutex and no OpenGL
    // call.
    if (loaded.load(std::memory_order_acquire))
        return;
    // The argument is evaluated before publish() is entered, so the lookups are over by the time
    // its mutex is taken.
    publish(inspectCurrentContext());
}
// Bounded, in case an implementation never stops reporting.
void discardPendingErrors()
{
    // The body is empty because glGetError() itself removes what it returns. Two pending errors
    // take three calls, the last returning GL_NO_ERROR; after 32 calls the loop gives up and may
    // leave errors behind.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}
} // namespace priv
} // namespace qv
