// Paragraphs in several scripts, wrapped to a pane that follows its
// resizable host window, a label that follows the mouse, and the frame rate;
// every text goes into one SpriteBatch each frame.
//   qova-example-text [--frames N]
// With --frames the program narrows its host window half way, ends by itself
// after N frames and checks its last frame. Fonts are the installed ones,
// found by family name.

#include "../common/InstalledFonts.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>
#include <qova/system/Clock.hpp>
#include <qova/window/Event.hpp>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Shows wrapped text in a pane and redraws it every frame. A resize of the host reaches
// hostWindowProc, which resizes the pane; the pane's Resized event then comes out of pollEvent in
// main, which has Scene lay the paragraphs out for the new width. Scene keeps the texts and their
// batch: layOut places the paragraphs, fill gathers all texts, and main draws the batch. Fonts are
// loaded before Scene is built on them.
const char* const hostClassName = "QOVA Text Example";
// Null until main has created the pane, so a WM_SIZE sent while the host itself is being created
// is passed over.
HWND g_pane = nullptr;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The host must outlive the loop, so the close is turned into WM_QUIT and does not reach
    // DefWindowProcA, which would destroy the window.
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    // lParam packs the new client width in its low word and the height in its high word, so the
    // pane fills the whole client area.
    if (message == WM_SIZE && g_pane)
        MoveWindow(g_pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHost(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, hostClassName, "QOVA text", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 720, 560, nullptr,
                           nullptr, instance, nullptr);
}

// One main font with fallbacks for other scripts. A script whose font is not found is left out,
// and a missing main font is only reported: load returns nothing and the program goes on.
struct Fonts
{
    qv::Font main;
    std::vector<qv::Font> fallbacks;

    void load()
    {
        if (!examples::loadFirstInstalled(main, {"Segoe UI", "Arial", "DejaVu Sans", "Noto Sans"}))
            std::fprintf(stderr, "qova-example-text: no Latin font is installed\n");
        const std::vector<std::vector<const char*>> scripts = {
            {"Nirmala UI", "Mangal", "Noto Sans Devanagari", "Lohit Devanagari"},
            {"Leelawadee UI", "Tahoma", "Noto Sans Thai"},
            {"Noto Sans Arabic"},
            {"Microsoft YaHei", "SimSun", "Droid Sans Fallback", "Noto Sans CJK SC"},
        };
        // Sized once before the loop, so the vector does not grow and move a font that addFallback
        // has already been given.
        fallbacks.resize(scripts.size());
        for (std::size_t i = 0; i < scripts.size(); ++i)
            if (examples::loadFirstInstalled(fallbacks[i], scripts[i]))
                main.addFallback(fallbacks[i]);
    }
};

// Commas separate the paragraphs, while neighbouring literals without one are joined into a single
// string. Dropping a comma would therefore merge two paragraphs without an error.
const char* const paragraphs[] = {
    "QOVA draws text shaped for every script, wrapped to the width of the pane: resize the window and the "
    "paragraphs flow again.",
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85\xD8\x8C "
    "\xD9\x87\xD8\xB0\xD8\xA7 \xD9\x86\xD8\xB5 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A "
    "\xD9\x85\xD9\x88\xD8\xB5\xD9\x88\xD9\x84 "
    "\xD9\x85\xD9\x86 \xD8\xA7\xD9\x84\xD9\x8A\xD9\x85\xD9\x8A\xD9\x86 \xD8\xA5\xD9\x84\xD9\x89 "
    "\xD8\xA7\xD9\x84\xD9\x8A\xD8\xB3\xD8\xA7\xD8\xB1.",
    "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF "
    "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\xAE\xE0\xA5\x87\xE0\xA4\x82 "
    "\xE0\xA4\xB8\xE0\xA4\x82\xE0\xA4\xAF\xE0\xA5\x81\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA4\xBE\xE0\xA4\x95\xE0"
    "\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xB0.",
    "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5 "
    "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2"
    "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 \xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3",
    "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82\xE6\x96\x87\xE5\xAD\x97\xE5\x9C\xA8"
    "\xE6\xAF\x8F\xE4\xB8\xAA\xE6\xB1\x89\xE5\xAD\x97\xE4\xB9\x8B\xE9\x97\xB4\xE6\x8D\xA2\xE8\xA1\x8C\xE3\x80\x82",
    "Mixed: the word \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D means peace, and \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 means "
    "hello.",
};

struct Scene
{
    std::vector<qv::Text> paragraphs;
    qv::Text mouseLabel;
    qv::Text frameRate;
    qv::SpriteBatch batch;

    explicit Scene(const qv::Font& font)
    {
        // The leading :: reaches the array of strings; the plain name means the member vector
        // being filled.
        for (const char* text : ::paragraphs)
            paragraphs.emplace_back(text, font, 20);
        mouseLabel = qv::Text("", font, 14);
        mouseLabel.setColor(qv::Color(255, 230, 120));
        mouseLabel.setOutline(qv::Color(0, 0, 0), 1.5f);
        frameRate = qv::Text("", font, 14);
        frameRate.setColor(qv::Color(140, 220, 140));
    }

    // The paragraphs one below the other, wrapped to the pane's width.
    void layOut(float width)
    {
        // The first 30 units are left to the frame rate text, which is never given a position.
        float y = 30.f;
        for (qv::Text& paragraph : paragraphs)
        {
            // The wrap width, 10 less on either side, has to be set before the height is read,
            // since the height depends on the line breaks. At a width of 420 the text wraps at
            // 400; a first paragraph 48 high puts the second at 30 + 48 + 12 = 90.
            paragraph.setWrapWidth(width - 20.f);
            paragraph.setPosition(10.f, y);
            y += paragraph.getLocalBounds().height + 12.f;
        }
    }

    void fill()
    {
        // The batch is rebuilt each frame, so changes to strings, positions and wrapping show in
        // the next frame without any tracking.
        batch.clear();
        batch.add(frameRate);
        for (const qv::Text& paragraph : paragraphs)
            batch.add(paragraph);
        // Added last, after the paragraphs it may overlap.
        batch.add(mouseLabel);
    }
};

// With --frames: one more frame, read back before it is shown, must show
// text, and every paragraph must fit the pane's width.
int checkLastFrame(qv::RenderWindow& window, const Scene& scene, const qv::Color& background)
{
    window.clear(background);
    window.draw(scene.batch);
    const qv::Image picture = window.capture();
    const std::uint8_t* pixels = picture.getPixels();
    const std::size_t count = std::size_t(picture.getSize().x) * picture.getSize().y;
    std::size_t drawn = 0;
    // Each comparison adds 0 or 1. Only red and green are looked at, so a pixel that differs in
    // blue alone does not count.
    for (std::size_t i = 0; pixels && i < count; ++i)
        drawn += pixels[4 * i] != background.r || pixels[4 * i + 1] != background.g;
    bool fits = true;
    for (const qv::Text& paragraph : scene.paragraphs)
    {
        const qv::FloatRect bounds = paragraph.getGlobalBounds();
        // One failing paragraph keeps fits false for the rest. A paragraph without height fails
        // too, so text that came out empty is not taken as fitting.
        fits = fits && bounds.height > 0.f && bounds.left + bounds.width <= float(window.getSize().x);
    }
    std::printf("pixels covered by text in the last frame: %zu of %zu; paragraphs %s the pane\n", drawn, count,
                fits ? "fit" : "do not fit");
    std::fflush(stdout);
    // More than a hundredth of the pixels must differ: in a pane of 400 by 500 that is over 2000
    // of 200000. Without pixels drawn is 0 and the result is 1.
    return drawn > count / 100 && fits ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    long frameLimit = -1;
    // Stopping one short of the last argument means a value always follows the one tested, so a
    // trailing --frames is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0)
            frameLimit = std::atol(argv[++i]);

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const HWND host = createHost(instance);
    RECT client;
    GetClientRect(host, &client);
    g_pane = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, client.right, client.bottom,
                           host, nullptr, instance, nullptr);
    int exitCode = 0;
    {
        // Locals go in reverse order: the scene first, then the fonts, then the window, and all of
        // them before the host is destroyed below.
        qv::RenderWindow window(g_pane);
        window.setFocusOnClick(true);
        Fonts fonts;
        fonts.load();
        Scene scene(fonts.main);
        // The first layout is done here, so it does not wait for a Resized event.
        scene.layOut(static_cast<float>(window.getSize().x));
        const qv::Color background(24, 28, 40);

        qv::Clock rateClock;
        int framesCounted = 0;
        MSG message = {};
        for (long frame = 0; message.message != WM_QUIT && frame != frameLimit;)
        {
            // One message is handled per pass and no frame is drawn until the queue is empty.
            // PeekMessageA also returns WM_QUIT, which the loop's condition then finds in message.
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
                continue;
            }
            qv::Event event;
            while (window.pollEvent(event))
            {
                if (event.type == qv::Event::Resized) // the default view follows the pane by itself
                    scene.layOut(static_cast<float>(event.size.width));
                else if (event.type == qv::Event::MouseMoved)
                {
                    scene.mouseLabel.setString("(" + std::to_string(event.mouseMove.x) + ", " +
                                               std::to_string(event.mouseMove.y) + ")");
                    // The offset keeps the label to the lower right of the pointer.
                    scene.mouseLabel.setPosition(static_cast<float>(event.mouseMove.x) + 14.f,
                                                 static_cast<float>(event.mouseMove.y) + 10.f);
                }
            }
            ++framesCounted;
            const float elapsed = rateClock.getElapsedTime().asSeconds();
            // The count is divided by the time really measured, not by 0.5: 33 frames in 0.55
            // seconds show as 60.
            if (elapsed >= 0.5f)
            {
                char rate[64];
                std::snprintf(rate, sizeof rate, "%.0f frames per second", framesCounted / elapsed);
                scene.frameRate.setString(rate);
                framesCounted = 0;
                rateClock.restart();
            }
            // The test for a positive limit matters: without a limit, -1 / 2 is 0 and the host
            // would be resized on the first frame. SetWindowPos calls hostWindowProc before it
            // returns, and the new layout follows when a later pass polls the Resized event.
            if (frameLimit > 0 && frame == frameLimit / 2)
                SetWindowPos(host, nullptr, 0, 0, 420, 600, SWP_NOMOVE | SWP_NOZORDER);
            scene.fill();
            window.clear(background);
            window.draw(scene.batch);
            window.display();
            ++frame;
        }
        // WM_QUIT wins over the frame limit, so a run closed early returns the quit code without
        // checking a frame.
        if (message.message == WM_QUIT)
            exitCode = static_cast<int>(message.wParam);
        else if (frameLimit >= 0)
            exitCode = checkLastFrame(window, scene, background);
    }
    DestroyWindow(host);
    UnregisterClassA(hostClassName, instance);
    return exitCode;
}

// MinGW enters a GUI program through main; other toolchains through WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // The C runtime fills __argc and __argv, so main parses the same arguments from either entry
    // point.
    return main(__argc, __argv);
}
