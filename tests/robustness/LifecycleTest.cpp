// Long create/destroy runs: render windows on one pane and thousands of
// textures. The thread's windows (hidden context surfaces included), the
// live OpenGL texture names and the working set come back to where they
// started, and the pane keeps its own window procedure.

#include "graphics/StateAccess.hpp"
#include "robustness/RobustnessSupport.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/Vertex.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr std::size_t MiB = 1024 * 1024;

// One frame as the demo draws it: clear, a textured quad, display.
void drawFrame(qv::RenderWindow& window, const qv::Texture* texture)
{
    const qv::Vertex quad[4] = {qv::Vertex(qv::Vector2f(4, 4), qv::Color(255, 255, 255), qv::Vector2f(0, 0)),
                                qv::Vertex(qv::Vector2f(4, 20), qv::Color(255, 255, 255), qv::Vector2f(0, 8)),
                                qv::Vertex(qv::Vector2f(20, 4), qv::Color(255, 255, 255), qv::Vector2f(8, 0)),
                                qv::Vertex(qv::Vector2f(20, 20), qv::Color(255, 255, 255), qv::Vector2f(8, 8))};
    qv::RenderStates states;
    states.texture = texture;
    window.clear(qv::Color(0, 0, 0));
    window.draw(quad, 4, qv::TriangleStrip, states);
    window.display();
}

void printFigures(const char* what, const qv::test::MemoryFigures& before, const qv::test::MemoryFigures& after,
                  std::size_t windowsBefore, std::size_t windowsAfter)
{
    std::printf("[lifecycle] %s: working set %.1f -> %.1f MiB, private bytes %.1f -> %.1f MiB, thread windows %zu -> "
                "%zu\n",
                what, before.workingSet / double(MiB), after.workingSet / double(MiB),
                before.privateBytes / double(MiB), after.privateBytes / double(MiB), windowsBefore, windowsAfter);
    std::fflush(stdout);
}

struct RenderWindowCycles : ::testing::TestWithParam<bool>
{
};

// With keepShared false every cycle is a whole shared-context lifetime too:
// the render window is the only resource.
TEST_P(RenderWindowCycles, FiveHundredOnOnePaneLeaveNoWindowNoProcedureAndNoMemoryBehind)
{
    const bool keepShared = GetParam();
    // A cycle takes about 0.1 s alone, and several times that on a busy machine.
    qv::test::Watchdog watchdog(std::chrono::seconds(30), "a render window cycle");
    qv::test::HostWindow host(200, 100);
    HWND pane = host.addPane(0, 0, 64, 48);
    ASSERT_NE(pane, nullptr);
    const LONG_PTR original = GetWindowLongPtrA(pane, GWLP_WNDPROC);

    std::unique_ptr<qv::Texture> keeper;
    if (keepShared)
    {
        keeper = std::make_unique<qv::Texture>();
        ASSERT_TRUE(keeper->create(8, 8));
    }

    qv::test::ErrCapture capture;
    auto cycle = [&] {
        qv::RenderWindow window(pane);
        drawFrame(window, keeper.get());
        qv::test::HostWindow::pump();
        watchdog.progress();
    };
    // Warm-up: first-use allocations of the driver and the library.
    for (int i = 0; i < 20; ++i)
        cycle();
    const std::size_t windowsBefore = qv::test::threadWindowCount();
    const std::string windowsBeforeText = qv::test::describeThreadWindows();
    const qv::test::MemoryFigures before = qv::test::memoryFigures();

    for (int i = 0; i < 500; ++i)
    {
        cycle();
        if (GetWindowLongPtrA(pane, GWLP_WNDPROC) != original)
        {
            ADD_FAILURE() << "after cycle " << i << " the pane has another procedure";
            break;
        }
        if (i % 50 == 0 && qv::test::threadWindowCount() != windowsBefore)
        {
            ADD_FAILURE() << "after cycle " << i << " the thread has " << qv::test::describeThreadWindows()
                          << "; before: " << windowsBeforeText;
            break;
        }
    }
    const qv::test::MemoryFigures after = qv::test::memoryFigures();
    const std::size_t windowsAfter = qv::test::threadWindowCount();
    printFigures(keepShared ? "500 render windows, shared context kept" : "500 render windows and shared contexts",
                 before, after, windowsBefore, windowsAfter);

    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(windowsAfter, windowsBefore) << qv::test::describeThreadWindows() << "; before: " << windowsBeforeText;
    EXPECT_EQ(GetWindowLongPtrA(pane, GWLP_WNDPROC), original);
    EXPECT_TRUE(IsWindow(pane));
    // Leaking even 16 KiB a cycle would show as 8 MiB. (Wine reports no
    // private bytes, so the working set is the figure.)
    EXPECT_LT(after.workingSet, before.workingSet + 8 * MiB);
    keeper.reset();
    EXPECT_FALSE(qv::priv::StateAccess::resourcesLive());
}

INSTANTIATE_TEST_SUITE_P(SharedContext, RenderWindowCycles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Kept") : std::string("RebuiltEachCycle");
                         });

// 2,000 textures, one after another and then all at once: every OpenGL name
// is given back, as seen from a render window's context that shares them,
// and a second round of the same needs no more memory than the first.
TEST(TextureLifecycle, TwoThousandTexturesGiveBackEveryNameAndTheirMemory)
{
    qv::test::Watchdog watchdog(std::chrono::seconds(110), "2,000 textures");
    qv::test::HostWindow host(200, 100);
    HWND pane = host.addPane(0, 0, 64, 48);
    qv::RenderWindow window(pane);
    qv::test::ErrCapture capture;

    const unsigned int nameLimit = 8192;
    ASSERT_TRUE(window.setActive(true));
    const std::vector<unsigned int> namesBefore = qv::test::liveTextureNames(nameLimit);
    const std::size_t windowsBefore = qv::test::threadWindowCount();
    const qv::test::MemoryFigures start = qv::test::memoryFigures();

    const std::vector<std::uint8_t> pixels(64 * 64 * 4, 0x7F);
    auto oneTexture = [&](qv::Texture& texture, int i) {
        const std::uint32_t size = 16 + static_cast<std::uint32_t>(i % 49);
        EXPECT_TRUE(texture.create(size, size));
        texture.update(pixels.data(), size, size, 0, 0);
    };
    // 1,000 one after another, every tenth drawn, then 1,000 alive at once.
    auto round = [&](const char* what) {
        for (int i = 0; i < 1000; ++i)
        {
            qv::Texture texture;
            oneTexture(texture, i);
            if (i % 10 == 0)
                drawFrame(window, &texture);
        }
        ASSERT_TRUE(window.setActive(true));
        EXPECT_EQ(qv::test::liveTextureNames(nameLimit), namesBefore)
            << what << ": after 1,000 textures one after another";
        {
            std::vector<std::unique_ptr<qv::Texture>> textures;
            for (int i = 0; i < 1000; ++i)
            {
                textures.push_back(std::make_unique<qv::Texture>());
                oneTexture(*textures.back(), i);
            }
            ASSERT_TRUE(window.setActive(true));
            EXPECT_GE(qv::test::liveTextureNames(nameLimit).size(), namesBefore.size() + 1000);
            drawFrame(window, textures.back().get());
        }
        ASSERT_TRUE(window.setActive(true));
        EXPECT_EQ(qv::test::liveTextureNames(nameLimit), namesBefore) << what << ": after 1,000 textures at once";
    };

    // The first round brings the driver's heap to its high-water mark.
    round("warm-up round");
    const qv::test::MemoryFigures before = qv::test::memoryFigures();
    round("measured round");
    const qv::test::MemoryFigures after = qv::test::memoryFigures();
    printFigures("2,000 textures (warm-up round)", start, before, windowsBefore, qv::test::threadWindowCount());
    printFigures("2,000 textures (measured round)", before, after, windowsBefore, qv::test::threadWindowCount());

    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(qv::test::threadWindowCount(), windowsBefore) << qv::test::describeThreadWindows();
    EXPECT_LT(after.workingSet, before.workingSet + 4 * MiB);
}
} // namespace
