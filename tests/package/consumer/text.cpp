// Draws a word with QOVA::text into a pane of its own window and reads the
// frame back: exit code 0 when the word lit pixels inside its bounds and none
// outside them. The font's path is the first argument.

#include <qova/Text.hpp>

#include <windows.h>

#include <cstdio>

namespace
{
struct Lit
{
    unsigned inside = 0;
    unsigned outside = 0;
};

// Inside the bounds, or within a pixel of them (the edges' antialiasing).
bool withinAPixel(const qv::FloatRect& bounds, float x, float y)
{
    return x >= bounds.left - 1 && x <= bounds.left + bounds.width + 1 && y >= bounds.top - 1 &&
           y <= bounds.top + bounds.height + 1;
}

Lit countLit(const qv::Image& frame, const qv::FloatRect& bounds)
{
    Lit lit;
    for (unsigned y = 0; y < frame.getSize().y; ++y)
        for (unsigned x = 0; x < frame.getSize().x; ++x)
        {
            if (frame.getPixels()[(y * frame.getSize().x + x) * 4] < 128)
                continue;
            const bool inside = withinAPixel(bounds, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            ++(inside ? lit.inside : lit.outside);
        }
    return lit;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf("usage: consumer-text <font file>\n");
        return 2;
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QOVA text consumer";
    RegisterClassA(&windowClass);
    HWND host = CreateWindowExA(0, "QOVA text consumer", "QOVA text consumer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    HWND pane = CreateWindowExA(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 200, 64, host, nullptr,
                                windowClass.hInstance, nullptr);

    int result = 1;
    {
        qv::RenderWindow window(pane);
        qv::Font font;
        if (font.loadFromFile(argv[1]))
        {
            qv::Text word("QOVA", font, 32);
            word.setPosition(20, 10);
            window.clear(qv::Color(0, 0, 0));
            window.draw(word);
            const qv::Image frame = window.capture();
            window.display();
            const Lit lit = countLit(frame, word.getGlobalBounds());
            std::printf("lit pixels: %u inside the word's bounds, %u outside\n", lit.inside, lit.outside);
            if (lit.inside >= 100 && lit.outside == 0)
                result = 0;
        }
    }
    DestroyWindow(host);
    UnregisterClassA("QOVA text consumer", windowClass.hInstance);
    std::printf("text consumer of QOVA: %s\n", result == 0 ? "passed" : "failed");
    return result;
}
