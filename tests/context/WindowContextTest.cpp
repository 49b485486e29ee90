/*
 * Creates OpenGL contexts on a real child window and checks the pixel format they end up with, the
 * settings they report, the text they write on err(), what they draw and how they become current.
 * The fixture owns the pane and builds contexts over it; a test body then questions Windows, the
 * driver or OpenGL directly and compares the answers with what the context says. Creation leaves
 * the context current, and the OpenGL calls in the tests depend on that. Text is captured from
 * before a creation, since the warnings are written during it. The second half sends impossible
 * requests through the same fixture under a time limit.
 */
#include "ContextTestSupport.hpp"
#include "DriverQueries.hpp"
#include "PaneWindowImpl.hpp"

#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"
#include "support/HostWindow.hpp"
#include "window/GlContext.hpp"

#include <qova/system/Err.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace
{
using qv::ContextSettings;
using qv::priv::GlContext;
using qv::test::DriverFormat;

// The gl.h of Windows stops at OpenGL 1.1, which has neither of these; the trailing underscore
// avoids a clash with a header that defines the usual names as macros.
constexpr GLenum GL_MULTISAMPLE_ = 0x809D;
constexpr GLenum GL_FRAMEBUFFER_SRGB_ = 0x8DB9;

// A window context over a fresh child pane: a pane's pixel format can be set only once.
class WindowContext : public testing::Test
{
protected:
    // The caller owns the context and holds it in the test body, so it is destroyed before the
    // fixture's window and m_impl, to which it was given a pointer. The 32 must match the first
    // argument of evaluateFormat in the best-format test, or the two would score formats
    // differently.
    std::unique_ptr<GlContext> create(const ContextSettings& settings)
    {
        std::unique_ptr<GlContext> context(GlContext::create(settings, &m_impl, 32));
        // A second create in the same test keeps the device context fetched by the first.
        if (!m_deviceContext)
            m_deviceContext = GetDC(m_pane);
        return context;
    }

    // Null until create has run, so a test that needs the pane earlier takes its own device
    // context from pane().
    HDC paneDeviceContext() const { return m_deviceContext; }
    HWND pane() const { return m_pane; }

    // The body runs before the members are destroyed, so the pane still exists here. A test that
    // stopped before create passes null, and nothing is released.
    ~WindowContext() override { ReleaseDC(m_pane, m_deviceContext); }

private:
    // Declaration order matters: addPane needs m_window, and m_impl needs m_pane. Being first,
    // m_resource is destroyed after all the others.
    qv::test::Resource m_resource;
    qv::test::HostWindow m_window{48, 48};
    HWND m_pane = m_window.addPane(8, 8, 32, 32);
    qv::test::PaneWindowImpl m_impl{m_pane};
    HDC m_deviceContext = nullptr;
};

// Sets four fields and leaves version and attribute flags at their defaults, which the warning
// test below expects to be 1.1 and no flags.
ContextSettings request(unsigned int depth, unsigned int stencil, unsigned int antialiasing, bool sRgb)
{
    ContextSettings settings;
    settings.depthBits = depth;
    settings.stencilBits = stencil;
    settings.antialiasingLevel = antialiasing;
    settings.sRgbCapable = sRgb;
    return settings;
}

struct FormatCase
{
    const char* name;
    ContextSettings settings;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the case as
// raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// WindowContext already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WindowPixelFormat : public WindowContext, public testing::WithParamInterface<FormatCase>
{
};

// The format on the pane is the first lowest-scoring one of the driver's
// list, and the settings read back are what that format and the driver give.
TEST_P(WindowPixelFormat, IsTheDriversBestScoringFormatAndIsReadBack)
{
    const ContextSettings& requested = GetParam().settings;
    const auto context = create(requested);
    ASSERT_NE(wglGetCurrentContext(), nullptr);

    // Has to follow create, which fetches the pane's device context.
    const std::vector<DriverFormat> formats = qv::test::listDriverWindowFormats(paneDeviceContext());
    ASSERT_FALSE(formats.empty());
    const DriverFormat* best = nullptr;
    int bestScore = 0;
    for (const DriverFormat& format : formats)
    {
        const int score =
            GlContext::evaluateFormat(32, requested, format.colorBits, format.depthBits, format.stencilBits,
                                      format.samples, format.accelerated, format.sRgb);
        // The strict comparison keeps the earlier format on a tie: scores 7, 3, 3 pick the second,
        // not the third. The null check takes the first format whatever its score, so the initial
        // 0 is never compared.
        if (!best || score < bestScore)
        {
            best = &format;
            bestScore = score;
        }
    }
    EXPECT_EQ(GetPixelFormat(paneDeviceContext()), best->number) << "best score " << bestScore;

    const ContextSettings& created = context->getSettings();
    EXPECT_EQ(created.depthBits, static_cast<unsigned int>(best->depthBits));
    EXPECT_EQ(created.stencilBits, static_cast<unsigned int>(best->stencilBits));
    // Samples are reported only if antialiasing was asked for: when the best format has 4 samples
    // and the request says 0, the expected level is 0.
    EXPECT_EQ(created.antialiasingLevel,
              requested.antialiasingLevel != 0 ? static_cast<unsigned int>(best->samples) : 0u);
    EXPECT_EQ(created.sRgbCapable, requested.sRgbCapable && best->sRgb);
    // glIsEnabled asks the current context, so this also checks that creation switched the sRGB
    // conversion on exactly when it reports it.
    EXPECT_EQ(glIsEnabled(GL_FRAMEBUFFER_SRGB_) == GL_TRUE, created.sRgbCapable);
    // Nothing is checked at level 0, because OpenGL starts with multisampling enabled and the
    // state would prove nothing.
    if (created.antialiasingLevel != 0)
    {
        EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE_));
    }

    unsigned int major = 0, minor = 0;
    qv::test::readVersionString(major, minor);
    EXPECT_EQ(created.majorVersion, major);
    EXPECT_EQ(created.minorVersion, minor);
}

const FormatCase formatCases[] = {
    {"Default", ContextSettings()},        {"Depth24Stencil8", request(24, 8, 0, false)},
    {"Depth16", request(16, 0, 0, false)}, {"Antialiasing4", request(0, 0, 4, false)},
    {"Srgb", request(24, 8, 0, true)},
};

INSTANTIATE_TEST_SUITE_P(Requests, WindowPixelFormat, testing::ValuesIn(formatCases), qv::test::CaseName());

// Rebuilds a line of the library's warning character by character, so a change to the wording or
// the order there must be made here too. The label brings its own trailing space.
std::string settingsLine(const char* label, const ContextSettings& s)
{
    std::ostringstream line;
    line << label << "version = " << s.majorVersion << "." << s.minorVersion << " ; depth bits = " << s.depthBits
         << " ; stencil bits = " << s.stencilBits << " ; AA level = " << s.antialiasingLevel
         << " ; core = " << ((s.attributeFlags & ContextSettings::Core) ? "true" : "false")
         << " ; debug = " << ((s.attributeFlags & ContextSettings::Debug) ? "true" : "false")
         << " ; sRGB = " << (s.sRgbCapable ? "true" : "false");
    return line.str();
}

TEST_F(WindowContext, WarnsWithThreeLinesWhenTheProfileDiffers)
{
    // A core profile exists only from 3.2 on, so a 1.1 request cannot get one.
    ContextSettings requested;
    requested.attributeFlags = ContextSettings::Core;
    qv::test::ErrCapture capture;
    const auto context = create(requested);
    ASSERT_NE(wglGetCurrentContext(), nullptr);

    const ContextSettings& created = context->getSettings();
    // The settings must drop the flag that was not granted rather than echo the request.
    EXPECT_EQ(created.attributeFlags & ContextSettings::Core, 0u);
    unsigned int major = 0, minor = 0;
    qv::test::readVersionString(major, minor);
    // The "Requested" line is spelled out, which pins the format independently of settingsLine;
    // the "Created" line depends on the driver and is built from the settings read back.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "Warning: The created OpenGL context does not fully meet the settings that were requested",
                  "Requested: version = 1.1 ; depth bits = 0 ; stencil bits = 0 ; AA level = 0 ; core = true ; debug = "
                  "false ; sRGB = false",
                  settingsLine("Created: ", created)}));
    EXPECT_EQ(created.majorVersion, major);
    EXPECT_EQ(created.minorVersion, minor);

    // The stream is back to numeric truth values.
    std::ostringstream probe;
    // copyfmt takes over the flags of err(), so a boolalpha left on by the warning would make the
    // probe print "true".
    probe.copyfmt(qv::err());
    probe << true;
    EXPECT_EQ(probe.str(), "1");
}

// A pane's pixel format can be set once: a second context asking for another
// format takes the pane's as it is, without a word, and draws with it.
TEST_F(WindowContext, UsesThePixelFormatAnEarlierContextSetWithoutALine)
{
    const auto first = create(request(24, 8, 0, false));
    // With the first context inactive, a current context after the second create cannot be left
    // over from the first.
    first->setActive(false);
    const int paneFormat = GetPixelFormat(paneDeviceContext());

    qv::test::ErrCapture capture;
    const auto second = create(ContextSettings());
    EXPECT_EQ(capture.text(), "");

    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(GetPixelFormat(paneDeviceContext()), paneFormat);
    // The second request asks for 0 depth bits, so 24 can only come from the format already on the
    // pane.
    EXPECT_EQ(second->getSettings().depthBits, 24u) << "the settings are the pane's format's";
    glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 255, 255}));
}

PIXELFORMATDESCRIPTOR describe(HDC deviceContext, int format)
{
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    DescribePixelFormat(deviceContext, format, sizeof(descriptor), &descriptor);
    return descriptor;
}

// The first of the driver's formats for which usable says yes, 0 for none.
template <typename Predicate>
int findFormat(HDC deviceContext, Predicate usable)
{
    // With a null descriptor the call returns the highest format number. Numbers start at 1, hence
    // the inclusive loop; a failed call returns 0 and the loop is skipped.
    const int count = DescribePixelFormat(deviceContext, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
    for (int format = 1; format <= count; ++format)
        if (usable(describe(deviceContext, format)))
            return format;
    return 0;
}

// The host set its own format, one that draws with OpenGL but is not the one
// the library would choose (single-buffered, no depth): it serves silently.
TEST_F(WindowContext, UsesAUsablePixelFormatTheHostSetWithoutALine)
{
    const HDC deviceContext = GetDC(pane());
    const int hostFormat = findFormat(deviceContext, [](const PIXELFORMATDESCRIPTOR& d) {
        // Comparing the masked flags with the whole mask demands both bits; a test against 0 would
        // accept a format with just one of them.
        return (d.dwFlags & (PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW)) == (PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW) &&
               d.iPixelType == PFD_TYPE_RGBA && (d.dwFlags & PFD_DOUBLEBUFFER) == 0;
    });
    ASSERT_NE(hostFormat, 0) << "the driver lists no single-buffered OpenGL format";
    PIXELFORMATDESCRIPTOR descriptor = describe(deviceContext, hostFormat);
    // Must come before create, because the first format set on the pane stays.
    ASSERT_TRUE(SetPixelFormat(deviceContext, hostFormat, &descriptor));
    ReleaseDC(pane(), deviceContext);

    qv::test::ErrCapture capture;
    const auto context = create(ContextSettings());
    EXPECT_EQ(capture.text(), "");
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(GetPixelFormat(paneDeviceContext()), hostFormat);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Alpha is left out, as the search above puts no condition on the format's alpha bits.
    EXPECT_EQ(std::vector<int>(pixel, pixel + 3), (std::vector<int>{255, 0, 255}));
}

// A format OpenGL cannot draw with (the driver's last, described by the spy
// as GDI-only): one line names it and the reason, and the context is
// unusable, without further lines when it is activated.
TEST_F(WindowContext, RefusesAPixelFormatTheHostSetThatOpenGlCannotUseWithOneLine)
{
    const HDC deviceContext = GetDC(pane());
    // The highest format number is also the last format: with 120 formats this is 120.
    const int hostFormat = DescribePixelFormat(deviceContext, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
    ASSERT_GT(hostFormat, 0);
    PIXELFORMATDESCRIPTOR descriptor = describe(deviceContext, hostFormat);
    ASSERT_TRUE(SetPixelFormat(deviceContext, hostFormat, &descriptor));
    ReleaseDC(pane(), deviceContext);
    // Switched on only now, so that the format was set, and its colour bits read for the expected
    // message, under the driver's real description.
    qv::test::describeWithoutOpenGl(hostFormat);

    qv::test::ErrCapture capture;
    const auto context = create(ContextSettings());
    // Creation still returns an object, and the failure shows here. The text is compared
    // afterwards, so a line written by the activation would fail the test too.
    EXPECT_FALSE(context->setActive(true));
    EXPECT_EQ(capture.text(), "Failed to use the window's pixel format: the host set format " +
                                  std::to_string(hostFormat) + " (" + std::to_string(descriptor.cColorBits) +
                                  " colour bits), and it does not support OpenGL; the window gets no OpenGL "
                                  "context\n");
    // No format has number 0, so this ends the pretence. Keep ASSERT macros out of the lines since
    // it was switched on: one would return early and skip this reset.
    qv::test::describeWithoutOpenGl(0);
}

TEST_F(WindowContext, SaysNothingWhenTheRequestIsMet)
{
    qv::test::ErrCapture capture;
    const auto context = create(request(24, 8, 0, false));
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(WindowContext, DrawsIntoThePaneFrameAfterFrame)
{
    const auto context = create(ContextSettings());
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    // One window can have several device context handles, so the windows are compared, not the
    // handles.
    EXPECT_EQ(WindowFromDC(wglGetCurrentDC()), WindowFromDC(paneDeviceContext()));

    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 255, 255}));

    context->display();
    // OpenGL keeps an error until it is read, so this covers the clear and the read above as well
    // as display.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The next frame draws again.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    // Blue differs from the magenta before it, so pixels left from the first frame would be
    // noticed.
    glClear(GL_COLOR_BUFFER_BIT);
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(WindowContext, SetsTheSwapInterval)
{
    const auto context = create(ContextSettings());
    using GetSwapInterval = int(WINAPI*)();
    // wglGetProcAddress needs a current context, which create has left; a driver without the
    // extension gives null and the test stops at the next check.
    const auto getSwapInterval =
        reinterpret_cast<GetSwapInterval>(reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    ASSERT_NE(getSwapInterval, nullptr);

    qv::test::ErrCapture capture;
    context->setVerticalSyncEnabled(true);
    EXPECT_EQ(getSwapInterval(), 1);
    context->setVerticalSyncEnabled(false);
    EXPECT_EQ(getSwapInterval(), 0);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(WindowContext, IsLeftCurrentWithTheSharedContextInactive)
{
    const auto context = create(ContextSettings());
    const HGLRC own = wglGetCurrentContext();
    ASSERT_NE(own, nullptr);
    const int start = qv::test::wglMakeCurrentCalls();
    EXPECT_TRUE(context->setActive(true));
    // Activating a context that is already current must not reach wglMakeCurrent, so the count
    // stays the same.
    EXPECT_EQ(qv::test::wglMakeCurrentCalls(), start) << "the record names the new context";
    EXPECT_TRUE(context->setActive(false));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}
} // namespace

namespace
{
using namespace std::chrono_literals;

// With all flag bits set, both core and debug read "true" in the expected line. As a signed 32-bit
// int each of these numbers would be -1.
ContextSettings everyFieldAtMaximum()
{
    ContextSettings settings;
    settings.depthBits = 0xFFFFFFFF;
    settings.stencilBits = 0xFFFFFFFF;
    settings.antialiasingLevel = 0xFFFFFFFF;
    settings.majorVersion = 0xFFFFFFFF;
    settings.minorVersion = 0xFFFFFFFF;
    settings.attributeFlags = 0xFFFFFFFF;
    settings.sRgbCapable = true;
    return settings;
}

ContextSettings version(unsigned int major, unsigned int minor)
{
    ContextSettings settings;
    settings.majorVersion = major;
    settings.minorVersion = minor;
    return settings;
}

// A suite of its own, so that these requests are not run through the best-format checks above.
class AbsurdRequest : public WindowContext, public testing::WithParamInterface<FormatCase>
{
};

// A request no driver can meet still gets a context at once, which draws, and
// the warning names what was asked for.
TEST_P(AbsurdRequest, ComesUpDrawsAndIsReported)
{
    const ContextSettings requested = GetParam().settings;
    qv::test::ErrCapture capture;
    // The context is created, used and destroyed on the one thread, since being current is a
    // per-thread state. The limit catches a creation that tries versions one by one: from
    // 4294967295 down that is over four billion attempts. A failed ASSERT inside leaves only the
    // lambda, and the checks below still run.
    qv::test::runOnThreadOrEnd(30s, "creating the context", [&] {
        const auto context = create(requested);
        ASSERT_NE(wglGetCurrentContext(), nullptr);
        glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GLubyte pixel[4] = {};
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 255, 0, 255}));
    });

    const std::vector<std::string> lines = capture.lines();
    // Also guards the indices below: with fewer than three lines the unsigned subtraction would
    // wrap round.
    ASSERT_GE(lines.size(), 3u);
    // Counted from the end, so other lines may come before the warning: of five lines, the third
    // is this one and the fourth the request. The last, which depends on the driver, is not
    // compared.
    EXPECT_EQ(lines[lines.size() - 3],
              "Warning: The created OpenGL context does not fully meet the settings that were requested");
    EXPECT_EQ(lines[lines.size() - 2], settingsLine("Requested: ", requested));
}

// After the first case each entry has one extreme number, so a failure points at the field; the
// huge minor version goes with major 3, which is itself a real one.
const FormatCase absurdCases[] = {
    {"EveryFieldAtMaximum", everyFieldAtMaximum()},
    {"HugeMajorVersion", version(0xFFFFFFFF, 1)},
    {"HugeMinorVersion", version(3, 0xFFFFFFFF)},
    {"DeepDepthBuffer", request(30000, 0, 0, false)},
};

INSTANTIATE_TEST_SUITE_P(Requests, AbsurdRequest, testing::ValuesIn(absurdCases), qv::test::CaseName());
} // namespace
