// The demo's frame (clear, draw and display on both panes) with the library,
// against a raw program drawing the same frame, in one process: blocks of
// frames run alternately, frames per second counted per block.
//   bench-frame.exe compare <image1> <image2> [block seconds] [blocks]
// The raw program alone is bench-raw-demo.exe.
#include "../common/bench.hpp"
#include "gl_spy.hpp"
#include "raw_wgl.hpp"

#include "stb_image_private.hpp"

#include "raw_demo.hpp"

#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/window/Event.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace
{
using namespace qvb;

// Closing the host only posts WM_QUIT. Passing WM_CLOSE on to DefWindowProcA would destroy the
// window and both panes in the middle of a run, so the windows stay until destroy() takes them
// down.
LRESULT CALLBACK demoHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The demo, built the way demo/main.cpp builds it.
struct LibraryDemo
{
    HWND host = nullptr;
    std::unique_ptr<qv::RenderWindow> window1;
    std::unique_ptr<qv::RenderWindow> window2;
    // Members are destroyed in reverse order, so the sprites below go before the textures they
    // were made from.
    qv::Texture texture1, texture2;
    std::unique_ptr<qv::Sprite> sprite1;
    std::unique_ptr<qv::Sprite> sprite2;

    // Builds the host window, the two panes, a render window on each, then textures and sprites.
    // If either image fails to load it returns false with both sprites still null, so frame() may
    // only be called after a true result.
    bool create(const char* image1, const char* image2, int x, int y)
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = demoHostProc;
        wc.hInstance = instance;
        // Win32 accepts a system colour index plus one in place of a brush handle. COLOR_SCROLLBAR
        // is 0, so without the added one the value would be a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
        wc.lpszClassName = "QOVA App";
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "QOVA App", "QOVA Win32", WS_SYSMENU | WS_VISIBLE, x, y, 660, 520, nullptr, nullptr,
                               instance, nullptr);
        CreateWindowA("BUTTON", "Quit", WS_CHILD | WS_VISIBLE, 560, 440, 80, 40, host, nullptr, instance, nullptr);
        // The panes span x 20 to 320 and 340 to 640, which leaves a 20 pixel gap between them.
        HWND pane1 = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20, 20, 300, 400, host,
                                   nullptr, instance, nullptr);
        HWND pane2 = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 340, 20, 300, 400, host,
                                   nullptr, instance, nullptr);
        qv::ContextSettings settings;
        settings.majorVersion = 1;
        settings.minorVersion = 1;
        // The render windows are put on existing child windows, so the panes belong to the host
        // and go away with it.
        window1 = std::make_unique<qv::RenderWindow>(pane1, settings);
        window2 = std::make_unique<qv::RenderWindow>(pane2, settings);
        if (!texture1.loadFromFile(image1) || !texture2.loadFromFile(image2))
            return false;
        sprite1 = std::make_unique<qv::Sprite>(texture1);
        sprite2 = std::make_unique<qv::Sprite>(texture2);
        const qv::Vector2u size = texture1.getSize();
        // The origin moves to the middle of the image and the position to the same point, so the
        // sprite turns about its centre while its unrotated top left corner stays at (0, 0). For a
        // 300 by 400 image both are (150, 200).
        sprite1->setOrigin(static_cast<float>(size.x) * 0.5f, static_cast<float>(size.y) * 0.5f);
        sprite1->setPosition(sprite1->getOrigin());
        return true;
    }

    static void discardEvents(qv::RenderWindow& window)
    {
        qv::Event event;
        while (window.pollEvent(event))
        {
        }
    }

    // Works through the panes in turn at each stage: clear both, draw both, display both. The
    // value t alone sets the picture: at t = 0.5 the first sprite is rotated by 50 and the second
    // sits at x = cos(0.5) * 100, about 87.8.
    void frame(float t)
    {
        discardEvents(*window1);
        discardEvents(*window2);
        const qv::Color black(0, 0, 0, 255);
        window1->clear(black);
        window2->clear(black);
        sprite1->setRotation(t * 100.f);
        window1->draw(*sprite1, qv::RenderStates::Default);
        sprite2->setPosition(std::cos(t) * 100.f, 0.f);
        window2->draw(*sprite2, qv::RenderStates::Default);
        window1->display();
        window2->display();
    }

    // A thread has one current OpenGL context at a time, and both programs run on this one.
    // runCompare calls this after the library's frames, before the raw program takes its turn. It
    // needs the windows made by create().
    void release()
    {
        window1->setActive(false);
        window2->setActive(false);
    }

    // Sprites go first. DestroyWindow on the host also destroys its child panes, so the render
    // windows are released after their native windows are gone.
    void destroy()
    {
        sprite2.reset();
        sprite1.reset();
        DestroyWindow(host);
        window2.reset();
        window1.reset();
    }
};

// Sets up both programs, counts their calls per frame, then times them in alternating blocks.
// Returns 1 if a set-up step or renderer check fails and 0 otherwise, whatever the measured ratios
// are.
int runCompare(const char* image1, const char* image2, double blockSeconds, int blocks)
{
    const char* section = "5 demo frame";
    const char* lp = std::getenv("LP_NUM_THREADS");
    info("LP_NUM_THREADS (frame)", lp ? lp : "(unset)");

    RawDemo raw;
    if (!raw.create(image1, image2, 900, 200))
        return 1;
    if (!checkRenderer("demo frame, raw"))
        return 1;
    raw.release();
    LibraryDemo lib;
    // At x 200 and 660 wide this window ends at 860, left of the 900 given to the raw program.
    if (!lib.create(image1, image2, 200, 200))
        return 1;
    // The renderer check below must run with one of the library's contexts current, since
    // raw.release() came before the library was created.
    lib.window1->setActive(true);
    if (!checkRenderer("demo frame, library"))
        return 1;
    lib.release();

    // Shared by all the timing loops. Once it is set no new pair of blocks starts, and the results
    // cover the blocks collected so far.
    bool quit = false;
    const double clockStart = now();
    auto rawFrame = [&](float t) { raw.frame(t); };
    auto libFrame = [&](float t) { lib.frame(t); };

    // Calls per frame, counted over ten frames after a first one.
    lib.frame(0.5f);
    lib.release();
    raw.frame(0.5f);
    raw.release();
    std::string libCalls;
    // Stays 0 if wglMakeCurrent does not appear in the counts at all.
    double libSwitches = 0;
    {
        spy::resetCounts();
        spy::setMode(spy::Mode::Count);
        for (int i = 0; i < 10; ++i)
            lib.frame(0.5f);
        // Counting ends before lib.release(), so giving up the contexts is not charged to the
        // frames, and the timed blocks later run in Real mode.
        spy::setMode(spy::Mode::Real);
        libCalls = spy::describeCounts(10);
        // Averages over the ten counted frames: 20 calls give 2.0 switches per frame.
        for (const auto& call : spy::counts())
            if (call.first == "wglMakeCurrent")
                libSwitches = static_cast<double>(call.second) / 10;
    }
    lib.release();
    // The final 10 has to match the loop length, as it does for the library's count above, or the
    // two notes would not both be per frame.
    const std::string rawCalls = spy::count(
                                     [&] {
                                         for (int i = 0; i < 10; ++i)
                                             raw.frame(0.5f);
                                     },
                                     10)
                                     .calls;
    raw.release();
    note(section, "library calls per frame: " + libCalls);
    // The frame moves between panes at each of its six clear, draw and display steps. Switching
    // context at every step would give 6, while the goal is exactly 2.
    ratio(section, "library context switches (wglMakeCurrent) per frame", {libSwitches}, Goal::Exactly, 2.0);
    note(section, "raw calls per frame: " + rawCalls);

    // Warm-up, then alternate blocks.
    runDemoLoop(rawFrame, 0.5, clockStart, quit);
    raw.release();
    runDemoLoop(libFrame, 0.5, clockStart, quit);
    lib.release();
    std::vector<double> libFps, rawFps;
    for (int b = 0; b < blocks && !quit; ++b)
    {
        // Swapping the order evens out slow drift such as warming up: six blocks run as LR RL LR
        // RL LR RL, so each side goes first three times. The quit flag is tested only between
        // pairs, so both lists keep the same length.
        if (b % 2 == 0)
        {
            libFps.push_back(runDemoLoop(libFrame, blockSeconds, clockStart, quit));
            lib.release();
            rawFps.push_back(runDemoLoop(rawFrame, blockSeconds, clockStart, quit));
            raw.release();
        }
        else
        {
            rawFps.push_back(runDemoLoop(rawFrame, blockSeconds, clockStart, quit));
            raw.release();
            libFps.push_back(runDemoLoop(libFrame, blockSeconds, clockStart, quit));
            lib.release();
        }
    }
    row(section, "library (the demo's frame), both panes", libFps, "frames/s");
    row(section, "raw program, the same frame", rawFps, "frames/s");
    ratio(section, "library fps / raw fps", ratios(libFps, rawFps), Goal::AtLeast, 1.0);
    lib.destroy();
    raw.destroy();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The argument count is tested first so that strcmp never gets a missing argument. Exit code 2
    // means wrong usage, as opposed to 1 for a failed set-up.
    if (argc < 4 || std::strcmp(argv[1], "compare") != 0)
    {
        std::fprintf(stderr, "usage: bench-frame compare <image1> <image2> [block seconds] [blocks]\n");
        return 2;
    }
    // Defaults are one second per block and six blocks. Text that is not a number converts to 0,
    // and with 0 blocks the alternating loop is skipped.
    return runCompare(argv[2], argv[3], argc > 4 ? std::atof(argv[4]) : 1.0, argc > 5 ? std::atoi(argv[5]) : 6);
}
