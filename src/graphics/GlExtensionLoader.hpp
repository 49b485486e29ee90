#pragma once

#include <cstdint>

// NOTE: OpenGL entry points use the system's calling convention for its
// libraries; on Win32 that is stdcall (which x86-64 ignores).
#ifdef _WIN32
#define QOVA_GL_CALL __stdcall
#else
#define QOVA_GL_CALL
#endif

namespace qv
{
namespace priv
{
// Finds out, once per process, which of the OpenGL extensions the graphics
// module relies on are offered, resolves their entry points and checks that
// the implementation provides at least OpenGL 1.1. Call it with a context
// current on the thread.
class GlExtensionLoader
{
public:
    static void ensureLoaded();
};

// OpenGL keeps an error until it is read: reads and drops those pending, so
// that one left by the application cannot pass for the answer to a call of
// the library's. Call it with a context current on the thread.
void discardPendingErrors();

// What the loader found. A status word is 0 when the extension is not
// advertised, 1 when it is and all its entry points resolved, 1 + k when k of
// them did not; any non-zero word counts as available. An entry point may
// still be null when its word is above 1: check it before calling through it.
namespace GlExtensions
{
extern std::int32_t SGIS_texture_edge_clamp;
extern std::int32_t EXT_texture_edge_clamp;
extern std::int32_t EXT_blend_minmax;
extern std::int32_t EXT_blend_subtract;
extern std::int32_t ARB_multitexture;
extern std::int32_t EXT_blend_func_separate;
extern std::int32_t ARB_shading_language_100;
extern std::int32_t ARB_shader_objects;
extern std::int32_t ARB_vertex_shader;
extern std::int32_t ARB_fragment_shader;
extern std::int32_t ARB_texture_non_power_of_two;
extern std::int32_t EXT_blend_equation_separate;
extern std::int32_t EXT_texture_sRGB;
extern std::int32_t EXT_framebuffer_object;
extern std::int32_t ARB_geometry_shader4;

// The entry points that the library calls. GLenum and GLuint are unsigned
// int, GLint is int and, on Windows, GLhandleARB is unsigned int.
using BlendEquationFunction = void(QOVA_GL_CALL*)(unsigned int mode);
using BlendFuncSeparateFunction = void(QOVA_GL_CALL*)(unsigned int sfactorRGB, unsigned int dfactorRGB,
                                                      unsigned int sfactorAlpha, unsigned int dfactorAlpha);
using BlendEquationSeparateFunction = void(QOVA_GL_CALL*)(unsigned int modeRGB, unsigned int modeAlpha);
using ActiveTextureFunction = void(QOVA_GL_CALL*)(unsigned int texture);
using UseProgramObjectFunction = void(QOVA_GL_CALL*)(unsigned int programObj);
using Uniform1iFunction = void(QOVA_GL_CALL*)(int location, int v0);
using GenerateMipmapFunction = void(QOVA_GL_CALL*)(unsigned int target);

extern BlendEquationFunction glBlendEquationEXT;
extern BlendFuncSeparateFunction glBlendFuncSeparateEXT;
extern BlendEquationSeparateFunction glBlendEquationSeparateEXT;
extern ActiveTextureFunction glActiveTextureARB;
extern ActiveTextureFunction glClientActiveTextureARB;
extern UseProgramObjectFunction glUseProgramObjectARB;
extern Uniform1iFunction glUniform1iARB;
extern GenerateMipmapFunction glGenerateMipmapEXT;
} // namespace GlExtensions
} // namespace priv
} // namespace qv
