/*
 * Checks the version, profile and extension list that GlContext reports against what the driver
 * itself answers. The helpers query whichever context is current, so each test creates its context
 * before calling them. The stepping test also swaps the global wglCreateContextAttribsARB pointer
 * for a spy that records each request in attempts and passes it on to the real function. The other
 * tests compare settings with direct GL queries, and two of them count the library's own
 * glGetString calls in the call log.
 */
#include "ContextTestSupport.hpp"
#include "DriverQueries.hpp"
#include "PaneWindowImpl.hpp"

#include "support/HostWindow.hpp"
#include "window/GlContext.hpp"
#include "window/win32/WglExtensions.hpp"

#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

// These cases run on the driver as it is and under MESA_GL_VERSION_OVERRIDE
// (see CMakeLists.txt), so each one takes the driver's version from the driver.
namespace
{
using qv::ContextSettings;
using qv::priv::GlContext;

// The GL/gl.h of Windows stops at OpenGL 1.1, so later enums are spelled out here; the trailing
// underscore avoids a clash with a header that defines them as macros.
constexpr GLenum GL_NUM_EXTENSIONS_ = 0x821D;
constexpr GLenum GL_CONTEXT_PROFILE_MASK_ = 0x9126;

// One creation attempt: version asked for (0.0 when none is sent) and debug flag.
using Attempt = std::tuple<int, int, bool>;

// Appended to by the spy in call order. It sits at file level because the spy is called through a
// plain function pointer and can carry no state of its own.
std::vector<Attempt> attempts;
// Must be set before the spy is installed, since the spy forwards every call through it.
qv::priv::WglCreateContextAttribsArbFunction realCreateContextAttribs = nullptr;

// Decodes the name and value pairs up to the terminating 0 name; a name that is absent leaves its
// value at 0. For example {0x2091, 4, 0x2092, 6, 0x2094, 1, 0} is recorded as (4, 6, true).
HGLRC WINAPI spyCreateContextAttribs(HDC deviceContext, HGLRC shared, const int* attributes)
{
    int major = 0, minor = 0, flags = 0;
    for (const int* a = attributes; a[0] != 0; a += 2)
    {
        if (a[0] == 0x2091)
            major = a[1];
        else if (a[0] == 0x2092)
            minor = a[1];
        else if (a[0] == 0x2094)
            flags = a[1];
    }
    // Recorded before the real call, so refused attempts are kept as well as the accepted one.
    attempts.emplace_back(major, minor, (flags & 1) != 0);
    return realCreateContextAttribs(deviceContext, shared, attributes);
}

// The newest compatibility version the driver gives, from an offscreen
// context (which also loads the WGL extensions).
void readDriverVersion(unsigned int& major, unsigned int& minor)
{
    // The probe is destroyed on return, so the version has to be read here while its context is
    // current.
    std::unique_ptr<GlContext> probe(GlContext::create());
    qv::test::readVersionString(major, minor);
}

// Asks the current context directly, without going through GlContext, which makes it an
// independent reference for isExtensionAvailable.
bool driverListsExtension(const char* name)
{
    unsigned int major = 0, minor = 0;
    qv::test::readVersionString(major, minor);
    if (major < 3)
    {
        const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // A null list skips the loop and gives false. Searching on from found + 1 lets a rejected
        // partial match be followed by a real one later in the list.
        for (const char* found = list ? std::strstr(list, name) : nullptr; found; found = std::strstr(found + 1, name))
        {
            const char after = found[std::strlen(name)];
            // Accepts whole names only: GL_EXT_blend is also found inside GL_EXT_blend_minmax, but
            // there the next character is '_' and the search goes on. Testing found == list first
            // keeps found[-1] from reading before the string.
            if ((found == list || found[-1] == ' ') && (after == ' ' || after == '\0'))
                return true;
        }
        return false;
    }
    using GetStringi = const GLubyte*(APIENTRY*)(GLenum, GLuint);
    // Newer than OpenGL 1.1, so it has to be looked up at run time, and the lookup needs a current
    // context.
    const auto getStringi = reinterpret_cast<GetStringi>(reinterpret_cast<void*>(wglGetProcAddress("glGetStringi")));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS_, &count);
    for (GLint i = 0; i < count; ++i)
    {
        if (std::strcmp(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))), name) == 0)
            return true;
    }
    return false;
}

TEST(VersionStepping, StepsDownFromARefusedVersionToAUsableContext)
{
    qv::test::Resource resource;
    unsigned int driverMajor = 0, driverMinor = 0;
    readDriverVersion(driverMajor, driverMinor);
    // Without this extension no attempt would pass through the spy. The probe in readDriverVersion
    // has to come first, because creating it loads the pointer saved below.
    ASSERT_EQ(qv::priv::WglStatus::ARB_create_context, 1);

    // One major version above the driver's: every step down to it is refused.
    ContextSettings requested;
    requested.majorVersion = driverMajor + 1;
    requested.minorVersion = 0;
    requested.attributeFlags = ContextSettings::Debug;

    realCreateContextAttribs = qv::priv::wglCreateContextAttribsARB;
    qv::priv::wglCreateContextAttribsARB = spyCreateContextAttribs;
    qv::test::HostWindow window(48, 48);
    qv::test::PaneWindowImpl impl(window.addPane(8, 8, 32, 32));
    std::unique_ptr<GlContext> context(GlContext::create(requested, &impl, 32));
    // Put back as soon as creation is over, so that later contexts do not go through the spy.
    qv::priv::wglCreateContextAttribsARB = realCreateContextAttribs;

    // The ladder starts at the request, or at 4.6 when the request is above
    // every version the driver can offer (4.6, or the driver's own if later).
    const bool driverAbove46 = driverMajor * 10 + driverMinor > 46;
    int major = static_cast<int>(driverMajor) + 1;
    int minor = 0;
    // A 4.5 driver is asked for 5.0, and 50 is above 46, so the ladder starts at 4.6. A 3.3 driver
    // is asked for 4.0, and 40 is not above 46, so it starts at 4.0.
    if (major * 10 + minor > (driverAbove46 ? static_cast<int>(driverMajor * 10 + driverMinor) : 46))
    {
        major = driverAbove46 ? static_cast<int>(driverMajor) : 4;
        minor = driverAbove46 ? static_cast<int>(driverMinor) : 6;
    }
    std::vector<Attempt> expected;
    // Each refused version is expected twice, first with the debug flag and then without. For a
    // 3.3 driver the versions are 4.0 and then 3.9 down to 3.4, which makes 14 attempts before the
    // accepted one.
    while (major * 10 + minor > static_cast<int>(driverMajor * 10 + driverMinor))
    {
        expected.emplace_back(major, minor, true);
        expected.emplace_back(major, minor, false);
        // Below x.0 comes 9 of the previous major version, whether or not such a version was ever
        // released: 4.0 steps to 3.9.
        if (minor == 0)
        {
            --major;
            minor = 9;
        }
        else
        {
            --minor;
        }
    }
    // A 1.1 request sends no version.
    const bool sendsVersion = driverMajor > 1 || driverMinor > 1;
    // The driver's own version is accepted at the first try, with the debug flag still set, so it
    // appears once.
    expected.emplace_back(sendsVersion ? driverMajor : 0, sendsVersion ? driverMinor : 0, true);
    EXPECT_EQ(attempts, expected);

    ASSERT_NE(wglGetCurrentContext(), nullptr);
    const ContextSettings& created = context->getSettings();
    EXPECT_EQ(created.majorVersion, driverMajor);
    EXPECT_EQ(created.minorVersion, driverMinor);
    // Context flags exist from 3.0 on.
    EXPECT_EQ((created.attributeFlags & ContextSettings::Debug) != 0, driverMajor >= 3);

    glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 255, 0, 255}));
}

TEST(ContextVersion, IsReadFromIntegersFrom3On_AndFromTheStringBefore)
{
    qv::test::Resource resource;
    // Cleared after the resource is built, so that only queries made while creating the context
    // are counted.
    qv::test::callLog().clear();
    std::unique_ptr<GlContext> context(GlContext::create());
    // Taken before readVersionString, whose own queries must not count as the library's.
    const int queriesByLibrary = qv::test::callLog().count("glGetString", {GL_VERSION});

    unsigned int major = 0, minor = 0;
    qv::test::readVersionString(major, minor);
    EXPECT_EQ(context->getSettings().majorVersion, major);
    EXPECT_EQ(context->getSettings().minorVersion, minor);
    if (major >= 3)
        EXPECT_EQ(queriesByLibrary, 0);
    else
        EXPECT_GE(queriesByLibrary, 1);
}

TEST(ContextVersion, ReportsTheCoreProfileAsTheDriverHasIt)
{
    qv::test::Resource resource;
    unsigned int driverMajor = 0, driverMinor = 0;
    readDriverVersion(driverMajor, driverMinor);

    ContextSettings requested;
    requested.majorVersion = driverMajor;
    requested.minorVersion = driverMinor;
    requested.attributeFlags = ContextSettings::Core;
    qv::test::HostWindow window(48, 48);
    qv::test::PaneWindowImpl impl(window.addPane(8, 8, 32, 32));
    std::unique_ptr<GlContext> context(GlContext::create(requested, &impl, 32));
    ASSERT_NE(wglGetCurrentContext(), nullptr);

    bool core = false;
    // The profile mask can be queried from 3.2 on, and its bit 0 marks a core profile.
    if (driverMajor > 3 || (driverMajor == 3 && driverMinor >= 2))
    {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK_, &profile);
        core = (profile & 1) != 0;
        EXPECT_TRUE(core) << "the driver gives a core profile from 3.2 on";
    }
    else if (driverMajor == 3 && driverMinor == 1)
    {
        // Version 3.1 has no profile mask; there the absence of GL_ARB_compatibility tells that
        // the old features are gone. Below 3.1 core stays false.
        core = !driverListsExtension("GL_ARB_compatibility");
    }
    EXPECT_EQ((context->getSettings().attributeFlags & ContextSettings::Core) != 0, core);
}

TEST(ExtensionList, IsTheDriversListFromTheQueryItsVersionOffers)
{
    // Cleared before the resource is built, unlike in the version test above, because the
    // extension query is expected during that construction.
    qv::test::callLog().clear();
    qv::test::Resource resource;
    // Counted before the context is created and before driverListsExtension runs, since that
    // helper makes the same query on drivers below 3.0.
    const int stringQueries = qv::test::callLog().count("glGetString", {GL_EXTENSIONS});

    std::unique_ptr<GlContext> context(GlContext::create());
    unsigned int major = 0, minor = 0;
    qv::test::readVersionString(major, minor);
    EXPECT_EQ(stringQueries, major >= 3 ? 0 : 1);

    // GL_EXT_blend is the beginning of GL_EXT_blend_minmax, so a lookup that matched prefixes
    // would wrongly report it on drivers that list only the longer name.
    for (const char* name : {"GL_ARB_texture_non_power_of_two", "GL_EXT_blend_minmax", "GL_ARB_compatibility",
                             "GL_ARB_vertex_buffer_object", "GL_EXT_blend"})
        EXPECT_EQ(GlContext::isExtensionAvailable(name), driverListsExtension(name)) << name;
}
} // namespace
