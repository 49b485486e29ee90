// Sprite drawing: OpenGL calls per draw (import spy), the library's own
// processor cost per draw (OpenGL forwarded to do-nothing functions), and the
// time per sprite with the real driver, side by side with the raw arms R1
// and R2 in the same process, the arms interleaved round by round.
#include "../common/bench.hpp"
#include "gl_spy.hpp"
#include "raw_wgl.hpp"

#include "../common/raw_arms.hpp"
#include "../common/scene.hpp"

#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Texture.hpp>
#include <memory>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace qvb;

// A chain of twelve small functions, each out of line and on its own
// 4 KiB-aligned stretch of code, doing next to nothing: the shape (not the
// work) of a call path spread over many translation units. R1 with this
// chain in front of every draw shows what such a path costs once the
// driver's own code has been through the caches in between.
struct ChainState
{
    float v[16];
    float acc;
};
#define QVB_CHAIN(k, next)                                                                                              \
    __attribute__((noinline, aligned(4096))) float chain##k(ChainState* s)                                              \
    {                                                                                                                   \
        s->acc += s->v[k];                                                                                              \
        return next;                                                                                                    \
    }
QVB_CHAIN(11, s->acc)
QVB_CHAIN(10, chain11(s))
QVB_CHAIN(9, chain10(s))
QVB_CHAIN(8, chain9(s))
QVB_CHAIN(7, chain8(s))
QVB_CHAIN(6, chain7(s))
QVB_CHAIN(5, chain6(s))
QVB_CHAIN(4, chain5(s))
QVB_CHAIN(3, chain4(s))
QVB_CHAIN(2, chain3(s))
QVB_CHAIN(1, chain2(s))
QVB_CHAIN(0, chain1(s))
#undef QVB_CHAIN

struct Options
{
    int rounds = 25;     // rounds of interleaved samples with the real driver
    int cpuRounds = 31;  // rounds of the processor-cost comparison
    bool quick = false;
    std::string only = "12345"; // the measurements to run
};

// The raw window and its context, drawing the scene with R1 or R2.
struct RawSide
{
    RawContext context;
    RawArms arms;
    // R1 again in a context that shares its lists with another one, as every
    // context of the library shares with the hidden shared context.
    RawContext hidden;
    RawContext sharing;
    RawArms sharingArms;

    bool init(const std::vector<std::uint8_t>& pixels)
    {
        HWND w = createTopLevel("raw arms", 0, 0, SceneWidth, SceneHeight);
        if (!context.create(w))
            return false;
        if (!checkRenderer("raw arms"))
            return false;
        info("pixel format (raw arms)", describePixelFormat(w));
        arms.init(pixels);
        HWND hiddenWindow = createTopLevel("hidden", 0, 0, 16, 16);
        ShowWindow(hiddenWindow, SW_HIDE);
        if (!hidden.create(hiddenWindow))
            return false;
        if (!sharing.create(createTopLevel("raw arms, shared lists", 0, SceneHeight + 40, SceneWidth, SceneHeight),
                            hidden.rc))
            return false;
        sharingArms.init(pixels);
        wglMakeCurrent(nullptr, nullptr);
        return true;
    }

    // R1 with the call chain before each sprite's draw.
    ChainState chainState = {};
    void drawR1Chained(const std::vector<SpriteInstance>& sprites)
    {
        arms.pointAtQuad();
        for (const SpriteInstance& sp : sprites)
        {
            keep(chain0(&chainState));
            arms.drawOne(sp);
        }
    }

    double chainedFrame(const std::vector<SpriteInstance>& sprites, float size)
    {
        context.makeCurrent();
        arms.setStates(SceneWidth, SceneHeight);
        arms.setSize(size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const double t0 = now();
        drawR1Chained(sprites);
        glFinish();
        const double t1 = now();
        wglMakeCurrent(nullptr, nullptr);
        return t1 - t0;
    }

    double sharedFrame(const std::vector<SpriteInstance>& sprites, float size)
    {
        sharing.makeCurrent();
        sharingArms.setStates(SceneWidth, SceneHeight);
        sharingArms.setSize(size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const double t0 = now();
        sharingArms.drawR1(sprites);
        glFinish();
        const double t1 = now();
        wglMakeCurrent(nullptr, nullptr);
        return t1 - t0;
    }

    // One timed frame: the draw loop plus glFinish, in seconds. With
    // libraryStates, R1 runs with the OpenGL states the library uses instead
    // of the plain ones: separate blend factors for alpha (One,
    // OneMinusSrcAlpha), texel coordinates scaled by the texture matrix, and
    // the texture unbound and bound again around the clear.
    double frame(bool batched, const std::vector<SpriteInstance>& sprites, float size, bool libraryStates = false)
    {
        context.makeCurrent();
        arms.setStates(SceneWidth, SceneHeight);
        arms.setSize(size, libraryStates);
        if (libraryStates)
        {
            using BlendSeparateFn = void(WINAPI*)(GLenum, GLenum, GLenum, GLenum);
            static const auto blendSeparate = reinterpret_cast<BlendSeparateFn>(
                reinterpret_cast<void*>(wglGetProcAddress("glBlendFuncSeparate")));
            if (blendSeparate)
                blendSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBindTexture(GL_TEXTURE_2D, 0);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const double t0 = now();
        if (libraryStates)
        {
            // What the library's first draw after a clear does.
            arms.bindTexture();
            const float m[16] = {1.f / TextureSize, 0, 0, 0, 0, 1.f / TextureSize, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            glMatrixMode(GL_TEXTURE);
            glLoadMatrixf(m);
            glMatrixMode(GL_MODELVIEW);
        }
        if (batched)
            arms.drawR2(sprites);
        else
            arms.drawR1(sprites);
        glFinish();
        const double t1 = now();
        wglMakeCurrent(nullptr, nullptr);
        return t1 - t0;
    }
};

struct LibrarySide
{
    HWND host = nullptr;
    std::unique_ptr<qv::RenderWindow> window;
    std::unique_ptr<qv::Texture> texture;
    // One contiguous array, as a program keeping many sprites would hold them.
    std::vector<qv::Sprite> sprites;
    float spriteSize = 0;
    // R1's code and texture in the library's own context and window.
    RawArms rawInContext;

    bool init(const std::vector<std::uint8_t>& pixels)
    {
        host = createTopLevel("library", SceneWidth + 40, 0, SceneWidth, SceneHeight);
        qv::ContextSettings settings;
        window.reset(new qv::RenderWindow(host, settings));
        if (!window->setActive(true) || !checkRenderer("library"))
            return false;
        info("pixel format (library)", describePixelFormat(host));
        texture.reset(new qv::Texture());
        if (!texture->create(TextureSize, TextureSize))
            return false;
        texture->update(pixels.data(), TextureSize, TextureSize, 0, 0);
        rawInContext.init(pixels);
        window->resetGLStates();
        window->setActive(false);
        return true;
    }

    // R1 drawn in the library's context; the library's states are set again
    // afterwards (untimed), since R1 changed them behind its cache.
    double rawFrame(const std::vector<SpriteInstance>& scene, float size)
    {
        window->setActive(true);
        rawInContext.setStates(SceneWidth, SceneHeight);
        rawInContext.setSize(size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const double t0 = now();
        rawInContext.drawR1(scene);
        glFinish();
        const double t1 = now();
        window->resetGLStates();
        window->setActive(false);
        return t1 - t0;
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
        spriteSize = size;
    }

    void drawLoop(std::size_t n)
    {
        qv::RenderWindow& w = *window;
        for (std::size_t i = 0; i < n; ++i)
            w.draw(sprites[i], qv::RenderStates::Default);
    }

    double frame(std::size_t n)
    {
        window->clear(qv::Color(0, 0, 0, 255));
        glFinish();
        const double t0 = now();
        drawLoop(n);
        glFinish();
        const double t1 = now();
        window->setActive(false);
        return t1 - t0;
    }

    // The batch filled from the sprites and drawn, as a program does each frame.
    qv::SpriteBatch batch;
    void batchLoop(std::size_t n)
    {
        batch.clear();
        for (std::size_t i = 0; i < n; ++i)
            batch.add(sprites[i]);
        window->draw(batch, qv::RenderStates::Default);
    }

    double batchFrame(std::size_t n)
    {
        window->clear(qv::Color(0, 0, 0, 255));
        glFinish();
        const double t0 = now();
        batchLoop(n);
        glFinish();
        const double t1 = now();
        window->setActive(false);
        return t1 - t0;
    }

    // The sprites drawn into a render texture, whose texture is then drawn
    // into the window; both contexts finished.
    std::unique_ptr<qv::RenderTexture> renderTexture;
    double renderTextureFrame(std::size_t n)
    {
        renderTexture->clear(qv::Color(0, 0, 0, 255));
        window->clear(qv::Color(0, 0, 0, 255));
        glFinish();
        const double t0 = now();
        for (std::size_t i = 0; i < n; ++i)
            renderTexture->draw(sprites[i], qv::RenderStates::Default);
        renderTexture->display(); // leaves the render texture's context current
        glFinish();
        window->draw(qv::Sprite(renderTexture->getTexture()), qv::RenderStates::Default);
        glFinish();
        const double t1 = now();
        window->setActive(false);
        return t1 - t0;
    }
};

// 1. OpenGL calls per steady-state sprite draw, counted by the import spy.
void countCalls(LibrarySide& lib, RawSide& raw)
{
    const std::size_t n = 1000;
    for (float size : Sizes)
    {
        const std::vector<SpriteInstance> scene = makeScene(n, size);
        lib.setScene(scene, size);
        lib.frame(n); // warm-up: the first draw after creation resets the states
        lib.frame(n);

        // The whole draw loop after a clear: the first draw binds the texture again.
        lib.window->clear(qv::Color(0, 0, 0, 255));
        spy::resetCounts();
        spy::setMode(spy::Mode::Count);
        lib.drawLoop(n);
        spy::setMode(spy::Mode::Real);
        const double loopPerDraw = static_cast<double>(spy::totalGlCalls()) / static_cast<double>(n);
        std::string loopBreakdown;
        for (const auto& c : spy::counts())
            loopBreakdown += c.first + " x" + std::to_string(c.second) + " ";

        // Steady state: every draw after the first of the frame.
        lib.window->clear(qv::Color(0, 0, 0, 255));
        lib.window->draw(lib.sprites[0], qv::RenderStates::Default);
        spy::resetCounts();
        spy::setMode(spy::Mode::Count);
        for (std::size_t i = 1; i < n; ++i)
            lib.window->draw(lib.sprites[i], qv::RenderStates::Default);
        spy::setMode(spy::Mode::Real);
        const double draws = static_cast<double>(n - 1);
        const double glPerDraw = static_cast<double>(spy::totalGlCalls()) / draws;
        const double wglPerDraw = static_cast<double>(spy::totalWglCalls()) / draws;
        std::string breakdown;
        for (const auto& c : spy::counts())
            breakdown += c.first + " x" + std::to_string(c.second) + " ";
        glFinish();
        lib.window->setActive(false);

        const char* section = "1 calls per draw";
        value(section, "library: OpenGL calls per steady-state draw, " + label(n, size), glPerDraw, "calls");
        value(section, "library: WGL calls per steady-state draw, " + label(n, size), wglPerDraw, "calls");
        value(section, "library: OpenGL calls per draw over a frame's loop (first draw rebinds), " + label(n, size),
              loopPerDraw, "calls");
        note(section, "library " + label(n, size) + ", draws 2.." + std::to_string(n) + ": " + breakdown);
        note(section, "library " + label(n, size) + ", whole loop after clear: " + loopBreakdown);
        std::vector<double> r{glPerDraw};
        ratio(section, "library OpenGL calls per steady-state draw, " + label(n, size), r, Goal::Exactly, 1.0);
    }

    // The raw arm's shape, for reference.
    const std::vector<SpriteInstance> scene = makeScene(n, 32.f);
    raw.context.makeCurrent();
    raw.arms.setStates(SceneWidth, SceneHeight);
    raw.arms.setSize(32.f);
    spy::resetCounts();
    spy::setMode(spy::Mode::Count);
    raw.arms.drawR1(scene);
    spy::setMode(spy::Mode::Real);
    value("1 calls per draw", "R1: OpenGL calls per sprite draw (incl. 3 pointer calls per frame), " + label(n, 32.f),
          static_cast<double>(spy::totalGlCalls()) / static_cast<double>(n), "calls");
    glFinish();
    wglMakeCurrent(nullptr, nullptr);
}

// 2. The library's processor cost per draw, OpenGL doing nothing, against a
//    loop that transforms four points and calls the same do-nothing draw.
//    The pieces of the library's path are timed alone as well, to show where
//    the time goes.
void processorCost(LibrarySide& lib, RawSide& raw, const Options& options)
{
    const char* section = "2 processor cost";
    const DWORD tlsIndex = TlsAlloc();
    for (std::size_t n : Counts)
    {
        const float size = 32.f;
        const std::vector<SpriteInstance> scene = makeScene(n, size);
        lib.setScene(scene, size);
        raw.arms.setSize(size);
        lib.frame(n);
        lib.window->setActive(true);

        // The same quads handed straight to the render target, states ready.
        int left, top;
        textureArea(size, left, top);
        qv::Vertex quad[4];
        const float lx[4] = {0, 0, size, size}, ly[4] = {0, size, 0, size};
        for (int i = 0; i < 4; ++i)
        {
            quad[i].position = qv::Vector2f(lx[i], ly[i]);
            quad[i].texCoords = qv::Vector2f(static_cast<float>(left) + lx[i], static_cast<float>(top) + ly[i]);
        }
        std::vector<qv::RenderStates> states(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            states[i].transform = lib.sprites[i].getTransform();
            states[i].texture = lib.texture.get();
        }

        const std::size_t passes = std::max<std::size_t>(1, 200000 / n);
        auto timed = [&](auto&& body) {
            const double t0 = now();
            for (std::size_t p = 0; p < passes; ++p)
                body();
            return (now() - t0) / static_cast<double>(passes * n) * 1e9;
        };
        qv::RenderWindow& w = *lib.window;
        enum Arm
        {
            Library,
            Baseline,
            TargetOnly,
            SpriteLayer,
            Activate,
            Tls,
            Floor,
            Chained,
            ArmCount
        };
        // The design's own steps for one sprite draw, written inline in one
        // loop: copy the states, combine the transform (3 x 3 product), check
        // the thread's current context (one TLS read), transform four points
        // into the cache, compare blend mode and texture with the cache, draw.
        // What no amount of inlining in the library can go below.
        const void* expected = TlsGetValue(tlsIndex);
        qv::Vertex cache[4];
        const qv::BlendMode lastBlend;
        const std::uint64_t lastTexture = 7;
        auto floorLoop = [&] {
            for (std::size_t i = 0; i < n; ++i)
            {
                qv::RenderStates copy(qv::RenderStates::Default);
                const float* a = copy.transform.getMatrix();
                const float* b = states[i].transform.getMatrix();
                // 3 x 3 forms: a00 a01 a02 / a10 a11 a12 / a20 a21 a22 at 0 4 12 / 1 5 13 / 3 7 15.
                const int at[3][3] = {{0, 4, 12}, {1, 5, 13}, {3, 7, 15}};
                float r[3][3];
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        r[y][x] = a[at[y][0]] * b[at[0][x]] + a[at[y][1]] * b[at[1][x]] + a[at[y][2]] * b[at[2][x]];
                copy.texture = lib.texture.get();
                if (TlsGetValue(tlsIndex) != expected)
                    continue;
                for (int v = 0; v < 4; ++v)
                {
                    const qv::Vector2f p = quad[v].position;
                    cache[v].position = qv::Vector2f(r[0][0] * p.x + r[0][1] * p.y + r[0][2], r[1][0] * p.x + r[1][1] * p.y + r[1][2]);
                    cache[v].color = quad[v].color;
                    cache[v].texCoords = quad[v].texCoords;
                }
                if (copy.blendMode != lastBlend || (copy.texture ? 7u : 0u) != lastTexture)
                    keep(r);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                keep(cache);
            }
        };
        auto run = [&](int arm) -> double {
            switch (arm)
            {
            case Library:
                return timed([&] { lib.drawLoop(n); });
            case Baseline:
                return timed([&] { raw.arms.drawR1(scene); });
            case TargetOnly:
                return timed([&] {
                    for (std::size_t i = 0; i < n; ++i)
                        w.draw(quad, 4, qv::TriangleStrip, states[i]);
                });
            case SpriteLayer:
                // What Sprite::draw adds before the target: the states copy and the combine.
                return timed([&] {
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        qv::RenderStates copy(qv::RenderStates::Default);
                        copy.transform *= lib.sprites[i].getTransform();
                        copy.texture = lib.texture.get();
                        keep(copy);
                    }
                });
            case Activate:
                return timed([&] {
                    for (std::size_t i = 0; i < n; ++i)
                        keep(w.setActive(true));
                });
            case Tls:
                return timed([&] {
                    for (std::size_t i = 0; i < n; ++i)
                        keep(TlsGetValue(tlsIndex));
                });
            case Floor:
                return timed(floorLoop);
            case Chained:
                return timed([&] { raw.drawR1Chained(scene); });
            default:
                return 0;
            }
        };
        std::vector<double> t[ArmCount];
        spy::setMode(spy::Mode::Noop);
        for (int warm = 0; warm < 3; ++warm)
            for (int a = 0; a < ArmCount; ++a)
                run(a);
        for (int r = 0; r < options.cpuRounds; ++r)
            for (int k = 0; k < ArmCount; ++k)
            {
                const int arm = (r + k) % ArmCount;
                t[arm].push_back(run(arm));
            }
        spy::setMode(spy::Mode::Real);
        lib.window->setActive(false);

        const std::string l = label(n, size);
        row(section, "library draw(sprite), GL no-op, " + l, t[Library], "ns/sprite");
        row(section, "baseline: 4-point transform + no-op draw, " + l, t[Baseline], "ns/sprite");
        ratio(section, "library / baseline, " + l, ratios(t[Library], t[Baseline]), Goal::AtMost, 1.5);
        row(section, "  part: RenderTarget::draw(4 vertices, states ready), " + l, t[TargetOnly], "ns/sprite");
        row(section, "  part: Sprite layer alone (states copy + transform combine), " + l, t[SpriteLayer], "ns/sprite");
        row(section, "  part: activate (Window::setActive(true) on the current context), " + l, t[Activate], "ns/call");
        row(section, "  part: one TlsGetValue, " + l, t[Tls], "ns/call");
        row(section, "design floor: the same steps inline (states copy, combine, TLS check, 4 points, compares, draw), " + l,
            t[Floor], "ns/sprite");
        ratio(section, "design floor / baseline, " + l, ratios(t[Floor], t[Baseline]));
        ratio(section, "library / design floor, " + l, ratios(t[Library], t[Floor]));
        row(section, "  baseline with a chain of 12 out-of-line calls before each draw, " + l, t[Chained], "ns/sprite");
    }
    TlsFree(tlsIndex);
    char buf[160];
    std::snprintf(buf, sizeof buf, "sizeof(qv::Sprite) = %zu bytes, sizeof(qv::RenderStates) = %zu bytes, scene record = %zu bytes",
                  sizeof(qv::Sprite), sizeof(qv::RenderStates), sizeof(SpriteInstance));
    note(section, buf);
}

// 3. Time per sprite with the real driver: the library against R1 and R2.
void drawTimes(RawSide& raw,
               LibrarySide* lib,
               const Options& options)
{
    const char* section = "3 draw time";
    std::vector<double> libPerSpriteMedian, r1PerSpriteMedian;
    for (float size : Sizes)
        for (std::size_t n : Counts)
        {
            const std::vector<SpriteInstance> scene = makeScene(n, size);
            if (lib)
                lib->setScene(scene, size);
            enum Arm
            {
                Lib,
                R1,
                R2,
                R1States,
                R1Shared,
                R1Chain,
                R1InLibraryContext,
                ArmCount
            };
            std::vector<double> t[ArmCount];
            auto run = [&](int arm) -> double {
                switch (arm)
                {
                case Lib:
                    return lib ? lib->frame(n) : -1;
                case R1:
                    return raw.frame(false, scene, size);
                case R2:
                    return raw.frame(true, scene, size);
                case R1States:
                    return raw.frame(false, scene, size, true);
                case R1Shared:
                    return raw.sharedFrame(scene, size);
                case R1Chain:
                    return raw.chainedFrame(scene, size);
                case R1InLibraryContext:
                    return lib ? lib->rawFrame(scene, size) : -1;
                default:
                    return -1;
                }
            };
            for (int w = 0; w < 2; ++w)
                for (int a = 0; a < ArmCount; ++a)
                    run(a);
            // Small frames are short and noisy: more rounds for them.
            const int rounds = n >= 50000 ? std::max(5, options.rounds * 2 / 3)
                               : n <= 1000 ? options.rounds * 3
                                           : options.rounds;
            for (int r = 0; r < rounds; ++r)
                for (int k = 0; k < ArmCount; ++k)
                {
                    const int arm = (r + k) % ArmCount; // rotate the order every round
                    const double s = run(arm);
                    if (s >= 0)
                        t[arm].push_back(s / static_cast<double>(n) * 1e6);
                }
            const std::string l = label(n, size);
            if (!t[Lib].empty())
                row(section, "library, " + l, t[Lib], "us/sprite");
            row(section, "R1 (one strip per sprite), " + l, t[R1], "us/sprite");
            row(section, "R2 (one draw for all), " + l, t[R2], "us/sprite");
            if (!t[Lib].empty())
                ratio(section, "library / R1, " + l, ratios(t[Lib], t[R1]), Goal::AtMost, 1.05);
            ratio(section, "R1 / R2 (what batching would gain), " + l, ratios(t[R1], t[R2]));
            row(section, "  R1 with the library's OpenGL states, " + l, t[R1States], "us/sprite");
            if (!t[Lib].empty())
                ratio(section, "  library / R1 with the library's OpenGL states, " + l, ratios(t[Lib], t[R1States]));
            ratio(section, "  R1 with the library's states / R1, " + l, ratios(t[R1States], t[R1]));
            row(section, "  R1 in a context sharing its lists, " + l, t[R1Shared], "us/sprite");
            ratio(section, "  R1 sharing lists / R1, " + l, ratios(t[R1Shared], t[R1]));
            row(section, "  R1 with a chain of 12 out-of-line calls before each draw, " + l, t[R1Chain], "us/sprite");
            ratio(section, "  R1 with the call chain / R1, " + l, ratios(t[R1Chain], t[R1]));
            if (!t[R1InLibraryContext].empty())
            {
                row(section, "  R1 in the library's context and window, " + l, t[R1InLibraryContext], "us/sprite");
                ratio(section, "  R1 in the library's context / R1, " + l, ratios(t[R1InLibraryContext], t[R1]));
                ratio(section, "  library / R1 in the library's context, " + l, ratios(t[Lib], t[R1InLibraryContext]));
            }
            if (!t[Lib].empty())
                libPerSpriteMedian.push_back(summarize(t[Lib]).median);
            r1PerSpriteMedian.push_back(summarize(t[R1]).median);
        }
    // Flatness: time per sprite at 50,000 against 1,000, per size.
    for (std::size_t s = 0; s < 2; ++s)
    {
        const std::string l = std::to_string(static_cast<int>(Sizes[s])) + "px";
        if (libPerSpriteMedian.size() == 6)
        {
            std::vector<double> r{libPerSpriteMedian[s * 3 + 2] / libPerSpriteMedian[s * 3]};
            ratio(section, "library per-sprite time N=50000 / N=1000, " + l, r);
        }
        std::vector<double> r{r1PerSpriteMedian[s * 3 + 2] / r1PerSpriteMedian[s * 3]};
        ratio(section, "R1 per-sprite time N=50000 / N=1000, " + l, r);
    }
}

// 4. SpriteBatch: OpenGL calls per frame, processor cost with OpenGL doing
//    nothing against R2's own loop (the bare four-point transform into one
//    array), and time per sprite against R2 and the one-draw-per-sprite path.
void batchCalls(LibrarySide& lib)
{
    const char* section = "9 sprite batch";
    const std::size_t n = 1000;
    for (float size : Sizes)
    {
        lib.setScene(makeScene(n, size), size);
        lib.batchFrame(n);
        lib.batchFrame(n);

        // A frame: the clear unbinds, the batch binds again and draws.
        lib.window->clear(qv::Color(0, 0, 0, 255));
        spy::resetCounts();
        spy::setMode(spy::Mode::Count);
        lib.batchLoop(n);
        spy::setMode(spy::Mode::Real);
        const double frameCalls = static_cast<double>(spy::totalGlCalls());
        std::string breakdown;
        for (const auto& c : spy::counts())
            breakdown += c.first + " x" + std::to_string(c.second) + " ";

        // Drawn again with nothing in between.
        spy::resetCounts();
        spy::setMode(spy::Mode::Count);
        lib.batchLoop(n);
        spy::setMode(spy::Mode::Real);
        const double steadyCalls = static_cast<double>(spy::totalGlCalls());
        glFinish();
        lib.window->setActive(false);

        const std::string l = label(n, size);
        note(section, "batch " + l + ", frame after clear: " + breakdown);
        ratio(section, "batch: OpenGL calls per frame (clear excluded, one texture), " + l,
              std::vector<double>{frameCalls}, Goal::AtMost, 3.0);
        value(section, "batch: OpenGL calls per batch draw, nothing in between, " + l, steadyCalls, "calls");
    }
}

void batchProcessorCost(LibrarySide& lib, RawSide& raw, const Options& options)
{
    const char* section = "9 sprite batch";
    for (std::size_t n : Counts)
    {
        const float size = 32.f;
        const std::vector<SpriteInstance> scene = makeScene(n, size);
        lib.setScene(scene, size);
        raw.arms.setSize(size);
        lib.batchFrame(n);
        const std::size_t passes = std::max<std::size_t>(1, 200000 / n);
        auto timed = [&](auto&& body) {
            const double t0 = now();
            for (std::size_t p = 0; p < passes; ++p)
                body();
            return (now() - t0) / static_cast<double>(passes * n) * 1e9;
        };
        enum Arm { Batch, R2Loop, PerSprite, ArmCount };
        auto run = [&](int arm) -> double {
            switch (arm)
            {
            case Batch:
                lib.window->setActive(true);
                return timed([&] { lib.batchLoop(n); });
            case R2Loop:
                raw.context.makeCurrent();
                return timed([&] { raw.arms.drawR2(scene); });
            case PerSprite:
                lib.window->setActive(true);
                return timed([&] { lib.drawLoop(n); });
            default:
                return 0;
            }
        };
        std::vector<double> t[ArmCount];
        spy::setMode(spy::Mode::Noop);
        for (int warm = 0; warm < 3; ++warm)
            for (int a = 0; a < ArmCount; ++a)
                run(a);
        for (int r = 0; r < options.cpuRounds; ++r)
            for (int k = 0; k < ArmCount; ++k)
            {
                const int arm = (r + k) % ArmCount;
                t[arm].push_back(run(arm));
            }
        spy::setMode(spy::Mode::Real);
        wglMakeCurrent(nullptr, nullptr);

        const std::string l = label(n, size);
        row(section, "batch fill + draw, GL no-op, " + l, t[Batch], "ns/sprite");
        row(section, "R2 loop (four-point transform into one array), GL no-op, " + l, t[R2Loop], "ns/sprite");
        ratio(section, "batch / R2 loop, GL no-op, " + l, ratios(t[Batch], t[R2Loop]), Goal::AtMost, 2.0);
        row(section, "  library draw(sprite) per sprite, GL no-op, " + l, t[PerSprite], "ns/sprite");
    }
}

void batchTimes(LibrarySide& lib, RawSide& raw, const Options& options)
{
    const char* section = "9 sprite batch";
    const char* lp = std::getenv("LP_NUM_THREADS");
    const std::string threads = std::string("LP_NUM_THREADS=") + (lp ? lp : "unset");
    for (float size : Sizes)
        for (std::size_t n : Counts)
        {
            const std::vector<SpriteInstance> scene = makeScene(n, size);
            lib.setScene(scene, size);
            enum Arm { Batch, R2, PerSprite, ArmCount };
            auto run = [&](int arm) -> double {
                switch (arm)
                {
                case Batch: return lib.batchFrame(n);
                case R2: return raw.frame(true, scene, size);
                case PerSprite: return lib.frame(n);
                default: return -1;
                }
            };
            std::vector<double> t[ArmCount];
            for (int w = 0; w < 2; ++w)
                for (int a = 0; a < ArmCount; ++a)
                    run(a);
            const int rounds = n >= 50000 ? std::max(5, options.rounds * 2 / 3)
                               : n <= 1000 ? options.rounds * 3
                                           : options.rounds;
            for (int r = 0; r < rounds; ++r)
                for (int k = 0; k < ArmCount; ++k)
                {
                    const int arm = (r + k) % ArmCount;
                    t[arm].push_back(run(arm) / static_cast<double>(n) * 1e6);
                }
            const std::string l = label(n, size) + ", " + threads;
            row(section, "batch (filled each frame), " + l, t[Batch], "us/sprite");
            row(section, "R2 (one draw for all), " + l, t[R2], "us/sprite");
            row(section, "library one draw per sprite, " + l, t[PerSprite], "us/sprite");
            ratio(section, "batch / R2, " + l, ratios(t[Batch], t[R2]), Goal::AtMost, 1.10);
            ratio(section, "  batch / one draw per sprite, " + l, ratios(t[Batch], t[PerSprite]));
        }
}

// 5. RenderTexture: 1,000 sprites drawn into it and its texture drawn into
//    the window, against the same sprites drawn straight into the window.
void renderTextureTimes(LibrarySide& lib, const Options& options)
{
    const char* section = "10 render texture";
    lib.renderTexture.reset(new qv::RenderTexture());
    if (!lib.renderTexture->create(SceneWidth, SceneHeight))
    {
        note(section, "render texture could not be created: not measured");
        return;
    }
    const char* lp = std::getenv("LP_NUM_THREADS");
    const std::string threads = std::string("LP_NUM_THREADS=") + (lp ? lp : "unset");
    const std::size_t n = 1000;
    for (float size : Sizes)
    {
        lib.setScene(makeScene(n, size), size);
        std::vector<double> through, direct;
        for (int w = 0; w < 2; ++w)
        {
            lib.renderTextureFrame(n);
            lib.frame(n);
        }
        for (int r = 0; r < options.rounds * 3; ++r)
        {
            if (r % 2)
            {
                through.push_back(lib.renderTextureFrame(n) * 1e3);
                direct.push_back(lib.frame(n) * 1e3);
            }
            else
            {
                direct.push_back(lib.frame(n) * 1e3);
                through.push_back(lib.renderTextureFrame(n) * 1e3);
            }
        }
        const std::string l = label(n, size) + ", " + threads;
        row(section, "into a render texture, then its texture into the window, " + l, through, "ms/frame");
        row(section, "straight into the window, " + l, direct, "ms/frame");
        ratio(section, "render texture / straight, " + l, ratios(through, direct));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0)
        {
            options.quick = true;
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
    info("GL_VERSION", glString(GL_VERSION));
    wglMakeCurrent(nullptr, nullptr);

    LibrarySide lib;
    if (!lib.init(pixels))
    {
        std::fprintf(stderr, "bench-draw: the library's render window could not be set up\n");
        return 1;
    }
    pumpMessages();
    if (options.only.find('1') != std::string::npos)
        countCalls(lib, raw);
    if (options.only.find('2') != std::string::npos)
        processorCost(lib, raw, options);
    if (options.only.find('3') != std::string::npos)
        drawTimes(raw, &lib, options);
    if (options.only.find('4') != std::string::npos)
    {
        batchCalls(lib);
        batchProcessorCost(lib, raw, options);
        batchTimes(lib, raw, options);
    }
    if (options.only.find('t') != std::string::npos)
        batchTimes(lib, raw, options);
    if (options.only.find('5') != std::string::npos)
        renderTextureTimes(lib, options);
    lib.renderTexture.reset();
    raw.context.makeCurrent();
    raw.arms.destroy();
    raw.context.destroy();
    return 0;
}
