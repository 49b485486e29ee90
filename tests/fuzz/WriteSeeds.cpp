// Writes the fuzzer's seed corpus into the folder given: every file of the
// robustness suite's generated corpus (valid fixtures of each format and
// the damaged files made from them) and of its fault classes, and JPEGs
// with Exif orientations, sound and malformed.

#include "robustness/corpus/Corpus.hpp"
#include "robustness/corpus/ExifFiles.hpp"
#include "robustness/corpus/FaultClasses.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!qv::test::makeDirectory(folder))
        return 1;
    std::size_t written = 0;
    for (const std::string& format : qv::test::fixtureFormats())
        written += qv::test::writeCorpus(folder + "/" + format, format, 0x5EED).entries.size();
    for (const std::string& id : qv::test::faultClassIds())
        for (const qv::test::FaultCase& c : qv::test::faultCases(id))
            written += qv::test::writeFile(folder + "/class-" + id + "-" + c.name, c.bytes) ? 1 : 0;
    for (const auto& file : qv::test::exifFiles())
        written += qv::test::writeFile(folder + "/" + file.first, file.second) ? 1 : 0;
    std::printf("%zu seed files in %s\n", written, folder.c_str());
    return 0;
}
