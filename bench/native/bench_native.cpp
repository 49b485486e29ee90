// Native Linux: the same scene drawn by SDL2's renderer (OpenGL driver,
// batching on and off, vertical sync off) and by the raw arm R1 built
// natively, interleaved round by round, on the same Mesa llvmpipe. Compared
// with the library's figures under Wine, R1 takes Wine's own overhead out:
// library / R1 (Wine) against SDL / R1 (native).
#include "../common/bench.hpp"
#include "../common/raw_arms.hpp"
#include "../common/scene.hpp"
#include "../common/sdl_arm.hpp"

#include <string>
#include <vector>

namespace
{
using namespace qvb;

// Has the same frame(sprites, size) signature as SdlArm, which lets compare() wrap either one with
// a single generic lambda. create() must succeed before frame() is called.
struct NativeR1
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    RawArms arms;

    // Also fails when the renderer's name lacks "llvmpipe", so a run never times this arm on
    // another driver.
    bool create(const std::vector<std::uint8_t>& pixels)
    {
        window = SDL_CreateWindow("native R1", 0, 0, SceneWidth, SceneHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
        if (!window)
            return false;
        context = SDL_GL_CreateContext(window);
        if (!context)
            return false;
        SDL_GL_MakeCurrent(window, context);
        SDL_GL_SetSwapInterval(0);
        const GLubyte* r = glGetString(GL_RENDERER);
        const std::string name = r ? reinterpret_cast<const char*>(r) : "(null)";
        info("GL_RENDERER (native R1)", name);
        const GLubyte* v = glGetString(GL_VERSION);
        info("GL_VERSION (native)", v ? reinterpret_cast<const char*>(v) : "(null)");
        // The lambda captures nothing, so it converts to the plain function pointer that
        // ProcLookup is. The lookup needs the context made current above.
        arms.init(pixels, [](const char* name) { return SDL_GL_GetProcAddress(name); });
        return name.find("llvmpipe") != std::string::npos;
    }

    double frame(const std::vector<SpriteInstance>& sprites, float size)
    {
        SDL_GL_MakeCurrent(window, context);
        arms.setStates(SceneWidth, SceneHeight);
        arms.setSize(size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Waits for the clear to complete, keeping its cost out of the timed span.
        glFinish();
        const double t0 = now();
        arms.drawR1(sprites);
        // OpenGL may queue draws, so without this wait the clock could stop before the sprites are
        // rasterised.
        glFinish();
        const double t = now() - t0;
        // Leaves no context current, as SdlArm's frames do, since the next arm in the shuffled
        // round may use another one.
        SDL_GL_MakeCurrent(window, nullptr);
        return t;
    }
};

// One scene: the two SDL arms against native R1, interleaved.
void compare(NativeR1& r1, SdlArm& batched, SdlArm& unbatched, std::size_t n, float size, int rounds)
{
    const char* section = "4 peer (native)";
    const std::vector<SpriteInstance> scene = makeScene(n, size);
    // p is copied into the returned closure because the parameter side is gone once arm() returns.
    // Seconds become microseconds per sprite: 0.002 s for 1000 sprites gives 2.
    auto arm = [&](auto& side) {
        auto* p = &side;
        return [&scene, size, n, p] {
            SDL_PumpEvents();
            return p->frame(scene, size) / static_cast<double>(n) * 1e6;
        };
    };
    // Indexes into t; the order must match the list passed to interleave().
    enum
    {
        R1,
        Batched,
        Unbatched
    };
    // Small scenes get more rounds, large ones fewer but at least 5: with rounds = 25, 75 at 1000
    // sprites, 25 at 10000 and 16 at 50000.
    const int rr = n >= 50000 ? std::max(5, rounds * 2 / 3) : n <= 1000 ? rounds * 3 : rounds;
    const std::vector<std::vector<double>> t = interleave({arm(r1), arm(batched), arm(unbatched)}, rr);
    const std::string l = label(n, size);
    row(section, "native R1, " + l, t[R1], "us/sprite");
    row(section, "SDL2 batched, " + l, t[Batched], "us/sprite");
    row(section, "SDL2 unbatched, " + l, t[Unbatched], "us/sprite");
    // Sample i of every arm comes from round i, so each ratio pairs frames drawn close together in
    // time.
    ratio(section, "SDL unbatched / native R1, " + l, ratios(t[Unbatched], t[R1]));
    ratio(section, "SDL batched / native R1, " + l, ratios(t[Batched], t[R1]));
}
} // namespace

int main(int argc, char** argv)
{
    int rounds = 25;
    if (argc > 1 && std::string(argv[1]) == "--quick")
        rounds = 5;
    const char* lp = std::getenv("LP_NUM_THREADS");
    info("LP_NUM_THREADS (native)", lp ? lp : "(unset)");
    SDL_version linked;
    SDL_GetVersion(&linked);
    info("SDL version",
         std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." + std::to_string(linked.patch));

    if (SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "bench-native: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    const std::vector<std::uint8_t> pixels = makeSpritePixels();
    NativeR1 r1;
    SdlArm batched, unbatched;
    // The windows open side by side at x = 0, 820 and 1640; the first failure skips the remaining
    // set-ups.
    if (!r1.create(pixels) || !batched.create("SDL batched", true, SceneWidth + 20, pixels) ||
        !unbatched.create("SDL unbatched", false, 2 * (SceneWidth + 20), pixels))
    {
        std::fprintf(stderr, "bench-native: set-up failed: %s\n", SDL_GetError());
        return 1;
    }

    for (float size : Sizes)
        for (std::size_t n : Counts)
            compare(r1, batched, unbatched, n, size, rounds);
    SDL_Quit();
    return 0;
}
