// Draws a square of a texture into a pane of its own window and reads the
// frame back: exit code 0 when the pixels are the expected ones and the
// library's version is the headers' one.

#include <qova/Graphics.hpp>

#include <windows.h>

#include <cstdio>

// Stops the build before anything runs: 0.2 and 0.3 pass, while 0.1 and also 1.0 fail.
static_assert(QOVA_VERSION_MAJOR == 0 && QOVA_VERSION_MINOR >= 2, "the installed headers are older than 0.2");

namespace
{
// The three channels differ in both colours, so swapped red and blue would be noticed.
const qv::Color background(20, 40, 60);
const qv::Color square(200, 120, 40);

bool expect(const qv::Image& frame, unsigned int x, unsigned int y, const qv::Color& colour)
{
    // Does no range check: the caller must make sure that the position lies inside the frame.
    const std::uint8_t* pixel = frame.getPixels() + (y * frame.getSize().x + x) * 4;
    // Alpha is left out of the comparison.
    const bool same = pixel[0] == colour.r && pixel[1] == colour.g && pixel[2] == colour.b;
    std::printf("pixel (%u, %u): %u %u %u, expected %u %u %u\n", x, y, pixel[0], pixel[1], pixel[2], colour.r, colour.g,
                colour.b);
    return same;
}

bool sameVersion()
{
    // The call answers for the library linked in, the macros for the headers compiled against, so
    // a mixed installation shows here.
    const qv::Version library = qv::getVersion();
    std::printf("library %u.%u.%u, headers %d.%d.%d\n", library.major, library.minor, library.patch,
                QOVA_VERSION_MAJOR, QOVA_VERSION_MINOR, QOVA_VERSION_PATCH);
    return library.major == QOVA_VERSION_MAJOR && library.minor == QOVA_VERSION_MINOR &&
           library.patch == QOVA_VERSION_PATCH;
}
} // namespace

int main()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QOVA consumer";
    RegisterClassA(&windowClass);
    HWND host = CreateWindowExA(0, "QOVA consumer", "QOVA consumer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    // The system's own STATIC class needs no registration, and without a border its drawing area
    // is the full 64 x 64.
    HWND pane = CreateWindowExA(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 64, 64, host, nullptr,
                                windowClass.hInstance, nullptr);

    // Failure until the last check has passed, so every early way out reports 1.
    int result = 1;
    if (sameVersion())
    {
        // Lives in this block so that it is destroyed before the windows it draws into.
        qv::RenderWindow window(pane);
        qv::Image image;
        image.create(16, 16, square);
        qv::Texture texture;
        if (texture.loadFromImage(image))
        {
            qv::Sprite sprite(texture);
            // The square covers 24 to 39 on both axes: (30, 30) lies in it and (4, 4) outside.
            sprite.setPosition(24, 24);
            window.clear(background);
            window.draw(sprite);
            const qv::Image frame = window.capture();
            window.display();
            // The size comes first, because expect reads the pixels unchecked.
            if (frame.getSize().x == 64 && frame.getSize().y == 64 && expect(frame, 4, 4, background) &&
                expect(frame, 30, 30, square))
                result = 0;
        }
    }
    DestroyWindow(host);
    UnregisterClassA("QOVA consumer", windowClass.hInstance);
    std::printf("consumer of QOVA %d.%d.%d: %s\n", QOVA_VERSION_MAJOR, QOVA_VERSION_MINOR, QOVA_VERSION_PATCH,
                result == 0 ? "passed" : "failed");
    return result;
}
