// The demo's frame drawn without the library, until the window is closed or
// the time is up: the peer of the demo for peak memory (no library, no spy).
//   bench-raw-demo.exe <image1> <image2> [seconds]
#include "../common/bench.hpp"

#include "stb_image_private.hpp"

#include "raw_demo.hpp"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: bench-raw-demo <image1> <image2> [seconds]\n");
        return 2;
    }
    qvb::RawDemo raw;
    if (!raw.create(argv[1], argv[2]))
        return 1;
    bool quit = false;
    const double start = qvb::now();
    qvb::runDemoLoop([&](float t) { raw.frame(t); }, argc > 3 ? std::atof(argv[3]) : 1e9, start, quit);
    raw.release();
    raw.destroy();
    return 0;
}
