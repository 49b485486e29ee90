// Thousands of sprites bouncing around one pane, all drawn with a single
// SpriteBatch that is refilled every frame; the frame rate shows in the host
// window's title once a second.
//   qova-example-sprites [sprite count] [--frames N]
// With --frames the program ends by itself after N frames.

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderStates.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Clock.hpp>
#include <qova/window/Event.hpp>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Opens a fixed-size host window with a child pane, attaches a RenderWindow to the pane and
// animates balls in it. Position and speed live in each Ball; move advances them and copies the
// result into the ball's sprite, after which the loop in main gathers the sprites into the batch
// and draws it. Waiting window messages are handled before a frame is drawn, and the loop ends on
// WM_QUIT or at the frame limit.
const char* const hostClassName = "QOVA Sprites Example";
constexpr int PaneWidth = 640;
constexpr int PaneHeight = 480;
constexpr unsigned int BallSize = 16;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returning here keeps DefWindowProcA from destroying the host while the loop still draws into
    // its pane. The loop in main sees the posted WM_QUIT, and main destroys the host afterwards.
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHost(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.hInstance = instance;
    // A system colour used as a class brush needs 1 added to its index: COLOR_SCROLLBAR is 0,
    // which alone would be a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);

    // The constants give the client size. AdjustWindowRect grows the rectangle outwards for
    // caption and border, so left and top turn negative and the outer size has to be taken as a
    // difference.
    RECT frame = {0, 0, PaneWidth, PaneHeight};
    AdjustWindowRect(&frame, WS_SYSMENU | WS_CAPTION, FALSE);
    return CreateWindowExA(0, hostClassName, "QOVA sprites", WS_SYSMENU | WS_CAPTION | WS_VISIBLE, 100, 100,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
}

// A soft white disc, tinted per sprite through its colour.
void makeBall(qv::Texture& texture)
{
    std::vector<std::uint8_t> pixels(BallSize * BallSize * 4);
    const float radius = BallSize * 0.5f;
    for (unsigned int y = 0; y < BallSize; ++y)
        for (unsigned int x = 0; x < BallSize; ++x)
        {
            const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
            // Distance from the pixel's centre to the rim, positive inside; alpha climbs from 0 to
            // 1 over the outer 1.5 pixels. For x = 0, y = 7: dx = -7.5, dy = -0.5, edge is about
            // 0.48, alpha 0.32 and the stored byte 82.
            const float edge = radius - std::sqrt(dx * dx + dy * dy);
            const float alpha = edge <= 0.f ? 0.f : (edge >= 1.5f ? 1.f : edge / 1.5f);
            std::uint8_t* p = &pixels[4 * (y * BallSize + x)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(alpha * 255.f);
        }
    texture.create(BallSize, BallSize);
    texture.update(pixels.data(), BallSize, BallSize, 0, 0);
}

struct Ball
{
    qv::Sprite sprite;
    float x, y, vx, vy, spin;
};

// Both ends can come out: with -150 and 150, a rand() of 0 gives -150 and RAND_MAX gives 150.
float random(float low, float high)
{
    return low + (high - low) * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}

// The fixed seed repeats the rand() sequence on each run with the same C library. The balls start
// as copies of one sprite on the shared texture and then get their own values.
std::vector<Ball> makeBalls(const qv::Texture& texture, std::size_t count)
{
    std::srand(7);
    std::vector<Ball> balls(count, Ball{qv::Sprite(texture), 0.f, 0.f, 0.f, 0.f, 0.f});
    for (Ball& ball : balls)
    {
        ball.x = random(0.f, PaneWidth);
        ball.y = random(0.f, PaneHeight);
        ball.vx = random(-150.f, 150.f);
        ball.vy = random(-150.f, 150.f);
        ball.spin = random(-180.f, 180.f);
        // With the origin in the middle, x and y name the ball's centre, which is the point move
        // compares with the pane's edges, and the ball spins about it.
        ball.sprite.setOrigin(BallSize * 0.5f, BallSize * 0.5f);
        ball.sprite.setColor(qv::Color(static_cast<std::uint8_t>(random(80.f, 255.f)),
                                       static_cast<std::uint8_t>(random(80.f, 255.f)),
                                       static_cast<std::uint8_t>(random(80.f, 255.f)), 220));
    }
    return balls;
}

// Moves every ball by dt seconds, bouncing off the pane's edges.
void move(std::vector<Ball>& balls, float dt)
{
    for (Ball& ball : balls)
    {
        // Speeds are per second, so the distance covered does not hang on the frame rate: 150 with
        // a dt of 0.016 moves a ball by 2.4.
        ball.x += ball.vx * dt;
        ball.y += ball.vy * dt;
        if (ball.x < 0.f || ball.x > PaneWidth)
            ball.vx = -ball.vx;
        if (ball.y < 0.f || ball.y > PaneHeight)
            ball.vy = -ball.vy;
        ball.sprite.setPosition(ball.x, ball.y);
        // The angle is kept only in the sprite, so it is read back and advanced; x and y are kept
        // in the Ball.
        ball.sprite.setRotation(ball.sprite.getRotation() + ball.spin * dt);
    }
}

// Divides by seconds, which must not be 0; main calls this once at least one second has passed.
void showFrameRate(HWND host, std::size_t sprites, int frames, float seconds)
{
    char title[128];
    std::snprintf(title, sizeof title, "QOVA sprites: %zu sprites, %.0f frames per second", sprites,
                  static_cast<double>(frames / seconds));
    SetWindowTextA(host, title);
}
} // namespace

// With --frames the program checks its work at the end: one more frame, read
// back before it is shown, must hold sprites over the background.
int checkLastFrame(qv::RenderWindow& window, const qv::SpriteBatch& batch, const qv::Color& background)
{
    window.clear(background);
    window.draw(batch, qv::RenderStates::Default);
    const qv::Image picture = window.capture();
    const std::uint8_t* pixels = picture.getPixels();
    const std::size_t count = std::size_t(picture.getSize().x) * picture.getSize().y;
    std::size_t drawn = 0;
    // Without pixels the loop is skipped, drawn stays 0 and the check returns 1. Alpha plays no
    // part in the comparison.
    for (std::size_t i = 0; pixels && i < count; ++i)
    {
        const std::uint8_t* p = pixels + 4 * i;
        if (p[0] != background.r || p[1] != background.g || p[2] != background.b)
            ++drawn;
    }
    std::printf("pixels covered by sprites in the last frame: %zu of %zu\n", drawn, count);
    std::fflush(stdout);
    return drawn > 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    std::size_t count = 5000;
    // -1 means no limit, because frame counts up from 0 and does not meet it.
    long frameLimit = -1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frameLimit = std::atol(argv[++i]);
        else
            count = static_cast<std::size_t>(std::strtoul(argv[i], nullptr, 10));
    }

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const HWND host = createHost(instance);
    // SS_NOTIFY lets the STATIC pane receive mouse clicks, which setFocusOnClick needs; without it
    // they would go to the host.
    const HWND pane = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, PaneWidth, PaneHeight,
                                    host, nullptr, instance, nullptr);
    int exitCode = 0;
    {
        qv::RenderWindow window(pane);
        window.setFocusOnClick(true);
        qv::Texture ball;
        makeBall(ball);
        std::vector<Ball> balls = makeBalls(ball, count);
        qv::SpriteBatch batch;
        const qv::Color background(16, 16, 32, 255);

        qv::Clock frameClock, rateClock;
        int framesCounted = 0;
        MSG message = {};
        // The header has no increment because a pass that handles a message must not count as a
        // frame. The zeroed message gives the first test a defined value.
        for (long frame = 0; message.message != WM_QUIT && frame != frameLimit;)
        {
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
                continue;
            }
            qv::Event event;
            while (window.pollEvent(event))
            {
            }

            move(balls, frameClock.restart().asSeconds());
            // Without this the batch would keep the sprites of earlier frames: 5000 balls would be
            // 10000 entries by the second frame.
            batch.clear();
            for (const Ball& b : balls)
                batch.add(b.sprite);

            window.clear(background);
            window.draw(batch, qv::RenderStates::Default);
            window.display();
            ++frame;

            ++framesCounted;
            const float elapsed = rateClock.getElapsedTime().asSeconds();
            if (elapsed >= 1.f)
            {
                showFrameRate(host, balls.size(), framesCounted, elapsed);
                framesCounted = 0;
                rateClock.restart();
            }
        }
        // Closing the window early skips the check. The check has to run inside this block, while
        // the window and batch still exist.
        if (message.message == WM_QUIT)
            exitCode = static_cast<int>(message.wParam);
        else if (frameLimit >= 0)
            exitCode = checkLastFrame(window, batch, background);
    }
    // The host takes its child pane with it, so this waits until the block above has ended and the
    // RenderWindow on that pane is gone. The class can be unregistered only once its window is
    // destroyed.
    DestroyWindow(host);
    UnregisterClassA(hostClassName, instance);
    return exitCode;
}

// MinGW enters a GUI program through main; other toolchains through WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main(__argc, __argv);
}
