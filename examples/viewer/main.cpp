// A picture viewer: the image named on the command line (or dropped on the
// pane) fitted to a resizable pane, smooth and mipmapped so that it stays
// calm when shown small, and crisp (each texel a square) above twice its
// size. The wheel zooms about the pointer, a left drag pans (part of the
// picture always stays in view), a right drag draws a selection rectangle,
// F fits the picture again, S saves a screenshot of the pane, and an
// overview of the whole picture, with the part in view marked, sits clipped
// in the bottom-right corner. Pictures of any size show (in tiles beyond the
// driver's texture limit), photos upright as the camera recorded, animated
// GIFs playing. With QOVA::text, the file's name, its size and the zoom show
// in the top-left corner, and a picture that cannot be loaded shows why in
// the pane, which stays open. A click gives the pane the keyboard; names
// may be in any script, on the command line as in a drop.
//   qova-viewer <image> [--screenshot <file>]   (default file: viewer-screenshot.png)
//
// For its test the program writes to standard output the pane's handle, and
// a line for each thing it did:
//   pane <handle>
//   loaded <width>x<height> | zoom <pixels per texel> center <x> <y> | selection <l> <t> <w> <h>
//   saved <file> | frame <number>
// "frame" follows each of the others once the frame showing it is drawn.

#include <qova/graphics/AnimatedImage.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/ShapeBatch.hpp>
#include <qova/graphics/TiledTexture.hpp>
#include <qova/system/Clock.hpp>
#include <qova/system/Err.hpp>
#include <qova/window/Event.hpp>
#if defined(QOVA_VIEWER_TEXT)
#include "../common/InstalledFonts.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Text.hpp>
#endif

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Shows one picture through a view that zooming and panning change. The host's window procedure
// only resizes the pane and notes a dropped file; Viewer::frame does the rest in a fixed order:
// load a dropped file, apply the pane's events to the view and selection, draw picture, selection
// and overview, save if asked, then display. View coordinates are texels, and m_zoom ties them to
// pixels, so every change of zoom or pane size goes through applyZoom. Actions set m_changed,
// which makes frame report its number once the result is on screen.
const char* const hostClassName = "QOVA Viewer";
const int initialWidth = 640;
const int initialHeight = 480;
const int overviewWidth = 160;
const int overviewHeight = 120;
const int overviewMargin = 10;
const qv::Color background(40, 40, 48, 255);

// Written by the host's window procedure, read by the loop.
HWND pane = nullptr;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_CLOSE: PostQuitMessage(0); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SIZE:
            if (pane && wParam != SIZE_MINIMIZED)
                MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
            return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHost(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);

    RECT outer = {0, 0, initialWidth, initialHeight};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, hostClassName, "QOVA Viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                           outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
}

// A STATIC pane answers WM_NCHITTEST with HTTRANSPARENT, which would send the
// real mouse to the host; SS_NOTIFY makes it answer HTCLIENT.
HWND createPane(HWND host, HINSTANCE instance)
{
    RECT client{};
    GetClientRect(host, &client);
    return CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOTIFY, 0, 0, client.right,
                         client.bottom, host, nullptr, instance, nullptr);
}

std::string toUtf8(const wchar_t* wide)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &narrow[0], bytes, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(bytes - 1));
    return narrow;
}

// The arguments as UTF-8, read from the wide command line: the ANSI ones
// lose every character outside the code page.
std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.push_back(toUtf8(wide[i]));
        LocalFree(wide);
    }
    return arguments;
}

// Writes one line and adds the newline itself. The flush matters when the output is a pipe, where
// lines would otherwise sit in the buffer while a reader waits for them.
void say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The picture on show: each frame in tiles, so that a picture beyond the
// driver's texture limit shows too, with how long it shows.
struct Picture
{
    std::vector<std::unique_ptr<qv::TiledTexture>> frames;
    std::vector<qv::Time> delays;
    std::string name;
    std::size_t current = 0;
    qv::Clock shown; // since the current frame came up

    qv::TiledTexture* frame() const { return frames.empty() ? nullptr : frames[current].get(); }
    qv::Vector2u size() const { return frames.empty() ? qv::Vector2u() : frames.front()->getSize(); }

    // The next frame once the current one has shown for its delay (as
    // browsers do, 0.1 s for a delay under 20 ms); true when it changed.
    bool advance()
    {
        if (frames.size() < 2)
            return false;
        const qv::Time delay =
            delays[current] < qv::milliseconds(20) ? qv::milliseconds(100) : delays[current];
        if (shown.getElapsedTime() < delay)
            return false;
        shown.restart();
        current = (current + 1) % frames.size();
        return true;
    }
};

// The last part of a path: the file's name.
std::string fileName(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Every frame of the file into tiles, smooth and mipmapped. On failure
// failure holds the library's line, which also goes on to err().
bool loadPicture(const std::string& path, Picture& picture, std::string& failure)
{
    std::stringbuf lines;
    std::streambuf* const previous = qv::err().rdbuf(&lines);
    qv::AnimatedImage animation;
    bool loaded = animation.loadFromFile(path);
    Picture read;
    for (std::size_t i = 0; loaded && i < animation.getFrameCount(); ++i)
    {
        auto tiled = std::make_unique<qv::TiledTexture>();
        tiled->setSmooth(true);
        loaded = tiled->loadFromImage(animation.getFrame(i));
        tiled->generateMipmap();
        read.frames.push_back(std::move(tiled));
        read.delays.push_back(animation.getDelay(i));
    }
    qv::err().rdbuf(previous);
    failure = lines.str();
    qv::err() << failure << std::flush;
    while (!failure.empty() && (failure.back() == '\n' || failure.back() == '\r'))
        failure.pop_back();
    if (!loaded)
        return false;
    read.name = fileName(path);
    picture = std::move(read);
    return true;
}

// The text the viewer writes in its pane, with QOVA::text when it is built:
// a line about the picture in the top-left corner, or why it failed.
class Captions
{
public:
    Captions();

    // The picture's name, size, zoom and frame, on a dark band.
    void drawOverlay(qv::RenderTarget& target, const Picture& picture, float zoom);
    // Why the picture failed, wrapped in the middle of the pane.
    void drawFailure(qv::RenderTarget& target, const std::string& failure, qv::Vector2u pane);

private:
#if defined(QOVA_VIEWER_TEXT)
    qv::Font m_font;
    qv::ShapeBatch m_band;
#endif
};

#if defined(QOVA_VIEWER_TEXT)
Captions::Captions()
{
    examples::loadFirstInstalled(m_font, {"Segoe UI", "Tahoma", "Arial", "DejaVu Sans", "Liberation Sans"});
}

void Captions::drawOverlay(qv::RenderTarget& target, const Picture& picture, float zoom)
{
    if (!m_font.isLoaded() || picture.frames.empty())
        return;
    char line[512];
    std::snprintf(line, sizeof line, "%s   %u x %u   %.0f%%", picture.name.c_str(), picture.size().x,
                  picture.size().y, zoom * 100.f);
    std::string text = line;
    if (picture.frames.size() > 1)
        text += "   frame " + std::to_string(picture.current + 1) + " of " + std::to_string(picture.frames.size());
    qv::Text caption(text, m_font, 14);
    caption.setColor(qv::Color(235, 235, 235, 255));
    caption.setPosition(8.f, 5.f);
    const qv::FloatRect bounds = caption.getGlobalBounds();
    m_band.clear();
    m_band.addRectangle(qv::FloatRect(0.f, 0.f, bounds.left + bounds.width + 8.f, 26.f),
                        qv::ShapeBatch::Style::filledWith(qv::Color(0, 0, 0, 150)));
    target.draw(m_band);
    target.draw(caption);
}

void Captions::drawFailure(qv::RenderTarget& target, const std::string& failure, qv::Vector2u pane)
{
    if (!m_font.isLoaded() || failure.empty())
        return;
    qv::Text caption(failure, m_font, 16);
    caption.setColor(qv::Color(255, 190, 160, 255));
    caption.setWrapWidth(static_cast<float>(pane.x) - 60.f);
    const qv::FloatRect bounds = caption.getLocalBounds();
    caption.setPosition(30.f, std::max(30.f, (static_cast<float>(pane.y) - bounds.height) / 2.f));
    target.draw(caption);
}
#else
Captions::Captions() = default;
void Captions::drawOverlay(qv::RenderTarget&, const Picture&, float) {}
void Captions::drawFailure(qv::RenderTarget&, const std::string&, qv::Vector2u) {}
#endif

class Viewer
{
public:
    Viewer(HWND paneHandle, std::string screenshot) : m_window(paneHandle), m_screenshot(std::move(screenshot))
    {
        m_window.setFocusOnClick(true);
        m_window.setAcceptsDroppedFiles(true);
        // Photos upright, as the camera recorded them.
        qv::Image::setAppliesOrientation(true);
    }

    bool running() const { return m_running; }

    // A picture that fails keeps the pane open, showing why.
    bool load(const std::string& path)
    {
        m_changed = true;
        if (!loadPicture(path, m_picture, m_failure))
        {
            m_picture = Picture();
            say("failed %s", m_failure.c_str());
            return false;
        }
        fit();
        say("loaded %ux%u", m_picture.size().x, m_picture.size().y);
        return true;
    }

    void frame()
    {
        qv::Event event;
        while (m_window.pollEvent(event))
            handle(event);

        if (m_picture.advance())
            m_changed = true;
        m_window.clear(background);
        m_window.setView(m_view);
        drawPicture();
        drawSelection();
        drawOverview();
        drawCaptions();
        if (m_saveRequested)
            save();
        m_window.display();
        ++m_frames;
        if (m_changed)
            say("frame %lu", m_frames);
        m_changed = false;
    }

private:
    // Crisp above twice the picture's size, smooth below.
    void drawPicture()
    {
        if (qv::TiledTexture* frame = m_picture.frame())
        {
            frame->setSmooth(m_zoom <= 2.f);
            m_window.draw(*frame);
        }
    }

    // In the pane's own pixels, over the picture.
    void drawCaptions()
    {
        m_window.setView(m_window.getDefaultView());
        if (m_failure.empty())
            m_captions.drawOverlay(m_window, m_picture, m_zoom);
        else
            m_captions.drawFailure(m_window, m_failure, m_window.getSize());
        m_window.setView(m_view);
    }

    // Moves the view back until at least 48 pane pixels of the picture (or
    // all of it, when smaller) stay in it on each axis.
    void keepInView()
    {
        const qv::Vector2u picture = m_picture.size();
        if (picture.x == 0 || picture.y == 0)
            return;
        const qv::Vector2f size = m_view.getSize();
        const float keepX = std::min(static_cast<float>(picture.x), 48.f / m_zoom);
        const float keepY = std::min(static_cast<float>(picture.y), 48.f / m_zoom);
        const qv::Vector2f center = m_view.getCenter();
        m_view.setCenter(std::min(std::max(center.x, keepX - size.x / 2.f), picture.x - keepX + size.x / 2.f),
                         std::min(std::max(center.y, keepY - size.y / 2.f), picture.y - keepY + size.y / 2.f));
    }

    // Shows the whole picture, centred, as large as the pane allows.
    void fit()
    {
        const qv::Vector2u pane = m_window.getSize();
        const qv::Vector2u picture = m_picture.size();
        if (pane.x == 0 || pane.y == 0 || picture.x == 0 || picture.y == 0)
            return;
        m_zoom = std::min(static_cast<float>(pane.x) / picture.x, static_cast<float>(pane.y) / picture.y);
        m_view.setCenter(picture.x / 2.f, picture.y / 2.f);
        applyZoom();
    }

    // Derives the view's size from the pane and m_zoom and keeps its centre. Since the view has
    // the pane's proportions, texels stay square. m_zoom must not be 0.
    void applyZoom()
    {
        const qv::Vector2u pane = m_window.getSize();
        m_view.setSize(pane.x / m_zoom, pane.y / m_zoom);
        m_view.setViewport(qv::FloatRect(0.f, 0.f, 1.f, 1.f));
    }

    void handle(const qv::Event& event)
    {
        switch (event.type)
        {
            case qv::Event::Closed: m_running = false; break;
            case qv::Event::Resized:
                applyZoom();
                m_changed = true;
                break;
            case qv::Event::MouseWheelScrolled:
                zoomAt(qv::Vector2i(event.mouseWheelScroll.x, event.mouseWheelScroll.y),
                       std::pow(2.f, event.mouseWheelScroll.delta));
                break;
            case qv::Event::MouseButtonPressed:
                m_dragFrom = qv::Vector2i(event.mouseButton.x, event.mouseButton.y);
                m_dragButton = event.mouseButton.button;
                m_dragging = true;
                break;
            case qv::Event::MouseMoved: drag(qv::Vector2i(event.mouseMove.x, event.mouseMove.y), false); break;
            case qv::Event::MouseButtonReleased:
                drag(qv::Vector2i(event.mouseButton.x, event.mouseButton.y), true);
                m_dragging = false;
                break;
            case qv::Event::KeyPressed:
                if (event.key.code == qv::Key::S)
                    m_saveRequested = true;
                if (event.key.code == qv::Key::F)
                    fitAgain();
                break;
            case qv::Event::FilesDropped: loadDropped(); break;
            default: break;
        }
    }

    // The first dropped file that loads is shown.
    void loadDropped()
    {
        for (const std::string& path : m_window.getDroppedFiles())
        {
            if (load(path))
                return;
        }
    }

    void fitAgain()
    {
        fit();
        say("zoom %.4f center %.2f %.2f", m_zoom, m_view.getCenter().x, m_view.getCenter().y);
        m_changed = true;
    }

    // The world point under the pointer stays under it.
    void zoomAt(const qv::Vector2i& pixel, float factor)
    {
        const qv::Vector2f before = m_window.mapPixelToCoords(pixel, m_view);
        m_zoom = std::min(std::max(m_zoom * factor, 1.f / 64.f), 256.f);
        applyZoom();
        const qv::Vector2f after = m_window.mapPixelToCoords(pixel, m_view);
        m_view.setCenter(m_view.getCenter().x + before.x - after.x, m_view.getCenter().y + before.y - after.y);
        keepInView();
        say("zoom %.4f center %.2f %.2f", m_zoom, m_view.getCenter().x, m_view.getCenter().y);
        m_changed = true;
    }

    // A left drag moves the picture with the pointer; a right drag spans the
    // selection, in texels, from where it started to the pointer.
    void drag(const qv::Vector2i& pixel, bool released)
    {
        if (!m_dragging)
            return;
        if (m_dragButton == qv::MouseButton::Left)
        {
            const qv::Vector2f from = m_window.mapPixelToCoords(m_dragFrom, m_view);
            const qv::Vector2f to = m_window.mapPixelToCoords(pixel, m_view);
            m_view.setCenter(m_view.getCenter().x + from.x - to.x, m_view.getCenter().y + from.y - to.y);
            keepInView();
            m_dragFrom = pixel;
            if (released)
                say("zoom %.4f center %.2f %.2f", m_zoom, m_view.getCenter().x, m_view.getCenter().y);
        }
        else if (m_dragButton == qv::MouseButton::Right)
        {
            const qv::Vector2f a = m_window.mapPixelToCoords(m_dragFrom, m_view);
            const qv::Vector2f b = m_window.mapPixelToCoords(pixel, m_view);
            m_selection =
                qv::FloatRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
            if (released)
                say("selection %.1f %.1f %.1f %.1f", m_selection.left, m_selection.top, m_selection.width,
                    m_selection.height);
        }
        m_changed = m_changed || released;
    }

    void drawSelection()
    {
        // A right click without movement gives an empty rectangle, which makes the selection
        // disappear.
        if (m_selection.width <= 0.f || m_selection.height <= 0.f)
            return;
        qv::ShapeBatch::Style style = qv::ShapeBatch::Style::filledWith(qv::Color(255, 255, 255, 48));
        style.outline = qv::Color(255, 255, 255, 255);
        // The thickness is in texels, so dividing by the zoom keeps the outline 2 pixels wide: 0.5
        // texels at zoom 4.
        style.outlineThickness = 2.f / m_zoom;
        // drawOverview uses the same batch, so each of the two clears it, sets its own options and
        // draws before the other runs.
        m_shapes.clear();
        m_shapes.setAntialiasing(true);
        m_shapes.setPixelScale(m_zoom);
        m_shapes.addRectangle(m_selection, style);
        m_window.draw(m_shapes);
    }

    // The whole picture in a corner, clipped to it, with the part in view
    // outlined; its own view shows the picture in the corner's pixels.
    void drawOverview()
    {
        const qv::Vector2u pane = m_window.getSize();
        const qv::Vector2u picture = m_picture.size();
        qv::TiledTexture* const frame = m_picture.frame();
        if (pane.x < 2 * overviewWidth || pane.y < 2 * overviewHeight || !frame)
            return;
        const qv::IntRect corner(static_cast<int>(pane.x) - overviewWidth - overviewMargin,
                                 static_cast<int>(pane.y) - overviewHeight - overviewMargin, overviewWidth,
                                 overviewHeight);
        m_window.pushClip(corner);
        m_window.clear(qv::Color(0, 0, 0, 255));

        const float scale =
            std::min(static_cast<float>(overviewWidth) / picture.x, static_cast<float>(overviewHeight) / picture.y);
        qv::View overview;
        overview.setCenter(picture.x / 2.f, picture.y / 2.f);
        overview.setSize(overviewWidth / scale, overviewHeight / scale);
        overview.setViewport(
            qv::FloatRect(static_cast<float>(corner.left) / pane.x, static_cast<float>(corner.top) / pane.y,
                          static_cast<float>(overviewWidth) / pane.x, static_cast<float>(overviewHeight) / pane.y));
        m_window.setView(overview);
        frame->setSmooth(scale <= 2.f);
        m_window.draw(*frame);

        const qv::Vector2f center = m_view.getCenter();
        const qv::Vector2f size = m_view.getSize();
        m_shapes.clear();
        m_shapes.setAntialiasing(false);
        m_shapes.setPixelScale(scale);
        m_shapes.addRectangle(qv::FloatRect(center.x - size.x / 2.f, center.y - size.y / 2.f, size.x, size.y),
                              qv::ShapeBatch::Style::outlinedWith(qv::Color(0, 255, 255, 255), 1.f / scale));
        m_window.draw(m_shapes);
        m_window.popClip();
        m_window.setView(m_view);
    }

    void save()
    {
        // Cleared before the attempt, so a failed save is not repeated every frame. It prints no
        // "saved" line, but the frame line still follows.
        m_saveRequested = false;
        if (m_window.capture().saveToFile(m_screenshot))
            say("saved %s", m_screenshot.c_str());
        m_changed = true;
    }

    qv::RenderWindow m_window;
    std::string m_screenshot;
    Picture m_picture;
    std::string m_failure;
    Captions m_captions;
    qv::ShapeBatch m_shapes;
    qv::View m_view;
    // Pixels per texel; the size of m_view must always agree with it.
    float m_zoom = 1.f;
    qv::FloatRect m_selection;
    // In pane pixels. A left drag moves it along with the pointer, a right drag leaves it at the
    // start.
    qv::Vector2i m_dragFrom;
    qv::MouseButton m_dragButton = qv::MouseButton::Left;
    bool m_dragging = false;
    bool m_saveRequested = false;
    bool m_changed = false;
    bool m_running = true;
    unsigned long m_frames = 0;
};
} // namespace

int main()
{
    std::string picture;
    std::string screenshot = "viewer-screenshot.png";
    const std::vector<std::string> arguments = commandLineArguments();
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--screenshot" && i + 1 < arguments.size())
            screenshot = arguments[++i];
        else
            picture = arguments[i];
    }

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    const HWND host = createHost(instance);
    pane = createPane(host, instance);
    say("pane %p", static_cast<void*>(pane));

    int result = 0;
    {
        Viewer viewer(pane, screenshot);
        // A picture that fails shows why in the pane until it is closed.
        if (!picture.empty() && !viewer.load(picture))
            result = 1;
        MSG message;
        while (viewer.running())
        {
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                if (message.message == WM_QUIT)
                    break;
                TranslateMessage(&message);
                DispatchMessageA(&message);
                continue;
            }
            viewer.frame();
        }
    }

    DestroyWindow(host);
    UnregisterClassA(hostClassName, instance);
    return result;
}

// The GUI entry point; main reads the wide command line itself.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main();
}
