/*
 * Checks that parseGlVersion reads the major and minor numbers at the start of a version string
 * and reports whether it could, with one test for each row of versionCases.
 */
#include "window/GlVersion.hpp"

#include "support/CaseName.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
using qv::priv::GlVersion;

struct VersionCase
{
    const char* name;
    const char* text;
    bool parsed;
    unsigned int major;
    unsigned int minor;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseGlVersion : public testing::TestWithParam<VersionCase>
{
};

// A version that is not read leaves what the caller had.
TEST_P(ParseGlVersion, ReadsTheLeadingMajorAndMinor)
{
    // No row has 7.7 in its text, so any write to version on a rejected text shows, such as
    // storing the 3 of "3." before the minor number is found missing.
    GlVersion version{7, 7};
    EXPECT_EQ(qv::priv::parseGlVersion(GetParam().text, version), GetParam().parsed);
    EXPECT_EQ(version.major, GetParam().major);
    EXPECT_EQ(version.minor, GetParam().minor);
}

// Each number is read to its last digit, so "1.10" gives minor 10, not 1. The last row's major
// does not fit 32 bits.
const VersionCase versionCases[] = {
    {"Plain", "2.1", true, 2, 1},
    {"WithRelease", "1.4.0", true, 1, 4},
    {"WithVendorWords", "2.1 Mesa 23.2.1", true, 2, 1},
    {"Compatibility", "4.5 (Compatibility Profile) Mesa 23.2.1", true, 4, 5},
    {"TwoDigitMinor", "1.10", true, 1, 10},
    {"TwoDigitMajor", "10.2", true, 10, 2},
    {"Null", nullptr, false, 7, 7},
    {"Empty", "", false, 7, 7},
    {"MajorOnly", "3", false, 7, 7},
    {"NoMinor", "3.", false, 7, 7},
    {"OtherSeparator", "3,1", false, 7, 7},
    {"LeadingWords", "OpenGL ES 3.2", false, 7, 7},
    {"LeadingSpace", " 2.1", false, 7, 7},
    {"MajorTooLarge", "99999999999.1", false, 7, 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseGlVersion, testing::ValuesIn(versionCases), qv::test::CaseName());
} // namespace
