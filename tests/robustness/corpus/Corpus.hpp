#pragma once

// The malformed-image corpus: the valid fixtures of one format and, from
// each, files damaged by truncation, bit flips, stomped bytes and header
// edits (zero, absurd and negative dimensions, odd bit depths and channel
// counts, the wrong magic). Made with a fixed seed, so every run and every
// machine sees the same files.

#include "robustness/corpus/ImageFixtures.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
// A small, fixed pseudo-random sequence (splitmix64): the same on every
// compiler, unlike the standard distributions.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    // Uniform in [0, bound); bound > 0.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t m_state;
};

struct CorpusEntry
{
    std::string path;        // relative to the working directory, '/' separated
    std::string description; // what was done to the fixture
    bool original = false;   // the undamaged fixture: it must load, and right
    std::size_t fixture = 0; // index into the fixtures of the format
    std::size_t size = 0;    // bytes in the file
};

struct Corpus
{
    std::vector<Fixture> fixtures;
    std::vector<CorpusEntry> entries;
};

// The damaged files of one fixture, in memory: description and bytes. For
// PNG, each damaged file also comes with its checksums repaired.
std::vector<std::pair<std::string, Bytes>> mutate(const Fixture& fixture, Random& random);
// The damage alone.
std::vector<std::pair<std::string, Bytes>> mutateBytes(const Fixture& fixture, Random& random);

// Writes the corpus of one format into directory (created if needed; files
// already there are overwritten). Returns what it wrote; an entry whose file
// could not be written is left out and reported by the caller's count.
Corpus writeCorpus(const std::string& directory, const std::string& format, std::uint64_t seed);

// Plain file helpers for the tests (narrow paths).
bool writeFile(const std::string& path, const Bytes& bytes);
bool makeDirectory(const std::string& path);
} // namespace test
} // namespace qv
