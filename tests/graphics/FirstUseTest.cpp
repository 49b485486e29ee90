// Process-wide answers computed on first use (the extension table, the
// texture flags, the maximum size, shader availability) when several threads
// get there at once. Each case runs in a fresh process, so the first use is
// the case's own. A bounded wait turns a deadlock into a failure.
#include "GlTestSupport.hpp"
#include "SlowLookupSpy.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"
#include "window/OffscreenContext.hpp"

#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/Shader.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/window/TransientContextLock.hpp>

#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace ext = qv::priv::GlExtensions;
using qv::Shader;
using qv::Texture;

// Runs body on a thread of its own and waits for it, at most bound seconds;
// past that the threads are stuck for good, so the process ends failing.
void runBounded(const std::function<void()>& body, const char* what, int bound = 30)
{
    std::atomic<bool> done(false);
    std::thread thread([&] {
        body();
        done = true;
    });
    for (int waited = 0; !done && waited < bound * 100; ++waited)
        Sleep(10);
    if (!done)
    {
        std::fprintf(stderr, "deadlock: %s did not end within %d s\n", what, bound);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    thread.join();
}

struct FirstUse
{
    bool shaderAnswer = false;
    int storageWidth = 0;
    int wrapMode = 0;
};

// Threads with contexts of their own (so none waits for the shared context)
// make their first use at the same moment, while the first lookup of entry
// points is held up: the others must not act on a table not yet filled.
TEST(FirstUse, ThreadsRacingTheFirstUseAllSeeTheLoadedTable)
{
    constexpr int ThreadCount = 6;
    qv::test::ErrCapture capture;
    Texture keepSharedContext;

    std::vector<FirstUse> seen(ThreadCount);
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    runBounded(
        [&] {
            std::vector<std::thread> threads;
            for (int i = 0; i < ThreadCount; ++i)
                threads.emplace_back([&, i] {
                    qv::priv::OffscreenContext context;
                    ++ready;
                    while (!go)
                        std::this_thread::yield();
                    if (i % 2 == 0)
                    {
                        seen[i].shaderAnswer = Shader::isAvailable();
                        return;
                    }
                    Texture texture;
                    ASSERT_TRUE(texture.create(300, 4));
                    const qv::test::TextureStorage storage = qv::test::readTexture(texture);
                    seen[i].storageWidth = storage.width;
                    seen[i].wrapMode = storage.wrapS;
                });
            while (ready < ThreadCount)
                std::this_thread::yield();
            qv::test::slowDownNextLookup(200);
            go = true;
            for (std::thread& thread : threads)
                thread.join();
        },
        "the racing first uses");

    // What the settled table says.
    const bool shaders = ext::ARB_multitexture && ext::ARB_shading_language_100 && ext::ARB_shader_objects &&
                         ext::ARB_vertex_shader && ext::ARB_fragment_shader;
    const int width = ext::ARB_texture_non_power_of_two ? 300 : 512;
    const bool edgeClamp = ext::SGIS_texture_edge_clamp || ext::EXT_texture_edge_clamp;
    EXPECT_EQ(ext::ARB_texture_non_power_of_two != 0, !qv::test::extensionHidden("GL_ARB_texture_non_power_of_two"));
    for (int i = 0; i < ThreadCount; ++i)
    {
        SCOPED_TRACE("thread " + std::to_string(i));
        if (i % 2 == 0)
        {
            EXPECT_EQ(seen[i].shaderAnswer, shaders);
            continue;
        }
        EXPECT_EQ(seen[i].storageWidth, width);
        EXPECT_EQ(seen[i].wrapMode, edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP);
    }
    EXPECT_EQ(Shader::isAvailable(), shaders);
    EXPECT_EQ(capture.text(), "");
}

// Two threads make their first render textures at once: one with a context
// of its own, one that borrows the shared context, whose lock it holds while
// it creates. The first thread gets to its first render texture while the
// second holds that lock: were the framebuffer entry points looked up there,
// under a one-time guard, the first would hold the guard waiting for the
// lock, and the second, reaching the guard, would wait for the first.
TEST(FirstUse, TwoThreadsFirstRenderTexturesAtOnceDoNotWaitForEachOther)
{
    qv::test::ErrCapture capture;
    Texture keepSharedContext;
    bool created[2] = {false, false};
    runBounded(
        [&] {
            std::atomic<int> step(0);
            std::thread withContext([&] {
                qv::priv::OffscreenContext context;
                step = 1;
                while (step != 2)
                    std::this_thread::yield();
                qv::RenderTexture target;
                created[0] = target.create(8, 8);
            });
            std::thread borrowing([&] {
                while (step != 1)
                    std::this_thread::yield();
                qv::TransientContextLock borrow;
                step = 2;
                Sleep(200); // the other thread is now in its render texture's creation
                qv::RenderTexture target;
                created[1] = target.create(8, 8);
            });
            withContext.join();
            borrowing.join();
        },
        "two first render textures", 20);
    EXPECT_TRUE(created[0]);
    EXPECT_TRUE(created[1]);
    EXPECT_EQ(capture.text(), "");
}

struct NestedCase
{
    const char* name;
    void (*first)();  // another thread's first query
    void (*nested)(); // asked while borrowing the shared context
};

void PrintTo(const NestedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstQueryUnderABorrowedContext : public testing::TestWithParam<NestedCase>
{
};

// A thread borrowing the shared context asks while another thread's first
// query waits for that context: the borrower must not wait for the other.
TEST_P(FirstQueryUnderABorrowedContext, DoesNotDeadlock)
{
    qv::test::ErrCapture capture;
    Texture keepSharedContext;
    runBounded(
        [] {
            std::thread other;
            {
                qv::TransientContextLock borrow;
                other = std::thread(GetParam().first);
                Sleep(200); // the other thread is now waiting for the shared context
                GetParam().nested();
            }
            other.join();
        },
        GetParam().name, 20);
    EXPECT_EQ(Texture::getMaximumSize(), Texture::getMaximumSize());
    EXPECT_GE(Texture::getMaximumSize(), 64u);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, FirstQueryUnderABorrowedContext,
    testing::Values(NestedCase{"maximumSize", [] { Texture::getMaximumSize(); }, [] { Texture::getMaximumSize(); }},
                    NestedCase{"shaderAvailability", [] { Shader::isAvailable(); }, [] { Shader::isAvailable(); }},
                    NestedCase{"shaderBind", [] { Shader::isAvailable(); }, [] { Shader::bind(nullptr); }}),
    qv::test::CaseName());
} // namespace
