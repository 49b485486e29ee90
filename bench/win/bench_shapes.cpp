// The shape batch at 10,000 mixed shapes per frame (rectangles, circles,
// rounded rectangles, thick lines and polylines, a third of them outlined),
// filled each frame, with and without antialiasing: OpenGL calls per frame,
// the processor's cost per shape with OpenGL doing nothing, and the time of
// a frame on the driver (llvmpipe under Wine).
//   bench-shapes.exe [--quick]
#include "../common/bench.hpp"
#include "gl_spy.hpp"
#include "raw_wgl.hpp"

#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/ShapeBatch.hpp>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using namespace qvb;

// Passed to every value(), note() and row() call below, so that all results of this program land
// under one heading.
const char* const section = "12 shape batch";
constexpr std::size_t ShapeCount = 10000;
constexpr int Width = 800;
constexpr int Height = 600;

// Shape i of the frame: kind, place and colour from a small hash.
void addShape(qv::ShapeBatch& batch, std::size_t i)
{
    // The unsigned product wraps modulo 2^32, so a given i yields the same shape in every frame
    // and in both arms. For i = 1, h is 2654435761, which gives x = 561, y = 222 and size = 14.
    // Size runs from 3 to 14.
    const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
    const float x = static_cast<float>(h % Width);
    const float y = static_cast<float>((h >> 10) % Height);
    const float size = 3.f + static_cast<float>((h >> 20) % 12);
    const qv::Color color(static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                          static_cast<std::uint8_t>(h >> 16), 200);
    qv::ShapeBatch::Style style = qv::ShapeBatch::Style::filledWith(color);
    // Lines and polylines take the stroke below and not this style, so outlines appear on
    // rectangles, circles and rounded rectangles only: those with i % 15 equal to 0, 6 or 12.
    if (i % 3 == 0)
    {
        style.outline = qv::Color(255, 255, 255, 255);
        style.outlineThickness = 1.5f;
    }
    const qv::ShapeBatch::Stroke stroke{color, 2.f, qv::ShapeBatch::Join::Miter, qv::ShapeBatch::Cap::Round, 4.f};
    switch (i % 5)
    {
        case 0: batch.addRectangle(qv::FloatRect(x, y, size * 1.5f, size), style); break;
        case 1: batch.addCircle(qv::Vector2f(x, y), size, style); break;
        case 2: batch.addRoundedRectangle(qv::FloatRect(x, y, size * 2.f, size * 1.2f), size / 3.f, style); break;
        case 3: batch.addLine(qv::Vector2f(x, y), qv::Vector2f(x + size * 2.f, y + size), stroke); break;
        default:
        {
            const qv::Vector2f points[] = {qv::Vector2f(x, y), qv::Vector2f(x + size, y + size),
                                           qv::Vector2f(x + 2.f * size, y)};
            batch.addPolyline(points, 3, stroke);
        }
    }
}

struct Scene
{
    HWND host = nullptr;
    std::unique_ptr<qv::RenderWindow> window;
    qv::ShapeBatch batch;

    // Clearing first keeps the batch at exactly ShapeCount shapes however often it is refilled.
    // The antialiasing setting is made before the first add, so one fill is never a mix of both
    // arms.
    void fill(bool antialiased)
    {
        batch.clear();
        batch.setAntialiasing(antialiased);
        for (std::size_t i = 0; i < ShapeCount; ++i)
            addShape(batch, i);
    }

    // One frame: fill, draw, finish; in seconds.
    double frame(bool antialiased)
    {
        window->clear(qv::Color(0, 0, 0, 255));
        // Completes the clear before the clock starts, so the sample holds the fill, the draw and
        // the second glFinish, which waits for the drawing itself.
        glFinish();
        const double start = now();
        fill(antialiased);
        window->draw(batch);
        glFinish();
        return now() - start;
    }
};
} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 5 : 30;

    Scene scene;
    scene.host = createTopLevel("shapes", 0, 0, Width, Height);
    scene.window = std::make_unique<qv::RenderWindow>(scene.host, qv::ContextSettings());
    if (!scene.window->setActive(true) || !checkRenderer("shapes"))
        return 1;

    // Both arms share one window and one batch; each refills the batch under its own setting
    // before anything is counted.
    for (bool antialiased : {false, true})
    {
        const std::string arm = antialiased ? "antialiased" : "plain";
        // An untimed frame that keeps first-use work out of the count. It also leaves the batch
        // filled, which the draw below and the vertex count rely on.
        scene.frame(antialiased);
        const spy::Counted calls = spy::count([&] { scene.window->draw(scene.batch); });
        value(section, "shapes, " + arm + ": OpenGL calls per frame (draw of the batch)", static_cast<double>(calls.gl),
              "calls");
        note(section, arm + " draw: " + calls.calls);
        value(section, "shapes, " + arm + ": vertices per shape",
              static_cast<double>(scene.batch.getVertices().size()) / ShapeCount, "vertices");

        std::vector<double> fillCost;
        for (int i = 0; i < rounds; ++i)
        {
            // Nothing is drawn between the two clock reads: the sample covers the clear, the
            // hashing in addShape and the adds. A fill of 1 ms comes out as 100 ns per shape.
            const double start = now();
            scene.fill(antialiased);
            fillCost.push_back((now() - start) * 1e9 / ShapeCount);
        }
        row(section, "shapes, " + arm + ": processor cost of add() per shape", fillCost, "ns/shape");

        std::vector<double> frames;
        for (int i = 0; i < rounds; ++i)
            frames.push_back(scene.frame(antialiased) * 1e3);
        row(section, "shapes, " + arm + ": 10,000 shapes filled and drawn per frame, llvmpipe", frames, "ms/frame");
    }
    // The render window goes before the host window it was made on; left to Scene's destructor, it
    // would outlive the host.
    scene.window.reset();
    DestroyWindow(scene.host);
    return 0;
}
