// Sprite drawing: OpenGL calls per draw (import spy), the library's own
// processor cost per draw (OpenGL forwarded to do-nothing functions), the
// time per sprite with the real driver against the raw arms R1 and R2, the
// sprite batch and the render texture. Arms compared with each other run in
// the same process, interleaved round by round.
//   bench-draw.exe [--quick] [--only <sections>]
// Sections: 1 calls, 2 processor cost, 3 draw time, 4 the sprite batch,
// t the batch's time arms alone, 5 the render texture (its creation, and its
// drawing), p the peer (SDL2's renderer in the same process, where the
// program is built with it).
#include "../common/bench.hpp"
#include "gl_spy.hpp"
#include "heap_counter.hpp"
#include "raw_wgl.hpp"

#include "../common/picture.hpp"
#include "../common/raw_arms.hpp"
#include "../common/scene.hpp"
#ifdef QVB_WITH_SDL2
#define SDL_MAIN_HANDLED
#include "../common/sdl_arm.hpp"
#endif

#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Texture.hpp>

#include <array>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace qvb;

struct Options
{
    int rounds = 25;    // rounds of interleaved samples with the real driver
    int cpuRounds = 31; // rounds of the processor-cost comparisons
    std::string only = "12345p";

    bool wants(char section) const { return only.find(section) != std::string::npos; }

    // Small frames are short and noisy: more rounds for them.
    int roundsFor(std::size_t n) const
    {
        return n >= 50000 ? std::max(5, rounds * 2 / 3) : n <= 1000 ? rounds * 3 : rounds;
    }
};

// The conditions a time depends on: llvmpipe's threads, and whether glibc
// trims the heap (scripts/bench.sh turns that off but for one run).
std::string threadsLabel()
{
    const char* lp = std::getenv("LP_NUM_THREADS");
    const std::string threads = std::string("LP_NUM_THREADS=") + (lp ? lp : "unset");
    return std::getenv("MALLOC_TRIM_THRESHOLD_") ? threads : threads + ", system heap trimming";
}

// Samples in seconds per frame to microseconds per sprite.
std::vector<double> perSpriteUs(std::vector<double> frames, std::size_t n)
{
    for (double& t : frames)
        t = t / static_cast<double>(n) * 1e6;
    return frames;
}

void* wglLookup(const char* name)
{
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}

// The raw window and its context, drawing the scene with R1, R2 or R2i.
struct RawSide
{
    enum Arm
    {
        R1,
        R2,
        R2i
    };

    RawContext context;
    RawArms arms;

    bool init(const std::vector<std::uint8_t>& pixels)
    {
        HWND w = createTopLevel("raw arms", 0, 0, SceneWidth, SceneHeight);
        if (!context.create(w) || !checkRenderer("raw arms"))
            return false;
        info("pixel format (raw arms)", describePixelFormat(w));
        info("GL_VERSION", glString(GL_VERSION));
        arms.init(pixels, &wglLookup);
        if (!arms.blendsAsTheLibrary())
            info("raw arms' blend", "glBlendFunc only: the driver has no glBlendFuncSeparate");
        wglMakeCurrent(nullptr, nullptr);
        return true;
    }

    // One timed frame: the draw loop plus glFinish, in seconds.
    double frame(Arm arm, const std::vector<SpriteInstance>& sprites, float size)
    {
        context.makeCurrent();
        arms.setStates(SceneWidth, SceneHeight);
        arms.setSize(size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const double t0 = now();
        if (arm == R2i)
            arms.drawR2i(sprites);
        else if (arm == R2)
            arms.drawR2(sprites);
        else
            arms.drawR1(sprites);
        glFinish();
        const double t1 = now();
        wglMakeCurrent(nullptr, nullptr);
        return t1 - t0;
    }

    // What the last frame left in the back buffer.
    Picture picture()
    {
        context.makeCurrent();
        const Picture p = readBackPicture();
        wglMakeCurrent(nullptr, nullptr);
        return p;
    }
};

struct LibrarySide
{
    HWND host = nullptr;
    std::unique_ptr<qv::RenderWindow> window;
    std::unique_ptr<qv::Texture> texture;
    // One contiguous array, as a program keeping many sprites would hold them.
    std::vector<qv::Sprite> sprites;
    qv::SpriteBatch batch;
    std::unique_ptr<qv::RenderTexture> renderTexture;

    bool init(const std::vector<std::uint8_t>& pixels)
    {
        host = createTopLevel("library", SceneWidth + 40, 0, SceneWidth, SceneHeight);
        window = std::make_unique<qv::RenderWindow>(host, qv::ContextSettings());
        if (!window->setActive(true) || !checkRenderer("library"))
            return false;
        info("pixel format (library)", describePixelFormat(host));
        texture = std::make_unique<qv::Texture>();
        if (!texture->create(TextureSize, TextureSize))
            return false;
        texture->update(pixels.data(), TextureSize, TextureSize, 0, 0);
        window->setActive(false);
        return true;
    }

    // Lays the library's sprites out as the scene says.
    void setScene(const std::vector<SpriteInstance>& scene, float size)
    {
        int left, top;
        textureArea(size, left, top);
        const int s = static_cast<int>(size);
        if (sprites.capacity() < 50000)
            sprites.reserve(50000);
        while (sprites.size() < scene.size())
            sprites.emplace_back(*texture);
        for (std::size_t i = 0; i < scene.size(); ++i)
        {
            qv::Sprite& sp = sprites[i];
            sp.setTextureRect(qv::IntRect(left, top, s, s));
            sp.setOrigin(qv::Vector2f(size * 0.5f, size * 0.5f));
            sp.setPosition(scene[i].x, scene[i].y);
            sp.setRotation(scene[i].rotation);
            sp.getTransform(); // computed once here, as in any steady-state frame
        }
    }

    void drawLoop(std::size_t n)
    {
        qv::RenderWindow& w = *window;
        for (std::size_t i = 0; i < n; ++i)
            w.draw(sprites[i], qv::RenderStates::Default);
    }

    // The batch filled from the sprites and drawn, as a program does each frame.
    void batchLoop(std::size_t n)
    {
        batch.clear();
        for (std::size_t i = 0; i < n; ++i)
            batch.add(sprites[i]);
        window->draw(batch, qv::RenderStates::Default);
    }

    // The clear and the context switch before the clock, as the raw arms
    // have them: a clear that finds another context current waits for the
    // window's activation, which setActive gives it.
    void startFrame()
    {
        window->clear(qv::Color(0, 0, 0, 255));
        window->setActive(true);
        glFinish();
    }

    // One timed frame of one draw per sprite: the loop plus glFinish, in seconds.
    double frame(std::size_t n)
    {
        startFrame();
        const double t0 = now();
        drawLoop(n);
        glFinish();
        const double t1 = now();
        window->setActive(false);
        return t1 - t0;
    }

    double batchFrame(std::size_t n)
    {
        startFrame();
        const double t0 = now();
        batchLoop(n);
        glFinish();
        const double t1 = now();
        window->setActive(false);
        return t1 - t0;
    }

    // The sprites drawn into the render texture, whose texture is then drawn
    // into the window; both contexts finished.
    double renderTextureFrame(std::size_t n)
    {
        window->clear(qv::Color(0, 0, 0, 255));
        renderTexture->clear(qv::Color(0, 0, 0, 255));
        glFinish();
        const double t0 = now();
        for (std::size_t i = 0; i < n; ++i)
            renderTexture->draw(sprites[i], qv::RenderStates::Default);
        renderTexture->display();
        glFinish();
        window->draw(qv::Sprite(renderTexture->getTexture()), qv::RenderStates::Default);
        glFinish();
        const double t1 = now();
        window->setActive(false);
        return t1 - t0;
    }

    Picture picture()
    {
        window->setActive(true);
        const Picture p = readBackPicture();
        window->setActive(false);
        return p;
    }
};

// Nanoseconds per sprite of body, repeated until about 200,000 sprites have
// gone through it; OpenGL is expected to do nothing.
template <typename Body>
double nsPerSprite(std::size_t n, Body&& body)
{
    const std::size_t passes = std::max<std::size_t>(1, 200000 / n);
    const double t0 = now();
    for (std::size_t p = 0; p < passes; ++p)
        body();
    return (now() - t0) / static_cast<double>(passes * n) * 1e9;
}

// Interleaved samples with every gl* function doing nothing. NOTE: the
// library sent states that never reached the driver, so what it remembers
// having sent is not what the driver holds: as for a program that made
// OpenGL calls of its own, resetGLStates() says so afterwards.
std::vector<std::vector<double>> interleaveNoop(LibrarySide& lib, const std::vector<std::function<double()>>& arms,
                                                int rounds)
{
    spy::setMode(spy::Mode::Noop);
    std::vector<std::vector<double>> t = interleave(arms, rounds, 3);
    spy::setMode(spy::Mode::Real);
    lib.window->setActive(true);
    lib.window->resetGLStates();
    lib.window->setActive(false);
    return t;
}

// 1. OpenGL calls per steady-state sprite draw, counted by the import spy.
void libraryCallsPerDraw(LibrarySide& lib, float size)
{
    const char* section = "1 calls per draw";
    const std::size_t n = 1000;
    lib.setScene(makeScene(n, size), size);
    lib.frame(n); // warm-up: the first draw after creation resets the states
    lib.frame(n);

    // The whole draw loop after a clear: the first draw binds the texture again.
    lib.window->clear(qv::Color(0, 0, 0, 255));
    const spy::Counted loop = spy::count([&] { lib.drawLoop(n); });

    // Steady state: every draw after the first of the frame.
    lib.window->clear(qv::Color(0, 0, 0, 255));
    lib.window->draw(lib.sprites[0], qv::RenderStates::Default);
    const spy::Counted steady = spy::count([&] {
        for (std::size_t i = 1; i < n; ++i)
            lib.window->draw(lib.sprites[i], qv::RenderStates::Default);
    });
    glFinish();
    lib.window->setActive(false);

    const double draws = static_cast<double>(n - 1);
    const double glPerDraw = static_cast<double>(steady.gl) / draws;
    const std::string l = label(n, size);
    value(section, "library: OpenGL calls per steady-state draw, " + l, glPerDraw, "calls");
    value(section, "library: WGL calls per steady-state draw, " + l, static_cast<double>(steady.wgl) / draws, "calls");
    value(section, "library: OpenGL calls per draw over a frame's loop (first draw rebinds), " + l,
          static_cast<double>(loop.gl) / static_cast<double>(n), "calls");
    note(section, "library " + l + ", draws 2.." + std::to_string(n) + ": " + steady.calls);
    note(section, "library " + l + ", whole loop after clear: " + loop.calls);
    ratio(section, "library OpenGL calls per steady-state draw, " + l, {glPerDraw}, Goal::Exactly, 1.0);
}

// The raw arm's shape, for reference.
void rawCallsPerDraw(RawSide& raw)
{
    const std::size_t n = 1000;
    const std::vector<SpriteInstance> scene = makeScene(n, 32.f);
    raw.context.makeCurrent();
    raw.arms.setStates(SceneWidth, SceneHeight);
    raw.arms.setSize(32.f);
    const spy::Counted calls = spy::count([&] { raw.arms.drawR1(scene); });
    value("1 calls per draw", "R1: OpenGL calls per sprite draw (incl. 3 pointer calls per frame), " + label(n, 32.f),
          static_cast<double>(calls.gl) / static_cast<double>(n), "calls");
    glFinish();
    wglMakeCurrent(nullptr, nullptr);
}

// 2. The four vertices of a sprite of that size, as the library's sprite makes them.
std::array<qv::Vertex, 4> spriteQuad(float size)
{
    int left, top;
    textureArea(size, left, top);
    std::array<qv::Vertex, 4> quad;
    const float lx[4] = {0, 0, size, size}, ly[4] = {0, size, 0, size};
    for (int i = 0; i < 4; ++i)
    {
        quad[i].position = qv::Vector2f(lx[i], ly[i]);
        quad[i].texCoords = qv::Vector2f(static_cast<float>(left) + lx[i], static_cast<float>(top) + ly[i]);
    }
    return quad;
}

// 2. The library's processor cost per draw, OpenGL doing nothing, against a
//    loop that transforms four points and calls the same do-nothing draw, and
//    against the design floor.
void processorCost(LibrarySide& lib, RawSide& raw, std::size_t n, const Options& options)
{
    const char* section = "2 processor cost";
    const float size = 32.f;
    const std::vector<SpriteInstance> scene = makeScene(n, size);
    lib.setScene(scene, size);
    raw.arms.setSize(size);
    lib.frame(n);
    lib.window->setActive(true);
    // The floor: the steps the library takes for one sprite drawn with the
    // default states, written inline in one loop: whether the target is still
    // active (the thread's generation, one TLS read, and the platform's
    // current context), the sprite's transform read, four points transformed
    // into the cache, the blend mode, texture and vertex pointers compared
    // with what was sent, the draw. What no amount of inlining in the library
    // can go below. (Its figures depend on the shape of this code: keep it as
    // it stands.)
    const std::array<qv::Vertex, 4> quad = spriteQuad(size);
    const DWORD tlsIndex = TlsAlloc();
    const void* expected = TlsGetValue(tlsIndex);
    const HGLRC expectedContext = wglGetCurrentContext();
    qv::Vertex cache[4];
    const qv::BlendMode lastBlend;
    const std::uint64_t lastTexture = 7;
    const void* lastPointer = cache;
    auto floorLoop = [&] {
        for (std::size_t i = 0; i < n; ++i)
        {
            const qv::Sprite& sprite = lib.sprites[i];
            if (TlsGetValue(tlsIndex) != expected || wglGetCurrentContext() != expectedContext)
                continue;
            const float* m = sprite.getTransform().getMatrix();
            for (int v = 0; v < 4; ++v)
            {
                const qv::Vector2f p = quad[v].position;
                cache[v].position = qv::Vector2f(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
                cache[v].color = quad[v].color;
                cache[v].texCoords = quad[v].texCoords;
            }
            if (qv::RenderStates::Default.blendMode != lastBlend || (sprite.getTexture() ? 7u : 0u) != lastTexture ||
                lastPointer != cache)
                keep(m);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            keep(cache);
        }
    };
    enum
    {
        Library,
        Baseline,
        Floor
    };
    const std::vector<std::vector<double>> t =
        interleaveNoop(lib, {[&] { return nsPerSprite(n, [&] { lib.drawLoop(n); }); },
                        [&] { return nsPerSprite(n, [&] { raw.arms.drawR1(scene); }); },
                        [&] { return nsPerSprite(n, floorLoop); }},
                       options.cpuRounds);
    lib.window->setActive(false);
    TlsFree(tlsIndex);

    const std::string l = label(n, size);
    row(section, "library draw(sprite), GL no-op, " + l, t[Library], "ns/sprite");
    row(section, "baseline: 4-point transform + no-op draw, " + l, t[Baseline], "ns/sprite");
    ratio(section, "library / baseline, " + l, ratios(t[Library], t[Baseline]), Goal::AtMost, 1.5);
    row(section,
        "floor: the library's steps inline (TLS and current-context check, 4 points, compares, draw), " + l,
        t[Floor], "ns/sprite");
    ratio(section, "library / floor, " + l, ratios(t[Library], t[Floor]), Goal::AtMost, 1.2);
    ratio(section, "design floor / baseline, " + l, ratios(t[Floor], t[Baseline]));
}

void spriteSizes()
{
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "sizeof(qv::Sprite) = %zu bytes, sizeof(qv::RenderStates) = %zu bytes, scene record = %zu bytes",
                  sizeof(qv::Sprite), sizeof(qv::RenderStates), sizeof(SpriteInstance));
    note("2 processor cost", buf);
}

// A raw arm's picture: the raw window is shared by the three raw arms, so
// each draws one more, unmeasured, frame to be read.
Picture rawPicture(RawSide& raw, RawSide::Arm arm, const std::vector<SpriteInstance>& scene, float size)
{
    raw.frame(arm, scene, size);
    return raw.picture();
}

// 3. Time per sprite with the real driver: the library against R1, R2 and
//    R2i. Returns the medians (library, R1) for the flatness figures.
std::pair<double, double> drawTimes(LibrarySide& lib, RawSide& raw, std::size_t n, float size, const Options& options)
{
    const char* section = "3 draw time";
    const std::vector<SpriteInstance> scene = makeScene(n, size);
    lib.setScene(scene, size);
    enum
    {
        Library,
        R1,
        R2,
        R2i
    };
    std::vector<std::vector<double>> t =
        interleave({[&] { return lib.frame(n); }, [&] { return raw.frame(RawSide::R1, scene, size); },
                    [&] { return raw.frame(RawSide::R2, scene, size); },
                    [&] { return raw.frame(RawSide::R2i, scene, size); }},
                   options.roundsFor(n));
    const std::string l = label(n, size);
    const std::vector<Picture> pictures{lib.picture(), rawPicture(raw, RawSide::R1, scene, size),
                                        rawPicture(raw, RawSide::R2, scene, size),
                                        rawPicture(raw, RawSide::R2i, scene, size)};
    const std::vector<bool> ok =
        checkPictures(section, l, {"library", "R1", "R2", "R2i"}, pictures, {true, true, true, true}, R1);
    for (auto& samples : t)
        samples = perSpriteUs(samples, n);
    checkedRow(ok[Library], section, "library, " + l, t[Library], "us/sprite");
    checkedRow(ok[R1], section, "R1 (one strip per sprite), " + l, t[R1], "us/sprite");
    checkedRow(ok[R2], section, "R2 (one draw for all, not indexed), " + l, t[R2], "us/sprite");
    checkedRow(ok[R2i], section, "R2i (indexed, 16-bit, as the batch), " + l, t[R2i], "us/sprite");
    checkedRatio(ok[Library] && ok[R1], section, "library / R1, " + l, ratios(t[Library], t[R1]), Goal::AtMost, 1.05);
    checkedRatio(ok[R1] && ok[R2], section, "R1 / R2 (what batching would gain), " + l, ratios(t[R1], t[R2]));
    return {summarize(t[Library]).median, summarize(t[R1]).median};
}

// Flatness: time per sprite at the largest count against the smallest, per size.
void flatness(const std::vector<std::pair<double, double>>& medians, float size)
{
    const char* section = "3 draw time";
    const std::string l = std::to_string(static_cast<int>(size)) + "px";
    ratio(section, "library per-sprite time N=50000 / N=1000, " + l, {medians.back().first / medians.front().first});
    ratio(section, "R1 per-sprite time N=50000 / N=1000, " + l, {medians.back().second / medians.front().second});
}

// 4. SpriteBatch: OpenGL calls per frame after a clear (the clear's own
//    calls made before counting) and when drawn again.
void batchCalls(LibrarySide& lib, float size)
{
    const char* section = "9 sprite batch";
    const std::size_t n = 1000;
    lib.setScene(makeScene(n, size), size);
    lib.batchFrame(n);
    lib.batchFrame(n);
    // A frame: the clear unbinds, the batch binds again and draws.
    lib.startFrame();
    const spy::Counted frame = spy::count([&] { lib.batchLoop(n); });
    const spy::Counted again = spy::count([&] { lib.batchLoop(n); });
    glFinish();
    lib.window->setActive(false);

    const std::string l = label(n, size);
    note(section, "batch " + l + ", frame after clear: " + frame.calls);
    ratio(section, "batch: OpenGL calls per frame after a clear, the clear's own not counted, one texture, " + l,
          {static_cast<double>(frame.gl)}, Goal::AtMost, 3.0);
    value(section, "batch: OpenGL calls per batch draw, nothing in between, " + l, static_cast<double>(again.gl),
          "calls");
}

// 4. What a batch keeps per sprite, from the heap, over n sprites: once
//    filled, after a draw, and after a draw under a caller's transform (which
//    may keep vertices of its own). Its storage grows by doubling, so at a
//    power of two it is exactly full.
void batchStorage(LibrarySide& lib)
{
    const char* section = "9 sprite batch";
    const std::size_t n = 65536;
    lib.setScene(makeScene(50000, 32.f), 32.f);
    const std::size_t before = heap::liveBytes();
    {
        qv::SpriteBatch batch;
        for (std::size_t i = 0; i < n; ++i)
            batch.add(lib.sprites[i % 50000]);
        const auto perSprite = [&] {
            return static_cast<double>(heap::liveBytes() - before) / static_cast<double>(n);
        };
        const double filled = perSprite();
        lib.startFrame();
        lib.window->draw(batch, qv::RenderStates::Default);
        const double drawn = perSprite();
        qv::RenderStates moved;
        moved.transform.translate(3.f, 2.f);
        lib.window->draw(batch, moved);
        const double transformed = perSprite();
        glFinish();
        lib.window->setActive(false);
        const std::string l = "N=" + std::to_string(n);
        value(section, "batch storage per sprite, filled, " + l, filled, "bytes");
        value(section, "batch storage per sprite, after a draw, " + l, drawn, "bytes");
        ratio(section, "batch storage per sprite, after a draw under a caller's transform, " + l, {transformed},
              Goal::AtMost, 64.0);
    }
}

// The batch's input read by a plain loop: each sprite's transform and
// texture rectangle from the same qv::Sprite records, four corners into one
// array of the library's vertex layout, one indexed draw per 16,384 sprites.
struct SpriteRecordLoop
{
    std::vector<qv::Vertex> vertices;
    std::vector<std::uint16_t> indices;

    void draw(const std::vector<qv::Sprite>& sprites, std::size_t n, const qv::Texture& texture)
    {
        if (indices.empty())
            for (std::size_t sprite = 0; sprite < RawArms::ChunkSprites; ++sprite)
                for (std::uint16_t corner : {0, 1, 2, 2, 1, 3})
                    indices.push_back(static_cast<std::uint16_t>(sprite * 4 + corner));
        vertices.resize(n * 4);
        const float su = 1.f / static_cast<float>(texture.getSize().x);
        const float sv = 1.f / static_cast<float>(texture.getSize().y);
        qv::Vertex* out = vertices.data();
        for (std::size_t i = 0; i < n; ++i)
        {
            const qv::Sprite& sprite = sprites[i];
            const float* m = sprite.getTransform().getMatrix();
            const qv::IntRect r = sprite.getTextureRect();
            const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
            const float lx[4] = {0, 0, w, w}, ly[4] = {0, h, 0, h};
            for (int c = 0; c < 4; ++c)
            {
                out->position.x = m[0] * lx[c] + m[4] * ly[c] + m[12];
                out->position.y = m[1] * lx[c] + m[5] * ly[c] + m[13];
                out->color = sprite.getColor();
                out->texCoords.x = (static_cast<float>(r.left) + lx[c]) * su;
                out->texCoords.y = (static_cast<float>(r.top) + ly[c]) * sv;
                ++out;
            }
        }
        for (std::size_t first = 0; first < n; first += RawArms::ChunkSprites)
        {
            const std::size_t count = std::min(RawArms::ChunkSprites, n - first);
            RawArms::pointAt(reinterpret_cast<const RawVertex*>(vertices.data() + first * 4));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, indices.data());
        }
        keep(vertices);
    }
};

// 4. The batch's processor cost with OpenGL doing nothing, against the plain
//    loop over the same sprite records.
void batchProcessorCost(LibrarySide& lib, RawSide& raw, std::size_t n, const Options& options)
{
    const char* section = "9 sprite batch";
    const float size = 32.f;
    const std::vector<SpriteInstance> scene = makeScene(n, size);
    lib.setScene(scene, size);
    raw.arms.setSize(size);
    lib.batchFrame(n);
    SpriteRecordLoop loop;
    enum
    {
        Batch,
        RecordLoop,
        PerSprite
    };
    const std::vector<std::vector<double>> t =
        interleaveNoop(lib, {[&] {
                            lib.window->setActive(true);
                            return nsPerSprite(n, [&] { lib.batchLoop(n); });
                        },
                        [&] {
                            raw.context.makeCurrent();
                            return nsPerSprite(n, [&] { loop.draw(lib.sprites, n, *lib.texture); });
                        },
                        [&] {
                            lib.window->setActive(true);
                            return nsPerSprite(n, [&] { lib.drawLoop(n); });
                        }},
                       options.cpuRounds);
    wglMakeCurrent(nullptr, nullptr);

    const std::string l = label(n, size);
    row(section, "batch fill + draw, GL no-op, " + l, t[Batch], "ns/sprite");
    row(section, "plain loop over the same qv::Sprite records into one indexed array, GL no-op, " + l,
        t[RecordLoop], "ns/sprite");
    ratio(section, "batch / plain loop over the same records, GL no-op, " + l, ratios(t[Batch], t[RecordLoop]),
          Goal::AtMost, 1.3);
    row(section, "  library draw(sprite) per sprite, GL no-op, " + l, t[PerSprite], "ns/sprite");
}

// 4. Time per sprite of the batch against R2i (the same layout, raw), R2 and
//    one draw per sprite.
void batchTimes(LibrarySide& lib, RawSide& raw, std::size_t n, float size, const Options& options)
{
    const char* section = "9 sprite batch";
    const std::vector<SpriteInstance> scene = makeScene(n, size);
    lib.setScene(scene, size);
    enum
    {
        Batch,
        R2i,
        R2,
        PerSprite
    };
    std::vector<std::vector<double>> t =
        interleave({[&] { return lib.batchFrame(n); }, [&] { return raw.frame(RawSide::R2i, scene, size); },
                    [&] { return raw.frame(RawSide::R2, scene, size); }, [&] { return lib.frame(n); }},
                   options.roundsFor(n));
    const std::string l = label(n, size) + ", " + threadsLabel();
    // The library's window holds the last timed per-sprite frame; the batch
    // draws one more to be read.
    const Picture perSprite = lib.picture();
    lib.batchFrame(n);
    const std::vector<Picture> pictures{lib.picture(), rawPicture(raw, RawSide::R2i, scene, size),
                                        rawPicture(raw, RawSide::R2, scene, size), perSprite};
    const std::vector<bool> ok =
        checkPictures(section, l, {"batch", "R2i", "R2", "per-sprite"}, pictures, {true, true, true, true}, R2i);
    for (auto& samples : t)
        samples = perSpriteUs(samples, n);
    checkedRow(ok[Batch], section, "batch (filled each frame), " + l, t[Batch], "us/sprite");
    checkedRow(ok[R2i], section, "R2i (indexed, 16-bit, one draw per 16,384), " + l, t[R2i], "us/sprite");
    checkedRow(ok[R2], section, "R2 (one draw for all, not indexed), " + l, t[R2], "us/sprite");
    checkedRow(ok[PerSprite], section, "library one draw per sprite, " + l, t[PerSprite], "us/sprite");
    checkedRatio(ok[Batch] && ok[R2i], section, "batch / R2i, " + l, ratios(t[Batch], t[R2i]), Goal::AtMost, 1.0);
    checkedRatio(ok[Batch] && ok[R2], section, "  batch / R2, " + l, ratios(t[Batch], t[R2]));
    checkedRatio(ok[Batch] && ok[PerSprite], section, "  batch / one draw per sprite, " + l,
                 ratios(t[Batch], t[PerSprite]));
}

// 5. RenderTexture: 1,000 sprites drawn into it and its texture drawn into
//    the window, against the same sprites drawn straight into the window.
void renderTextureTimes(LibrarySide& lib, float size, const Options& options)
{
    const char* section = "10 render texture";
    const std::size_t n = 1000;
    lib.setScene(makeScene(n, size), size);
    enum
    {
        Through,
        Direct
    };
    std::vector<std::vector<double>> t =
        interleave({[&] { return lib.renderTextureFrame(n) * 1e3; }, [&] { return lib.frame(n) * 1e3; }},
                   options.rounds * 3);
    const std::string l = label(n, size) + ", " + threadsLabel();
    row(section, "into a render texture, then its texture into the window, " + l, t[Through], "ms/frame");
    row(section, "straight into the window, " + l, t[Direct], "ms/frame");
    ratio(section, "render texture / straight, " + l, ratios(t[Through], t[Direct]));
}

// 5. RenderTexture::create, 256 x 256: on the thread of the window after it
//    drew (the render texture draws in the window's context), and on a thread
//    with no context (the shared context is borrowed for the call). Each
//    sample is one creation; the destruction is timed apart.
void renderTextureCreation(LibrarySide& lib, const Options& options)
{
    const char* section = "10 render texture";
    const int samples = options.rounds * 8;
    const auto createTimes = [samples](std::vector<double>& creations, std::vector<double>& destructions) {
        for (int i = 0; i < samples; ++i)
        {
            auto target = std::make_unique<qv::RenderTexture>();
            const double t0 = now();
            const bool created = target->create(256, 256);
            const double t1 = now();
            target.reset();
            const double t2 = now();
            if (!created)
                return;
            creations.push_back((t1 - t0) * 1e3);
            destructions.push_back((t2 - t1) * 1e3);
        }
    };
    std::vector<double> withWindow, withWindowDestroy, noContext, noContextDestroy;
    lib.window->clear(qv::Color(0, 0, 0, 255));
    createTimes(withWindow, withWindowDestroy);
    lib.window->setActive(false);
    std::thread([&] { createTimes(noContext, noContextDestroy); }).join();

    row(section, "RenderTexture::create 256 x 256, window's context current", withWindow, "ms");
    row(section, "  its destruction", withWindowDestroy, "ms");
    row(section, "RenderTexture::create 256 x 256, thread without a context", noContext, "ms");
    row(section, "  its destruction", noContextDestroy, "ms");
    ratio(section, "RenderTexture::create, window's context current (ms)", withWindow, Goal::AtMost, 1.0);
    ratio(section, "RenderTexture::create, thread without a context (ms)", noContext, Goal::AtMost, 1.0);

    // A thousand alive at once, each drawn into once.
    std::vector<std::unique_ptr<qv::RenderTexture>> alive;
    const double t0 = now();
    for (int i = 0; i < 1000; ++i)
    {
        alive.push_back(std::make_unique<qv::RenderTexture>());
        if (!alive.back()->create(64, 64))
            break;
        alive.back()->clear(qv::Color(static_cast<std::uint8_t>(i), 0, 0, 255));
        alive.back()->display();
    }
    const double t1 = now();
    value(section, "render textures alive at once (64 x 64, each cleared and displayed)",
          static_cast<double>(alive.size()), "textures");
    value(section, "  time to make and draw them all", (t1 - t0) * 1e3, "ms");
    alive.clear();
    lib.window->setActive(false);
}

#ifdef QVB_WITH_SDL2
// SDL2's renderer on a top-level window of the same size that it adopts,
// beside the library's and the raw arms' windows, on the same llvmpipe.
struct PeerSide
{
    SdlArm sdl;
    bool ready = false;

    bool init(const std::vector<std::uint8_t>& pixels)
    {
        SDL_SetMainReady();
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        HWND w = createTopLevel("SDL2", 2 * (SceneWidth + 40), 0, SceneWidth, SceneHeight);
        ready = sdl.create("SDL2, adopted window", true, 0, pixels, w);
        return ready;
    }

    ~PeerSide()
    {
        sdl.destroy();
        SDL_Quit();
    }
};

// 11. The library's batch and one draw per sprite against SDL2's renderer
//     at its best (one SDL_RenderGeometry call) and as most programs call it
//     (SDL_RenderCopyExF per sprite, its batching on), with R2i, interleaved.
void peerTimes(LibrarySide& lib, RawSide& raw, PeerSide& peer, std::size_t n, float size, const Options& options)
{
    const char* section = "11 peer in the same process";
    const std::vector<SpriteInstance> scene = makeScene(n, size);
    lib.setScene(scene, size);
    enum
    {
        Batch,
        PerSprite,
        SdlGeometry,
        SdlCopy,
        R2i
    };
    std::vector<std::vector<double>> t =
        interleave({[&] { return lib.batchFrame(n); }, [&] { return lib.frame(n); },
                    [&] { return peer.sdl.geometryFrame(scene, size); }, [&] { return peer.sdl.frame(scene, size); },
                    [&] { return raw.frame(RawSide::R2i, scene, size); }},
                   options.roundsFor(n));
    const std::string l = label(n, size) + ", " + threadsLabel();
    const Picture perSprite = lib.picture();
    lib.batchFrame(n);
    const Picture batch = lib.picture();
    peer.sdl.geometryFrame(scene, size);
    Picture geometry;
    geometry.lit = peer.sdl.litPixels();
    peer.sdl.frame(scene, size);
    Picture copy;
    copy.lit = peer.sdl.litPixels();
    const std::vector<bool> ok =
        checkPictures(section, l, {"batch", "per-sprite", "SDL geometry", "SDL copy", "R2i"},
                      {batch, perSprite, geometry, copy, rawPicture(raw, RawSide::R2i, scene, size)},
                      {true, true, false, false, true}, R2i);
    for (auto& samples : t)
        samples = perSpriteUs(samples, n);
    checkedRow(ok[Batch], section, "library batch, " + l, t[Batch], "us/sprite");
    checkedRow(ok[PerSprite], section, "library one draw per sprite, " + l, t[PerSprite], "us/sprite");
    checkedRow(ok[SdlGeometry], section, "SDL2 renderer, one SDL_RenderGeometry, " + l, t[SdlGeometry], "us/sprite");
    checkedRow(ok[SdlCopy], section, "SDL2 renderer, batched, SDL_RenderCopyExF per sprite, " + l, t[SdlCopy],
               "us/sprite");
    checkedRow(ok[R2i], section, "R2i, " + l, t[R2i], "us/sprite");
    checkedRatio(ok[Batch] && ok[SdlGeometry], section, "library batch / SDL2 SDL_RenderGeometry, " + l,
                 ratios(t[Batch], t[SdlGeometry]), size <= 8.f ? Goal::AtMost : Goal::None, 0.9);
    checkedRatio(ok[PerSprite] && ok[SdlCopy], section, "library one draw per sprite / SDL2 SDL_RenderCopyExF, " + l,
                 ratios(t[PerSprite], t[SdlCopy]), Goal::AtMost, 1.0);
    checkedRatio(ok[SdlGeometry] && ok[R2i], section, "  SDL2 SDL_RenderGeometry / R2i, " + l,
                 ratios(t[SdlGeometry], t[R2i]));
}
#endif

void runSections(LibrarySide& lib, RawSide& raw, const Options& options)
{
    if (options.wants('1'))
    {
        for (float size : Sizes)
            libraryCallsPerDraw(lib, size);
        rawCallsPerDraw(raw);
    }
    if (options.wants('2'))
    {
        for (std::size_t n : Counts)
            processorCost(lib, raw, n, options);
        spriteSizes();
    }
    if (options.wants('3'))
        for (float size : Sizes)
        {
            std::vector<std::pair<double, double>> medians;
            for (std::size_t n : Counts)
                medians.push_back(drawTimes(lib, raw, n, size, options));
            flatness(medians, size);
        }
    if (options.wants('4'))
    {
        for (float size : Sizes)
            batchCalls(lib, size);
        for (std::size_t n : Counts)
            batchProcessorCost(lib, raw, n, options);
        batchStorage(lib);
    }
    // The batch at the llvmpipe limit: 1 px sprites too, where submitting
    // the draw costs most against the pixels.
    if (options.wants('4') || options.wants('t'))
        for (float size : {1.f, 8.f, 32.f})
            for (std::size_t n : Counts)
                batchTimes(lib, raw, n, size, options);
    if (options.wants('5'))
    {
        renderTextureCreation(lib, options);
        lib.renderTexture = std::make_unique<qv::RenderTexture>();
        if (!lib.renderTexture->create(SceneWidth, SceneHeight))
            note("10 render texture", "render texture could not be created: not measured");
        else
            for (float size : Sizes)
                renderTextureTimes(lib, size, options);
        lib.renderTexture.reset();
    }
#ifdef QVB_WITH_SDL2
    if (options.wants('p'))
    {
        PeerSide peer;
        if (!peer.init(makeSpritePixels()))
            note("11 peer in the same process", std::string("SDL2 could not be set up: ") + SDL_GetError());
        else
            for (float size : Sizes)
                for (std::size_t n : Counts)
                    peerTimes(lib, raw, peer, n, size, options);
    }
#endif
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0)
        {
            options.rounds = 5;
            options.cpuRounds = 7;
        }
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            options.only = argv[++i];

    const char* lp = std::getenv("LP_NUM_THREADS");
    info("LP_NUM_THREADS (draw)", lp ? lp : "(unset)");

    const std::vector<std::uint8_t> pixels = makeSpritePixels();
    RawSide raw;
    if (!raw.init(pixels))
    {
        std::fprintf(stderr, "bench-draw: the raw OpenGL context could not be created\n");
        return 1;
    }
    LibrarySide lib;
    if (!lib.init(pixels))
    {
        std::fprintf(stderr, "bench-draw: the library's render window could not be set up\n");
        return 1;
    }
    pumpMessages();
    runSections(lib, raw, options);
    raw.context.makeCurrent();
    raw.arms.destroy();
    raw.context.destroy();
    return 0;
}
