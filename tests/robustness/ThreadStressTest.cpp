// Eight threads create, update, bind, read back and destroy textures and take
// nested transient locks while the main thread draws frames into a render
// window. A watchdog turns a deadlock into a failure. Afterwards the content
// ids seen are unique and rise on each thread, the pictures are right, and no
// resource (so no shared context) is left.

#include "graphics/StateAccess.hpp"
#include "robustness/RobustnessSupport.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/window/TransientContextLock.hpp>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int WorkerCount = 8;
constexpr int Iterations = 40;

struct WorkerResult
{
    std::vector<std::uint64_t> ids; // every content id the thread saw, in order
    std::vector<std::string> faults;
    int operations = 0;
};

std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height, const qv::Color& color)
{
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
    return pixels;
}

void fault(WorkerResult& result, int iteration, const std::string& what)
{
    if (result.faults.size() < 20)
        result.faults.push_back("iteration " + std::to_string(iteration) + ": " + what);
}

// One worker's life: textures made, filled, bound and read back under
// nested locks, then destroyed; sometimes a few alive at once.
void work(int index, bool nested, WorkerResult& result)
{
    std::vector<std::unique_ptr<qv::Texture>> alive;
    for (int i = 0; i < Iterations; ++i)
    {
        const std::uint32_t width = 3 + static_cast<std::uint32_t>((index * 7 + i) % 13);
        const std::uint32_t height = 2 + static_cast<std::uint32_t>((index * 5 + i) % 11);
        const qv::Color color(static_cast<std::uint8_t>(index * 30 + 10), static_cast<std::uint8_t>(i * 5),
                              static_cast<std::uint8_t>(255 - i), 255);

        auto texture = std::make_unique<qv::Texture>();
        result.ids.push_back(qv::priv::StateAccess::cacheId(*texture));
        if (!texture->create(width, height))
        {
            fault(result, i, "create failed");
            continue;
        }
        result.ids.push_back(qv::priv::StateAccess::cacheId(*texture));
        const std::vector<std::uint8_t> pixels = solid(width, height, color);
        texture->update(pixels.data(), width, height, 0, 0);
        result.ids.push_back(qv::priv::StateAccess::cacheId(*texture));

        if (nested)
        {
            // Nested locks on a thread with no context of its own: the outer
            // one keeps the shared context current for the inner ones (the
            // bind takes one of its own).
            qv::TransientContextLock outer;
            qv::Texture::bind(texture.get());
            {
                qv::TransientContextLock inner;
                qv::TransientContextLock innermost;
                GLint bound = 0;
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
                if (static_cast<std::uint32_t>(bound) != texture->getNativeHandle())
                    fault(result, i,
                          "the bound texture is " + std::to_string(bound) + ", not " +
                              std::to_string(texture->getNativeHandle()));
            }
            if (!wglGetCurrentContext())
                fault(result, i, "no context is current inside the outer lock after the inner ones ended");
            qv::Texture::bind(nullptr);
        }
        else
        {
            // The same under one lock at a time: the binding is checked with
            // the calls the texture makes, inside a single lock.
            qv::Texture::bind(texture.get());
            qv::Texture::bind(nullptr);
            qv::TransientContextLock lock;
            glBindTexture(GL_TEXTURE_2D, texture->getNativeHandle());
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            if (static_cast<std::uint32_t>(bound) != texture->getNativeHandle())
                fault(result, i,
                      "the bound texture is " + std::to_string(bound) + ", not " +
                          std::to_string(texture->getNativeHandle()));
            glBindTexture(GL_TEXTURE_2D, 0);
        }

        if (i % 4 == 0)
        {
            const qv::Image copy = texture->copyToImage();
            qv::test::ErrCapture quiet;
            if (copy.getSize() != qv::Vector2u(width, height) || !copy.getPixels() ||
                !std::equal(pixels.begin(), pixels.end(), copy.getPixels()))
                fault(result, i, "the texture read back holds other pixels than were uploaded");
        }
        if (wglGetCurrentContext())
            fault(result, i, "a context is left current on the thread after the locks ended");

        // Keep up to three alive for a while, so that creations and
        // destructions of several threads overlap.
        alive.push_back(std::move(texture));
        if (alive.size() > 3)
            alive.erase(alive.begin());
        result.operations += 6;
    }
    alive.clear();
}

// Runs the workers against the main thread's frames and checks the outcome.
void runStress(bool nested)
{
    qv::test::Watchdog watchdog(std::chrono::seconds(60),
                                nested ? "the stress test with nested locks" : "the stress test");
    const std::size_t windowsBefore = qv::test::threadWindowCount();
    ASSERT_FALSE(qv::priv::StateAccess::resourcesLive());

    std::vector<WorkerResult> results(WorkerCount);
    std::vector<std::uint64_t> mainIds;
    int frames = 0;
    int wrongFrames = 0;
    std::string lines;
    {
        qv::test::ErrCapture capture;
        qv::test::HostWindow host(200, 100);
        HWND pane = host.addPane(0, 0, 64, 48);
        auto window = std::make_unique<qv::RenderWindow>(pane);
        ASSERT_TRUE(qv::priv::StateAccess::resourcesLive());

        qv::Texture picture;
        mainIds.push_back(qv::priv::StateAccess::cacheId(picture));
        ASSERT_TRUE(picture.create(4, 4));
        mainIds.push_back(qv::priv::StateAccess::cacheId(picture));
        const qv::Color paint(200, 40, 90, 255);
        const std::vector<std::uint8_t> pixels = solid(4, 4, paint);
        picture.update(pixels.data(), 4, 4, 0, 0);
        mainIds.push_back(qv::priv::StateAccess::cacheId(picture));

        const qv::Vertex quad[4] = {qv::Vertex(qv::Vector2f(8, 8), qv::Color(255, 255, 255, 255), qv::Vector2f(0, 0)),
                                    qv::Vertex(qv::Vector2f(8, 40), qv::Color(255, 255, 255, 255), qv::Vector2f(0, 4)),
                                    qv::Vertex(qv::Vector2f(56, 8), qv::Color(255, 255, 255, 255), qv::Vector2f(4, 0)),
                                    qv::Vertex(qv::Vector2f(56, 40), qv::Color(255, 255, 255, 255),
                                               qv::Vector2f(4, 4))};
        qv::RenderStates states;
        states.texture = &picture;

        std::atomic<int> running(WorkerCount);
        std::vector<std::thread> workers;
        for (int i = 0; i < WorkerCount; ++i)
            workers.emplace_back([i, nested, &results, &running] {
                work(i, nested, results[i]);
                --running;
            });

        // Frames until the workers are done; every tenth one is read back.
        while (running > 0 || frames < 20)
        {
            qv::test::HostWindow::pump();
            window->clear(qv::Color(0, 0, 40, 255));
            window->draw(quad, 4, qv::TriangleStrip, states);
            if (frames % 10 == 0)
            {
                const qv::Image frame = window->capture();
                qv::test::ErrCapture quiet;
                const std::uint8_t* p = frame.getPixels();
                const std::uint8_t* inside = p ? p + 4 * (24 * 64 + 32) : nullptr;
                const std::uint8_t* outside = p ? p + 4 * (2 * 64 + 2) : nullptr;
                if (!p || inside[0] != paint.r || inside[1] != paint.g || inside[2] != paint.b || outside[0] != 0 ||
                    outside[2] != 40)
                    ++wrongFrames;
            }
            window->display();
            ++frames;
        }
        for (std::thread& worker : workers)
            worker.join();

        window.reset();
        lines = capture.text();
    }

    EXPECT_EQ(wrongFrames, 0) << "frames drawn while the workers ran showed the wrong picture";
    EXPECT_EQ(lines, "") << "the run wrote to the error stream";

    // Content ids: unique across all threads, rising on each.
    std::set<std::uint64_t> all(mainIds.begin(), mainIds.end());
    std::size_t total = mainIds.size();
    int operations = 0;
    for (int i = 0; i < WorkerCount; ++i)
    {
        const WorkerResult& result = results[i];
        for (const std::string& f : result.faults)
            ADD_FAILURE() << "thread " << i << ", " << f;
        EXPECT_EQ(result.ids.size(), std::size_t(3 * Iterations)) << "thread " << i;
        for (std::size_t k = 1; k < result.ids.size(); ++k)
            EXPECT_LT(result.ids[k - 1], result.ids[k]) << "thread " << i << ": ids not strictly increasing at " << k;
        all.insert(result.ids.begin(), result.ids.end());
        total += result.ids.size();
        operations += result.operations;
    }
    EXPECT_EQ(all.size(), total) << "some content ids were given twice";
    EXPECT_EQ(all.count(0), 0u) << "the id 0 names no texture";

    EXPECT_FALSE(qv::priv::StateAccess::resourcesLive())
        << "a resource, and so the shared context, outlived every object";
    EXPECT_EQ(qv::test::threadWindowCount(), windowsBefore) << qv::test::describeThreadWindows();
    std::printf("[threads] %s: %d workers x %d iterations: %d texture operations, %zu content ids, %d frames drawn\n",
                nested ? "nested locks" : "single locks", WorkerCount, Iterations, operations, total, frames);
}

TEST(ThreadStress, TexturesOnEightThreadsWhileTheMainThreadDraws)
{
    runStress(false);
}

// A transient lock taken inside another on a thread without a context of its
// own (here by Texture::bind and two more locks) takes the resource mutex
// while its thread holds the shared-context mutex; another thread's lock
// takes them in the other order, and the two wait for each other for ever.
TEST(ThreadStress, NestedTransientLocksOnEightThreadsDoNotDeadlock)
{
    runStress(true);
}
} // namespace
