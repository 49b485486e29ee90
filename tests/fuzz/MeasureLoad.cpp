// Loads one image file from memory natively, without sanitizers, and prints
// what it cost: "<loaded|refused> <milliseconds> <peak resident KiB> <bytes>
// <path> <width>x<height>". One process per file, so that the peak is the file's own (less
// the process's baseline, which an empty input shows). scripts/fuzz.sh
// --measure runs it over a corpus.

#include <qova/graphics/Image.hpp>
#include <qova/system/Err.hpp>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <streambuf>
#include <vector>

namespace
{
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    NullBuffer quiet;
    qv::err().rdbuf(&quiet);

    const auto start = std::chrono::steady_clock::now();
    qv::Image image;
    const bool loaded = image.loadFromMemory(bytes.data(), bytes.size());
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %.2f %ld %zu %s %ux%u\n", loaded ? "loaded" : "refused", elapsed.count(), usage.ru_maxrss,
                bytes.size(), argv[1], image.getSize().x, image.getSize().y);
    return 0;
}
