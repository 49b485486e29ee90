#include "GlCallSpy.hpp"
#include "GlTestSupport.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"
#include "window/OffscreenContext.hpp"

#include <qova/window/TransientContextLock.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Registered with the real driver, with extensions hidden and with older
// OpenGL versions forced (see CMakeLists.txt); each case reads the
// environment to know what to expect.

namespace
{
namespace ext = qv::priv::GlExtensions;
using qv::priv::GlExtensionLoader;
using qv::test::ErrCapture;
using qv::test::extensionHidden;
using qv::test::glCallSpy;

struct Row
{
    const char* name;
    std::int32_t& status;
    std::int32_t onLlvmpipe; // what Mesa's llvmpipe through Wine gives
    std::vector<const void*> pointers;
};

template <typename Function>
const void* address(Function& pointer)
{
    return &pointer;
}

// The table in the loader's order, with the entry points the library calls.
std::vector<Row> rows()
{
    return {
        {"GL_SGIS_texture_edge_clamp", ext::SGIS_texture_edge_clamp, 1, {}},
        {"GL_EXT_texture_edge_clamp", ext::EXT_texture_edge_clamp, 1, {}},
        {"GL_EXT_blend_minmax", ext::EXT_blend_minmax, 1, {address(ext::glBlendEquationEXT)}},
        {"GL_EXT_blend_subtract", ext::EXT_blend_subtract, 1, {}},
        {"GL_ARB_multitexture",
         ext::ARB_multitexture,
         1,
         {address(ext::glActiveTextureARB), address(ext::glClientActiveTextureARB)}},
        {"GL_EXT_blend_func_separate", ext::EXT_blend_func_separate, 1, {address(ext::glBlendFuncSeparateEXT)}},
        {"GL_ARB_shading_language_100", ext::ARB_shading_language_100, 1, {}},
        {"GL_ARB_shader_objects",
         ext::ARB_shader_objects,
         1,
         {address(ext::glUseProgramObjectARB), address(ext::glUniform1iARB)}},
        {"GL_ARB_vertex_shader", ext::ARB_vertex_shader, 1, {}},
        {"GL_ARB_fragment_shader", ext::ARB_fragment_shader, 1, {}},
        {"GL_ARB_texture_non_power_of_two", ext::ARB_texture_non_power_of_two, 1, {}},
        {"GL_EXT_blend_equation_separate",
         ext::EXT_blend_equation_separate,
         1,
         {address(ext::glBlendEquationSeparateEXT)}},
        {"GL_EXT_texture_sRGB", ext::EXT_texture_sRGB, 1, {}},
        {"GL_EXT_framebuffer_object", ext::EXT_framebuffer_object, 1, {}},
        {"GL_ARB_geometry_shader4", ext::ARB_geometry_shader4, 0, {}},
    };
}

// The version of the current context as its version string gives it.
std::pair<int, int> contextVersion()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return {version[0] - '0', version[2] - '0'};
}

// What the loader writes on a context older than 1.1.
std::vector<std::string> versionWarning(std::pair<int, int> version)
{
    if (version >= std::make_pair(1, 1))
        return {};
    return {"qova-graphics requires support for OpenGL 1.1 or greater",
            "Ensure that hardware acceleration is enabled if available"};
}

bool isNull(const void* pointerAddress)
{
    return *static_cast<void* const*>(pointerAddress) == nullptr;
}

TEST(GlExtensionLoader, LoadsEachStatusWordAndItsEntryPoints)
{
    for (const Row& row : rows())
        ASSERT_EQ(row.status, 0) << row.name << " before loading";

    ErrCapture capture;
    std::pair<int, int> version;
    {
        qv::TransientContextLock lock;
        version = contextVersion();
        GlExtensionLoader::ensureLoaded();
    }

    for (const Row& row : rows())
    {
        SCOPED_TRACE(row.name);
        const std::int32_t expected = extensionHidden(row.name) ? 0 : row.onLlvmpipe;
        EXPECT_EQ(row.status, expected);
        for (const void* pointer : row.pointers)
            EXPECT_EQ(isNull(pointer), expected == 0);
    }
    EXPECT_EQ(capture.lines(), versionWarning(version));
}

// Contexts from 3.0 on answer the integer queries; older ones reject them,
// and the version string is read instead.
TEST(GlExtensionLoader, ChecksTheVersionOnceWithTheQueriesTheContextKnows)
{
    ErrCapture capture;
    qv::TransientContextLock lock;
    const std::pair<int, int> version = contextVersion();
    const std::string forced = qv::test::glVersionOverride();
    if (!forced.empty())
    {
        ASSERT_EQ(version, std::make_pair(forced[0] - '0', forced[2] - '0')) << "the driver ignored the override";
    }

    glCallSpy().reset();
    GlExtensionLoader::ensureLoaded();
    EXPECT_EQ(qv::test::callLog().count("glGetIntegerv", {GL_MAJOR_VERSION}), 1);
    EXPECT_EQ(qv::test::callLog().count("glGetString", {GL_VERSION}), version.first < 3 ? 1 : 0);
    EXPECT_EQ(capture.lines(), versionWarning(version));
}

// An error the application left pending must not pass for the answer to the
// version queries: before 3.0 it would hide their GL_INVALID_ENUM.
TEST(GlExtensionLoader, AnErrorLeftPendingIsNotTakenForTheVersionAnswer)
{
    ErrCapture capture;
    qv::TransientContextLock lock;
    const std::pair<int, int> version = contextVersion();
    glViewport(0, 0, -1, -1);
    GlExtensionLoader::ensureLoaded();
    EXPECT_EQ(capture.lines(), versionWarning(version));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlExtensionLoader, SecondCallDoesNothingEvenOnAnotherContext)
{
    {
        ErrCapture capture;
        qv::TransientContextLock lock;
        GlExtensionLoader::ensureLoaded();
    }
    std::vector<std::int32_t> loaded;
    for (const Row& row : rows())
        loaded.push_back(row.status);
    const auto activeTexture = ext::glActiveTextureARB;

    // Marks that a reload would overwrite.
    ext::EXT_blend_subtract = 42;
    ext::glActiveTextureARB = nullptr;

    ErrCapture capture;
    qv::priv::OffscreenContext other;
    glCallSpy().reset();
    GlExtensionLoader::ensureLoaded();
    EXPECT_EQ(qv::test::callLog().count("glGetIntegerv"), 0);
    EXPECT_EQ(qv::test::callLog().count("glGetString", {GL_VERSION}), 0);
    EXPECT_EQ(ext::EXT_blend_subtract, 42);
    EXPECT_EQ(ext::glActiveTextureARB, nullptr);
    EXPECT_EQ(capture.text(), "");

    ext::EXT_blend_subtract = loaded[3];
    ext::glActiveTextureARB = activeTexture;
}
} // namespace
