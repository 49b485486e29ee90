#include "ContextTestSupport.hpp"

#include "support/ErrCapture.hpp"
#include "support/HostWindow.hpp"
#include "window/GlContext.hpp"

#include <qova/window/TransientContextLock.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <GL/gl.h>

#include <memory>
#include <vector>

namespace
{
using qv::TransientContextLock;
using qv::priv::GlContext;
using qv::test::Resource;

using namespace std::chrono_literals;

// The shared context and further offscreen contexts live on pbuffers, with
// no window; without pbuffers (the no-pbuffer run of these tests) the shared
// context lives on a hidden 1 x 1 "STATIC" popup of the thread that built it.
#ifdef QOVA_TEST_NO_PBUFFER
constexpr int SharedContextWindows = 1;
#else
constexpr int SharedContextWindows = 0;
#endif

// The cast to int lets the count be compared with the int constants here without a signed/unsigned
// mismatch.
int hiddenWindows()
{
    return static_cast<int>(qv::test::hiddenPopups().size());
}

// Callers use this while the shared context is the only one alive, when there is at most one such
// popup and the first found is the right one.
HWND findHiddenWindow()
{
    const std::vector<HWND> windows = qv::test::hiddenPopups();
    return windows.empty() ? nullptr : windows.front();
}

// The ASSERT leaves only this function, not the calling test, which goes on with its next line.
void expectHiddenOnePixelPopup(HWND window)
{
    ASSERT_NE(window, nullptr);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    // WS_CHILD is part of the mask so that the comparison also requires it to be unset.
    EXPECT_EQ(style & (WS_POPUP | WS_DISABLED | WS_CHILD), WS_POPUP | WS_DISABLED);
    EXPECT_FALSE(IsWindowVisible(window));
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, 1);
    EXPECT_EQ(rect.bottom - rect.top, 1);
}

// The shared context's handle, borrowed on a thread without a context.
HGLRC sharedContextHandle()
{
    // A thread of its own is needed because a lock leaves a thread's current context in place, so
    // on the caller's thread the handle might be another context's. Once the lock ends the handle
    // serves for comparison only.
    HGLRC handle = nullptr;
    qv::test::runOnThreadOrEnd(30s, "borrowing the shared context", [&] {
        TransientContextLock lock;
        handle = wglGetCurrentContext();
    });
    return handle;
}

// Needs a live Resource and a calling thread without a context; otherwise the lock would show the
// surface of some other context.
void expectSharedSurface()
{
    if (SharedContextWindows == 1)
    {
        expectHiddenOnePixelPopup(findHiddenWindow());
        return;
    }
    TransientContextLock lock;
    // WindowFromDC gives null for a null device context too, so without this check the next line
    // would pass with nothing current.
    ASSERT_NE(wglGetCurrentDC(), nullptr);
    EXPECT_EQ(WindowFromDC(wglGetCurrentDC()), nullptr) << "the shared context lives on a pbuffer";
}

TEST(SharedContext, ComesWithTheFirstResourceAndGoesWithTheLast)
{
    ASSERT_EQ(hiddenWindows(), 0);
    auto first = std::make_unique<Resource>();
    EXPECT_EQ(hiddenWindows(), SharedContextWindows);
    expectSharedSurface();
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "the shared context is left inactive";
    // Taken while the context is alive, as the delete log can later be searched only by handle.
    const HGLRC shared = sharedContextHandle();
    ASSERT_NE(shared, nullptr);

    // Made before the first one goes, so that the number of resources never reaches zero in
    // between and the shared context has to stay the same.
    auto second = std::make_unique<Resource>();
    first.reset();
    EXPECT_EQ(hiddenWindows(), SharedContextWindows);
    EXPECT_FALSE(qv::test::wasContextDeleted(shared));
    second.reset();
    EXPECT_EQ(hiddenWindows(), 0);
    EXPECT_TRUE(qv::test::wasContextDeleted(shared));
}

TEST(SharedContext, ANewCycleBuildsAFreshOne)
{
    {
        // The context is declared after the resource and so destroyed before it; the closing brace
        // then ends the whole cycle.
        Resource resource;
        // Loads the WGL extensions, so the next shared context could use pbuffers.
        std::unique_ptr<GlContext> context(GlContext::create());
        context->setActive(false);
    }
    ASSERT_EQ(hiddenWindows(), 0);

    Resource again;
    EXPECT_EQ(hiddenWindows(), SharedContextWindows);
    expectSharedSurface();
    EXPECT_TRUE(GlContext::isExtensionAvailable("GL_ARB_texture_non_power_of_two"));
    // This is a prefix of the name just found. A plain substring search through the extension text
    // would accept it, and the empty name as well.
    EXPECT_FALSE(GlContext::isExtensionAvailable("GL_ARB_texture_non_power_of"));
    EXPECT_FALSE(GlContext::isExtensionAvailable(""));

    TransientContextLock lock;
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "the new shared context is usable";
}

// A texture made and read back under a transient lock on a thread of its
// own: whether the shared context serves there.
bool textureRoundTripOnAWorker()
{
    bool same = false;
    qv::test::runOnThreadOrEnd(30s, "a texture after the builder's end", [&] {
        TransientContextLock lock;
        const GLubyte texel[4] = {10, 20, 30, 40};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        GLubyte readBack[4] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack);
        glDeleteTextures(1, &texture);
        same = std::equal(texel, texel + 4, readBack);
    });
    return same;
}

// The thread that happened to make the first resource may end long before the
// resources do; the shared context must not end with it. Without pbuffers its
// hidden window goes with that thread, and it moves to a new one.
TEST(SharedContext, OutlivesTheThreadThatBuiltIt)
{
    qv::test::ErrCapture capture;
    std::unique_ptr<Resource> resource;
    std::thread builder([&] { resource = std::make_unique<Resource>(); });
    builder.join();

    EXPECT_TRUE(textureRoundTripOnAWorker()) << "the first worker after the builder's end";
    EXPECT_TRUE(textureRoundTripOnAWorker()) << "the second, after the first one's end too";
    TransientContextLock lock;
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(capture.text(), "");
}

// Windows lets only the thread that owns a window destroy it.
TEST(SharedContext, GoesWithTheLastResourceOnAnyThreadWithoutLeavingItsWindow)
{
    auto resource = std::make_unique<Resource>();
    ASSERT_EQ(hiddenWindows(), SharedContextWindows);
    const HGLRC shared = sharedContextHandle();

    // Capturing starts before the resource goes, so that an error reported while the context is
    // taken down on the other thread ends up in the text checked below.
    qv::test::ErrCapture capture;
    std::thread([&] { resource.reset(); }).join();
    // Without pbuffers the window is asked to close, which it does when its
    // thread takes its messages.
    qv::test::HostWindow::pump();
    EXPECT_EQ(hiddenWindows(), 0);
    EXPECT_TRUE(qv::test::wasContextDeleted(shared));
    EXPECT_EQ(capture.text(), "");
}

TEST(SharedContext, SharesTexturesWithEveryContext)
{
    Resource resource;
    const GLubyte texel[4] = {10, 20, 30, 40};
    GLuint texture = 0;
    {
        TransientContextLock lock;
        ASSERT_NE(wglGetCurrentContext(), nullptr);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // Sends the upload on its way before the shared context is released, since another context
        // is about to read the texture.
        glFlush();
    }

    std::unique_ptr<GlContext> context(GlContext::create());
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(hiddenWindows(), SharedContextWindows) << "the offscreen context draws into a pbuffer";
    ASSERT_TRUE(glIsTexture(texture));
    GLubyte readBack[4] = {};
    // Sharing covers the texture object, not the binding, so the new context has to bind it before
    // it can read it back.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack);
    // Compared as int because GoogleTest would print GLubyte values as characters.
    EXPECT_EQ(std::vector<int>(readBack, readBack + 4), std::vector<int>(texel, texel + 4));
}

TEST(OffscreenContext, DrawsIntoItsPbuffer)
{
    Resource resource;
    std::unique_ptr<GlContext> context(GlContext::create());
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(WindowFromDC(wglGetCurrentDC()), nullptr) << "a pbuffer's device context belongs to no window";

    // Channels of 0 and 1 come back as exactly 0 and 255 at any colour depth, so no tolerance is
    // needed. Alpha 1 also holds on a surface without alpha bits, which reads back as opaque.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 0, 255}));
}

// ---- thread exit ---------------------------------------------------------------

// A context left current by a thread that ends is let go at its exit, so that
// another thread can make it current; the slot whose callback does that lives
// from the first resource to the last, so that a DLL built on the library
// leaves no callback behind when it is unloaded.
TEST(ThreadExit, LetsGoOfTheThreadsContextAndTheSlotGoesWithTheLastResource)
{
    qv::test::callLog().clear();
    {
        Resource resource;
        ASSERT_EQ(qv::test::callLog().count("FlsAlloc"), 1);
        std::unique_ptr<GlContext> context;
        std::thread([&] { context.reset(GlContext::create()); }).join();
        ASSERT_NE(context, nullptr);
        EXPECT_TRUE(context->setActive(true)) << "the ended thread still has the context current";
        EXPECT_TRUE(context->setActive(false));
        EXPECT_EQ(qv::test::callLog().count("FlsFree"), 0);
    }
    const std::vector<qv::test::SpiedCall> made = qv::test::callLog().named("FlsAlloc");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(qv::test::callLog().count("FlsFree", made[0].args), 1) << "the slot outlived the last resource";
}

// A context destroyed while current on another thread waits for that thread;
// when the thread ends instead of calling again, its exit deletes it.
TEST(ThreadExit, DeletesAContextDestroyedWhileTheThreadHadItCurrent)
{
    Resource resource;
    qv::test::ErrCapture capture;
    std::atomic<int> step(0);
    GlContext* context = nullptr;
    HGLRC handle = nullptr;
    std::thread holder([&] {
        context = GlContext::create();
        handle = wglGetCurrentContext();
        step = 1;
        while (step != 2)
            std::this_thread::yield();
    });
    while (step != 1)
        std::this_thread::yield();
    qv::test::callLog().clear();
    GlContext::destroy(context);
    EXPECT_FALSE(qv::test::wasContextDeleted(handle)) << "deleted while current on its thread";
    step = 2;
    holder.join();
    EXPECT_TRUE(qv::test::wasContextDeleted(handle)) << "the ended thread's abandoned context was kept";
    EXPECT_EQ(capture.text(), "");
}

// ---- transient locks ----------------------------------------------------------

TEST(TransientContextLock, WithoutResourcesMakesAndEndsAWholeCycle)
{
    {
        // With no resource alive the lock has to build the shared context itself, and it makes a
        // private one for this thread besides. That is why two popups are expected without
        // pbuffers, and none with them.
        TransientContextLock lock;
        EXPECT_NE(wglGetCurrentContext(), nullptr);
        EXPECT_EQ(hiddenWindows(), 2 * SharedContextWindows) << "the private context is on a pbuffer if it can be";
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(hiddenWindows(), 0);

    Resource resource;
    EXPECT_EQ(hiddenWindows(), SharedContextWindows);
    TransientContextLock lock;
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "the next resource builds a fresh shared context";
}

TEST(TransientContextLock, LeavesTheThreadsOwnContextCurrent)
{
    Resource resource;
    std::unique_ptr<GlContext> context(GlContext::create());
    const HGLRC own = wglGetCurrentContext();
    ASSERT_NE(own, nullptr);

    // Read after creation, which makes calls of its own. An unchanged count at the end shows that
    // the lock neither switched the context away nor set it again.
    const int callsBefore = qv::test::wglMakeCurrentCalls();
    {
        TransientContextLock lock;
        EXPECT_EQ(wglGetCurrentContext(), own);
    }
    EXPECT_EQ(wglGetCurrentContext(), own);
    EXPECT_EQ(qv::test::wglMakeCurrentCalls(), callsBefore);
}

TEST(TransientContextLock, LendsTheSharedContextForItsLifetimeOnly)
{
    Resource resource;
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
    bool otherThreadCreated = false;
    // Declared outside the lock's scope because it can be joined only after the lock has ended:
    // the thread waits for the shared context, so joining it earlier would block both for good.
    std::thread other;
    {
        TransientContextLock lock;
        EXPECT_NE(wglGetCurrentContext(), nullptr);

        // Other threads wait for the shared context while it is lent.
        other = std::thread([&] {
            std::unique_ptr<GlContext> context(GlContext::create());
            otherThreadCreated = true;
        });
        // Gives the other thread time to reach the point where it has to wait. A late start cannot
        // make the expectation below fail.
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(otherThreadCreated);
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    other.join();
    EXPECT_TRUE(otherThreadCreated);
}

// Two mistakes would show here. If the inner lock gave up the shared context, the outer one would
// be left with none; if either lock failed to release its hold, the mutex would stay taken and the
// thread at the end would never get its context.
TEST(TransientContextLock, NestedLocksEachReleaseWhatTheyTook)
{
    Resource resource;
    HGLRC shared = nullptr;
    {
        TransientContextLock outer;
        shared = wglGetCurrentContext();
        ASSERT_NE(shared, nullptr);
        {
            TransientContextLock inner;
            EXPECT_EQ(wglGetCurrentContext(), shared);
        }
        EXPECT_EQ(wglGetCurrentContext(), shared) << "the outer lock still holds the shared context";
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    // The shared-context mutex is free again: another thread gets a context at once.
    const bool finished = qv::test::runOnThreadWithin(30s, [] {
        std::unique_ptr<GlContext> context(GlContext::create());
        EXPECT_NE(wglGetCurrentContext(), nullptr);
    });
    EXPECT_TRUE(finished) << "another thread could not create a context after the nested locks";
}

// While one thread borrows the shared context, another thread's lock waits for
// it; the borrower must still be able to take inner locks and make resources.
TEST(TransientContextLock, ABorrowerCanNestWhileAnotherThreadWaits)
{
    Resource resource;
    const bool finished = qv::test::runOnThreadWithin(30s, [] {
        // Lives outside the inner block so that the join comes after the outer lock has ended; the
        // waiter cannot finish before that.
        std::thread waiter;
        {
            TransientContextLock outer;
            std::promise<void> waiterStarted;
            waiter = std::thread([&] {
                waiterStarted.set_value();
                TransientContextLock lock;
                EXPECT_NE(wglGetCurrentContext(), nullptr);
            });
            // Makes sure the waiter is running before the pause begins, so the pause only has to
            // cover the short way from set_value to the mutex.
            waiterStarted.get_future().wait();
            // Let the waiter reach the shared context's mutex.
            std::this_thread::sleep_for(300ms);
            // If the waiter held some other library lock while it waits for the shared context,
            // this lock or the resource after it would need that lock, and neither thread could go
            // on.
            TransientContextLock inner;
            Resource madeWhileBorrowing;
            EXPECT_NE(wglGetCurrentContext(), nullptr);
        }
        waiter.join();
    });
    EXPECT_TRUE(finished) << "the borrowing thread and the waiting one deadlocked";
}

// A lock counts as a resource while it lives: the last resource may go on
// another thread meanwhile, without waiting for the borrower, and the borrower
// may still make resources. A lock still waiting for the shared context keeps
// it too, and gets it when the borrower is done.
TEST(TransientContextLock, KeepsTheSharedContextWhileTheLastResourceGoesElsewhere)
{
    auto last = std::make_unique<Resource>();
    qv::test::runOnThreadOrEnd(60s, "the borrower and the destroyer of the last resource", [&] {
        std::future<const GLubyte*> waiterVersion;
        std::thread waiter;
        {
            TransientContextLock borrower;
            ASSERT_NE(glGetString(GL_VERSION), nullptr);

            std::promise<const GLubyte*> version;
            waiterVersion = version.get_future();
            // The promise moves into the thread's function, which keeps it alive for the waiter
            // after this block ends. The lambda is mutable because set_value changes the promise.
            waiter = std::thread([version = std::move(version)]() mutable {
                TransientContextLock lock;
                version.set_value(glGetString(GL_VERSION));
            });
            // Let the waiter reach the shared context's mutex.
            std::this_thread::sleep_for(300ms);

            // A future from std::async waits for its task when destroyed, and this one is
            // destroyed before borrower. If the reset did wait for the borrower, the block could
            // not be left, and the 60 s bound would end the process.
            std::future<void> destroyed = std::async(std::launch::async, [&] { last.reset(); });
            EXPECT_EQ(destroyed.wait_for(10s), std::future_status::ready)
                << "destroying the last resource waited for the borrower";

            // The last earlier resource is gone by now, so only the locks keep the shared context;
            // a new resource has to join it rather than start another.
            Resource madeWhileBorrowing;
            EXPECT_NE(glGetString(GL_VERSION), nullptr);
            EXPECT_EQ(waiterVersion.wait_for(0s), std::future_status::timeout) << "the shared context is lent";
        }
        EXPECT_EQ(waiterVersion.wait_for(30s), std::future_status::ready);
        EXPECT_NE(waiterVersion.get(), nullptr) << "the waiting lock was given no context";
        waiter.join();
    });
    // The waiter's lock was the last holder and ended on another thread. In the no-pbuffer run the
    // popup belongs to this thread, which made the first resource, and closes only when its
    // messages are taken.
    qv::test::HostWindow::pump();
    EXPECT_EQ(hiddenWindows(), 0) << "the last lock took the shared context down";
}

TEST(TransientContextLock, NestedLocksWithoutResourcesEndTheirCycle)
{
    {
        TransientContextLock outer;
        // This is the outer lock's private context. The inner lock finds it current and must
        // neither replace it nor release it at its end.
        const HGLRC own = wglGetCurrentContext();
        {
            TransientContextLock inner;
            EXPECT_EQ(wglGetCurrentContext(), own);
        }
        EXPECT_EQ(wglGetCurrentContext(), own);
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(hiddenWindows(), 0);
}

// ---- activation ---------------------------------------------------------------

TEST(SetActive, SkipsThePlatformCallWhenTheRecordShowsTheState)
{
    Resource resource;
    std::unique_ptr<GlContext> context(GlContext::create());
    const auto calls = qv::test::wglMakeCurrentCalls;
    const int start = calls();

    EXPECT_TRUE(context->setActive(true));
    EXPECT_EQ(calls(), start) << "already current after creation";

    EXPECT_TRUE(context->setActive(false));
    EXPECT_EQ(calls(), start + 1);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "deactivation does not fall back to the shared context";
    EXPECT_TRUE(context->setActive(false));
    EXPECT_EQ(calls(), start + 1);

    // Only the first of these two calls reaches the platform. With the one deactivation above,
    // that makes start + 2.
    EXPECT_TRUE(context->setActive(true));
    EXPECT_TRUE(context->setActive(true));
    EXPECT_EQ(calls(), start + 2);
    EXPECT_NE(wglGetCurrentContext(), nullptr);
}

TEST(SetActive, DeactivatingAContextThatIsNotCurrentChangesNothing)
{
    Resource resource;
    std::unique_ptr<GlContext> first(GlContext::create());
    std::unique_ptr<GlContext> second(GlContext::create());
    const HGLRC secondHandle = wglGetCurrentContext();
    const int start = qv::test::wglMakeCurrentCalls();

    // Creating second made it current, so first has nothing to release. The call still reports
    // success, because the state asked for already holds.
    EXPECT_TRUE(first->setActive(false));
    EXPECT_EQ(qv::test::wglMakeCurrentCalls(), start);
    EXPECT_EQ(wglGetCurrentContext(), secondHandle);

    EXPECT_TRUE(first->setActive(true));
    EXPECT_EQ(qv::test::wglMakeCurrentCalls(), start + 1);
    EXPECT_NE(wglGetCurrentContext(), secondHandle);
}

// A host that draws with OpenGL itself, or a plugin with a copy of the
// library of its own, changes the thread's current context behind the
// library's record.
TEST(SetActive, FollowsTheThreadsCurrentContextChangedBehindTheRecord)
{
    Resource resource;
    // Plays the foreign context: below it is made current through its raw handles only, so the
    // library's record does not learn of it.
    std::unique_ptr<GlContext> host(GlContext::create());
    const HDC hostDeviceContext = wglGetCurrentDC();
    const HGLRC hostHandle = wglGetCurrentContext();
    std::unique_ptr<GlContext> context(GlContext::create());
    const HGLRC handle = wglGetCurrentContext();

    wglMakeCurrent(nullptr, nullptr);
    EXPECT_TRUE(context->setActive(true));
    EXPECT_EQ(wglGetCurrentContext(), handle) << "activated again, though the record showed it current";
    {
        // The record still names context although the thread has none. A lock that trusted the
        // record alone would take nothing and leave glGetString without a context.
        wglMakeCurrent(nullptr, nullptr);
        TransientContextLock lock;
        EXPECT_NE(glGetString(GL_VERSION), nullptr) << "a transient lock found no context";
    }

    ASSERT_TRUE(context->setActive(true));
    // Now the record names context while the host's is current. Releasing on the strength of the
    // record would take the host's context away from it.
    wglMakeCurrent(hostDeviceContext, hostHandle);
    EXPECT_TRUE(context->setActive(false));
    EXPECT_EQ(wglGetCurrentContext(), hostHandle) << "the host's context was made not current";
}

TEST(GlContextDestruction, DestroyingTheCurrentContextClearsTheThreadRecord)
{
    Resource resource;
    // A new context is current on the thread that creates it, so this deletes one that is still
    // current.
    delete GlContext::create();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    // A record still naming the dead context would make the lock believe the
    // thread had a current context and leave it with none.
    TransientContextLock lock;
    EXPECT_NE(wglGetCurrentContext(), nullptr);
}

TEST(GlContextDestruction, AContextOutlivingEveryResourceStillClearsTheRecord)
{
    auto resource = std::make_unique<Resource>();
    GlContext* context = GlContext::create();
    // The last resource goes while the context is alive and current, so its deletion below happens
    // without any resource. The record must be cleared on that path too, or the lock in the next
    // cycle would take the thread to have a context.
    resource.reset();
    delete context;
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    Resource again;
    TransientContextLock lock;
    EXPECT_NE(wglGetCurrentContext(), nullptr);
}

TEST(CurrentContextRecord, IsKeptPerThread)
{
    Resource resource;
    std::promise<GlContext*> firstCreated;
    std::promise<void> secondDone;
    // Starts at -1 so that it differs from the expected 0 unless the first thread really stores
    // its count.
    int firstThreadCallsAfterSecond = -1;
    HGLRC firstHandle = nullptr;
    HGLRC firstHandleAtEnd = nullptr;

    std::thread firstThread([&] {
        std::unique_ptr<GlContext> context(GlContext::create());
        firstHandle = wglGetCurrentContext();
        firstCreated.set_value(context.get());
        // Holds the context alive and current on this thread while the second thread works with
        // the pointer to it.
        secondDone.get_future().wait();

        const int start = qv::test::wglMakeCurrentCalls();
        EXPECT_TRUE(context->setActive(true));
        firstThreadCallsAfterSecond = qv::test::wglMakeCurrentCalls() - start;
        firstHandleAtEnd = wglGetCurrentContext();
    });

    // Blocks until the first context exists. firstHandle was stored before the promise was set, so
    // the second thread can read it without a lock.
    GlContext* first = firstCreated.get_future().get();
    std::thread secondThread([&] {
        std::unique_ptr<GlContext> context(GlContext::create());
        const HGLRC own = wglGetCurrentContext();
        const int start = qv::test::wglMakeCurrentCalls();
        // The first thread's context is not current here.
        EXPECT_TRUE(first->setActive(false));
        EXPECT_TRUE(context->setActive(true));
        // The first thread is waiting meanwhile and adds no calls of its own to the count.
        EXPECT_EQ(qv::test::wglMakeCurrentCalls() - start, 0);
        EXPECT_EQ(wglGetCurrentContext(), own);
        EXPECT_NE(own, firstHandle);
    });
    // The second thread has to end before the first is released, because it uses a context that
    // the first thread destroys on its way out.
    secondThread.join();
    secondDone.set_value();
    firstThread.join();

    EXPECT_EQ(firstThreadCallsAfterSecond, 0) << "the first thread's record still shows its own context";
    EXPECT_EQ(firstHandleAtEnd, firstHandle);
}

// ---- entry points --------------------------------------------------------------

TEST(GetFunction, GivesTheSystemLibraryExportForCoreFunctions)
{
    Resource resource;
    // wglGetProcAddress resolves names only while a context is current, and this thread has none
    // of its own.
    TransientContextLock lock;
    const HMODULE openGl = GetModuleHandleA("opengl32.dll");
    ASSERT_NE(openGl, nullptr);
    // wglGetProcAddress does not serve the functions of OpenGL 1.1, so those have to come from the
    // exports of opengl32.dll. glGenBuffers is newer and not exported there, so it has to come
    // from the driver.
    EXPECT_EQ(reinterpret_cast<void*>(GlContext::getFunction("glEnable")),
              reinterpret_cast<void*>(GetProcAddress(openGl, "glEnable")));
    EXPECT_NE(GlContext::getFunction("glGenBuffers"), nullptr);
    EXPECT_EQ(GlContext::getFunction("glNoSuchFunctionQOVA"), nullptr);
}
} // namespace
