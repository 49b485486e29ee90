// Render windows that have nothing to draw into: a pane that the application
// destroyed, and handles that cannot be adopted. Each failure is one line,
// however many frames the program goes on drawing, and no frame reaches
// OpenGL.
#include "RenderTestSupport.hpp"

#include "support/ErrCapture.hpp"

#include <windows.h>

#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace qv;
using namespace qv::test;

using Lines = std::vector<std::string>;

const Color red(255, 0, 0, 255);

// What a program's loop does each frame, and what it asks of the window.
void drawFrames(RenderWindow& window, int frames)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        window.clear(red);
        const std::array<Vertex, 4> vertices = quad(FloatRect(0.f, 0.f, 10.f, 10.f), red);
        window.draw(vertices.data(), vertices.size(), TriangleStrip);
        EXPECT_EQ(window.capture().getSize(), Vector2u(0, 0)) << "frame " << frame;
        window.display();
        EXPECT_FALSE(window.setActive(true)) << "frame " << frame;
    }
}

bool reachedOpenGl(const char* name)
{
    return !glSpy().named(name).empty();
}

using DestroyedPane = RenderWindowTest;

TEST_F(DestroyedPane, ActivationFailsWithOneLineAndNothingIsDrawn)
{
    ASSERT_TRUE(m_window->isOpen());
    ASSERT_EQ(m_window->capture().getSize(), Vector2u(Width, Height));

    DestroyWindow(static_cast<HWND>(m_pane));
    glSpy().reset();
    ErrCapture capture;
    EXPECT_FALSE(m_window->isOpen());
    drawFrames(*m_window, 100);

    EXPECT_EQ(capture.lines(), Lines{"Failed to activate the window's context"});
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "the context was released, not left current on a dead window";
    for (const char* name : {"glClear", "glDrawArrays", "glReadPixels"})
        EXPECT_FALSE(reachedOpenGl(name)) << name;
}

// A new pane for the same render window: it draws again, and a failure after
// that is written again, once.
TEST_F(DestroyedPane, AFailureAfterASuccessIsWrittenAgain)
{
    DestroyWindow(static_cast<HWND>(m_pane));
    ErrCapture capture;
    drawFrames(*m_window, 3);

    const WindowHandle pane = m_host.addPane(0, 0, Width, Height);
    m_window->create(pane);
    EXPECT_TRUE(m_window->isOpen());
    EXPECT_TRUE(m_window->setActive(true));
    EXPECT_EQ(m_window->capture().getSize(), Vector2u(Width, Height));

    DestroyWindow(static_cast<HWND>(pane));
    drawFrames(*m_window, 3);
    EXPECT_EQ(capture.lines(),
              (Lines{"Failed to activate the window's context", "Failed to activate the window's context"}));
}

// A window that belongs to a thread of its own, alive until the object goes.
class ForeignThreadWindow
{
public:
    ForeignThreadWindow()
    {
        m_thread = std::thread([this] {
            const HWND window = CreateWindowExW(0, L"STATIC", L"foreign", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                                GetModuleHandleW(nullptr), nullptr);
            m_created.set_value(window);
            m_done.get_future().wait();
            DestroyWindow(window);
        });
        m_window = m_created.get_future().get();
    }

    ~ForeignThreadWindow()
    {
        m_done.set_value();
        m_thread.join();
    }

    HWND handle() const { return m_window; }

private:
    std::promise<HWND> m_created;
    std::promise<void> m_done;
    std::thread m_thread;
    HWND m_window = nullptr;
};

// The fixture's window keeps the shared context alive, so that the cases
// below make no context at all.
using UnusableHandle = RenderWindowTest;

TEST_F(UnusableHandle, IsRefusedInOneLineWithoutAContext)
{
    const HWND gone = static_cast<HWND>(m_host.addPane(0, 0, 10, 10));
    DestroyWindow(gone);
    const ForeignThreadWindow foreign;
    const LONG_PTR foreignProcedure = GetWindowLongPtrW(foreign.handle(), GWLP_WNDPROC);

    struct Case
    {
        const char* name;
        HWND handle;
        const char* line;
    };
    const Case cases[] = {
        {"null", nullptr, "Failed to adopt the window: the handle is null"},
        {"a destroyed window", gone, "Failed to adopt the window: the handle is not a window"},
        {"a number that names no window", reinterpret_cast<HWND>(std::uintptr_t{0x5A5A}),
         "Failed to adopt the window: the handle is not a window"},
        {"a window of another thread", foreign.handle(), "Failed to adopt the window: it belongs to another thread"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        glSpy().reset();
        ErrCapture capture;
        {
            RenderWindow view(c.handle);
            EXPECT_FALSE(view.isOpen());
            EXPECT_EQ(view.getSize(), Vector2u(0, 0));
            drawFrames(view, 100);
        }
        EXPECT_EQ(capture.lines(), Lines{c.line});
        EXPECT_TRUE(glSpy().named("wglMakeCurrent").empty()) << "no context was made";
    }
    EXPECT_EQ(GetWindowLongPtrW(foreign.handle(), GWLP_WNDPROC), foreignProcedure);
}
} // namespace
