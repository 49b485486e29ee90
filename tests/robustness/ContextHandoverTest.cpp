// Render targets that change threads: a render texture drawn on one thread
// and then on another, a render window destroyed on another thread than the
// one that drew with it last, and a worker that makes and drops render
// textures while the main thread draws; two threads drawing one render
// texture at once, and window contexts held by threads that end. Each runs
// under a watchdog; nothing may be written to the error stream but the line a
// case expects, and no thread may keep a context of the library's current
// once the object is gone.

#include "robustness/RobustnessSupport.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/Vertex.hpp>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using qv::Color;

const Color red(255, 0, 0, 255);
const Color green(0, 255, 0, 255);
const Color blue(0, 0, 255, 255);

// Whether every pixel of the texture is color.
::testing::AssertionResult holds(const qv::Texture& texture, const Color& color)
{
    const qv::Image image = texture.copyToImage();
    const std::uint8_t* p = image.getPixels();
    if (!p || image.getSize().x == 0)
        return ::testing::AssertionFailure() << "no pixels";
    for (std::size_t i = 0; i < std::size_t(image.getSize().x) * image.getSize().y; ++i, p += 4)
        if (p[0] != color.r || p[1] != color.g || p[2] != color.b || p[3] != color.a)
            return ::testing::AssertionFailure() << "pixel " << i << " is (" << int(p[0]) << ", " << int(p[1]) << ", "
                                                 << int(p[2]) << ", " << int(p[3]) << ")";
    return ::testing::AssertionSuccess();
}

// Whether every pixel of a captured frame is color; false for an empty frame.
bool holdsColor(const qv::Image& image, const Color& color)
{
    const std::uint8_t* p = image.getPixels();
    if (!p || image.getSize().x == 0)
        return false;
    for (std::size_t i = 0; i < std::size_t(image.getSize().x) * image.getSize().y; ++i, p += 4)
        if (p[0] != color.r || p[1] != color.g || p[2] != color.b)
            return false;
    return true;
}

// A quad over (left, top, size, size) of color.
std::vector<qv::Vertex> square(float left, float top, float size, const Color& color)
{
    return {qv::Vertex(qv::Vector2f(left, top), color, qv::Vector2f()),
            qv::Vertex(qv::Vector2f(left, top + size), color, qv::Vector2f()),
            qv::Vertex(qv::Vector2f(left + size, top), color, qv::Vector2f()),
            qv::Vertex(qv::Vector2f(left + size, top + size), color, qv::Vector2f())};
}

// Runs body on a thread of its own and joins it, under the watchdog.
template <typename Body>
void onWorker(Body&& body)
{
    std::thread worker(std::forward<Body>(body));
    worker.join();
}

class ContextHandover : public ::testing::Test
{
protected:
    qv::test::Watchdog m_watchdog{60s, "a context handover test"};
    qv::test::ErrCapture m_capture;
    qv::test::HostWindow m_host{200, 100};
    std::unique_ptr<qv::RenderWindow> m_window{std::make_unique<qv::RenderWindow>(m_host.addPane(0, 0, 32, 32))};
};

// Each thread draws into the texture in turn, with no call to let go of it in
// between, and each sees what it drew; the texture drawn into the window shows
// the last colour.
TEST_F(ContextHandover, ARenderTextureDrawsOnEveryThreadThatUsesItInTurn)
{
    auto target = std::make_unique<qv::RenderTexture>();
    bool workerLeftAContext = false;
    onWorker([&] {
        ASSERT_TRUE(target->create(16, 16));
        target->clear(red);
        target->display();
        workerLeftAContext = wglGetCurrentContext() != nullptr;
    });
    EXPECT_FALSE(workerLeftAContext) << "the worker kept a context current after drawing";
    EXPECT_TRUE(holds(target->getTexture(), red));

    target->clear(green);
    target->display();
    EXPECT_TRUE(holds(target->getTexture(), green)) << "the main thread's clear did not reach the texture";

    onWorker([&] {
        const std::vector<qv::Vertex> quad = square(0.f, 0.f, 16.f, blue);
        target->draw(quad.data(), quad.size(), qv::TriangleStrip);
        target->display();
        workerLeftAContext = wglGetCurrentContext() != nullptr;
    });
    EXPECT_FALSE(workerLeftAContext);
    EXPECT_TRUE(holds(target->getTexture(), blue)) << "the worker's draw did not reach the texture";

    m_window->clear(Color(0, 0, 0, 255));
    m_window->draw(qv::Sprite(target->getTexture()));
    const qv::Image picture = m_window->capture();
    const std::uint8_t* p = picture.getPixels();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<int>(p + 4 * (8 * 32 + 8), p + 4 * (8 * 32 + 8) + 4), (std::vector<int>{0, 0, 255, 255}));

    // Destroyed on the worker, after the main thread drew with it last.
    onWorker([&] { target.reset(); });
    m_window.reset();
    EXPECT_EQ(m_capture.text(), "");
}

// The worker draws last with the window; the main thread destroys it. The
// worker's next use of the library finds no context of the window's left.
TEST_F(ContextHandover, ARenderWindowDestroyedOnAnotherThreadLeavesNoContextBehind)
{
    ASSERT_TRUE(m_window->setActive(false));
    qv::Texture texture;
    ASSERT_TRUE(texture.create(2, 2));

    std::atomic<int> step(0);
    bool drew = false;
    bool contextAfter = true;
    bool textureReadBack = false;
    std::thread worker([&] {
        m_window->clear(red);
        drew = m_window->capture().getSize() == qv::Vector2u(32, 32);
        step = 1;
        while (step != 2)
            std::this_thread::sleep_for(1ms);
        // A texture operation borrows a context: the destroyed window's must
        // not serve, and none may stay current afterwards.
        const std::uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        texture.update(pixels, 2, 2, 0, 0);
        const qv::Image image = texture.copyToImage();
        textureReadBack = image.getPixels() && image.getPixels()[15] == 16;
        contextAfter = wglGetCurrentContext() != nullptr;
    });
    while (step != 1)
        std::this_thread::sleep_for(1ms);
    m_window.reset();
    step = 2;
    worker.join();

    EXPECT_TRUE(drew);
    EXPECT_TRUE(textureReadBack);
    EXPECT_FALSE(contextAfter) << "the worker was left with a context current";
    EXPECT_EQ(m_capture.text(), "");
}

// The GUI thread (its window current) and a worker (no context: it borrows
// the shared one) draw one render texture at the same time for 3 s. What they
// draw is undefined, but afterwards a fresh worker's textures and render
// textures must work: each thread gave back only what it borrowed.
TEST_F(ContextHandover, TwoThreadsDrawingOneRenderTextureAtOnceLeaveTheSharedContextUsable)
{
    auto target = std::make_unique<qv::RenderTexture>();
    ASSERT_TRUE(target->create(16, 16));
    const auto drawFor3s = [&target](const Color& color) {
        const std::vector<qv::Vertex> quad = square(0.f, 0.f, 16.f, color);
        const auto end = std::chrono::steady_clock::now() + 3s;
        int frames = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            target->clear(blue);
            target->draw(quad.data(), quad.size(), qv::TriangleStrip);
            target->display();
            ++frames;
        }
        return frames;
    };
    int workerFrames = 0;
    bool workerLeftAContext = true;
    std::thread worker([&] {
        workerFrames = drawFor3s(red);
        workerLeftAContext = wglGetCurrentContext() != nullptr;
    });
    const int guiFrames = drawFor3s(green);
    worker.join();
    EXPECT_GT(workerFrames, 0);
    EXPECT_GT(guiFrames, 0);
    EXPECT_FALSE(workerLeftAContext) << "the worker kept the shared context current";
    target.reset();

    bool texturesRight = false;
    bool renderTextureRight = false;
    onWorker([&] {
        const std::uint8_t pixels[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255};
        qv::Texture texture;
        if (texture.create(2, 2))
        {
            texture.update(pixels, 2, 2, 0, 0);
            const qv::Image image = texture.copyToImage();
            texturesRight = image.getPixels() && std::equal(pixels, pixels + 16, image.getPixels());
        }
        qv::RenderTexture fresh;
        if (fresh.create(8, 8))
        {
            fresh.clear(green);
            fresh.display();
            renderTextureRight = holds(fresh.getTexture(), green);
        }
    });
    EXPECT_TRUE(texturesRight) << "a fresh worker's texture lost its pixels";
    EXPECT_TRUE(renderTextureRight) << "a fresh worker's render texture did not draw";
    m_window.reset();
    EXPECT_EQ(m_capture.text(), "");
}

// A thread keeps the window's context it drew with last until it lets it go
// or ends: the other thread is told how to hand it over, and gets it back
// once the worker let go or ended, without a word.
TEST_F(ContextHandover, AWindowContextGoesBackWhenItsHolderLetsGoOrEnds)
{
    bool refusedWhileHeld = true;
    bool drewAfterHandOver = false;
    onWorker([&] {
        m_window->clear(red);
        refusedWhileHeld = m_window->capture().getSize() == qv::Vector2u(0, 0);
    });
    EXPECT_TRUE(refusedWhileHeld);
    EXPECT_EQ(m_capture.text(), "Failed to activate the window's context: it is current on another thread; call "
                                "setActive(false) there first\n");
    m_capture.clear();

    ASSERT_TRUE(m_window->setActive(false));
    onWorker([&] {
        m_window->clear(red);
        drewAfterHandOver = holdsColor(m_window->capture(), red);
        // Ends with the window's context current, without a setActive(false).
    });
    EXPECT_TRUE(drewAfterHandOver);

    m_window->clear(green);
    EXPECT_TRUE(holdsColor(m_window->capture(), green)) << "the window did not draw on its own thread again";
    EXPECT_EQ(m_capture.text(), "");
}

// Each of 60 workers draws a frame into the window and ends with its
// context current; the main thread then draws the next frame. Whatever an
// ended thread had current is let go, so memory stays where it was.
TEST_F(ContextHandover, SixtyThreadsThatDrawAndEndLeaveMemoryFlat)
{
    constexpr int Warmup = 5;
    constexpr int Threads = 60;
    constexpr std::size_t MiB = 1024 * 1024;
    constexpr std::size_t BoundPerThread = MiB / 2;
    qv::test::MemoryFigures before;
    int wrong = 0;
    for (int i = 0; i < Warmup + Threads; ++i)
    {
        if (i == Warmup)
            before = qv::test::memoryFigures();
        ASSERT_TRUE(m_window->setActive(false));
        bool drew = false;
        onWorker([&] {
            m_window->clear(red);
            const std::vector<qv::Vertex> quad = square(0.f, 0.f, 32.f, blue);
            m_window->draw(quad.data(), quad.size(), qv::TriangleStrip);
            drew = holdsColor(m_window->capture(), blue);
            m_window->display();
        });
        m_window->clear(green);
        if (!drew || !holdsColor(m_window->capture(), green))
            ++wrong;
        m_window->display();
    }
    const qv::test::MemoryFigures after = qv::test::memoryFigures();
    std::printf("[threads] %d threads that drew and ended: working set %.1f -> %.1f MiB, private bytes %.1f -> "
                "%.1f MiB\n",
                Threads, before.workingSet / double(MiB), after.workingSet / double(MiB),
                before.privateBytes / double(MiB), after.privateBytes / double(MiB));
    EXPECT_EQ(wrong, 0);
    // Wine may report no private bytes; the working set grows with them.
    EXPECT_LT(after.privateBytes, before.privateBytes + Threads * BoundPerThread);
    EXPECT_LT(after.workingSet, before.workingSet + Threads * BoundPerThread);
    EXPECT_EQ(m_capture.text(), "");
}

// A worker makes, draws, reads back and drops render textures while the main
// thread draws frames into its window.
TEST_F(ContextHandover, AWorkerMakesAndDropsRenderTexturesWhileTheMainThreadDraws)
{
    constexpr int Cycles = 1000;
    std::atomic<bool> done(false);
    int wrong = 0;
    int failed = 0;
    std::thread worker([&] {
        for (int i = 0; i < Cycles; ++i)
        {
            qv::RenderTexture target;
            if (!target.create(8 + i % 5, 8))
            {
                ++failed;
                continue;
            }
            const Color color(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i % 256), 40, 255);
            target.clear(blue);
            const std::vector<qv::Vertex> quad = square(0.f, 0.f, 16.f, color);
            target.draw(quad.data(), quad.size(), qv::TriangleStrip);
            target.display();
            if (i % 50 == 0 && !holds(target.getTexture(), color))
                ++wrong;
        }
        done = true;
    });

    const std::vector<qv::Vertex> quad = square(4.f, 4.f, 8.f, green);
    int frames = 0;
    while (!done || frames < 10)
    {
        qv::test::HostWindow::pump();
        m_window->clear(red);
        m_window->draw(quad.data(), quad.size(), qv::TriangleStrip);
        m_window->display();
        ++frames;
    }
    worker.join();

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(m_capture.text(), "");
    std::printf("[threads] %d render textures made and dropped on a worker over %d frames\n", Cycles, frames);
}
} // namespace
