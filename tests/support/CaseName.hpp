#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qv::test
{
// Names each case of a table-driven suite after the `name` of its row, so
// that case names read like the table and stay the same from build to build:
//
//     struct SplitCase { const char* name; ... };
//     void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
//     INSTANTIATE_TEST_SUITE_P(Cases, SplitExtensionString, testing::ValuesIn(splitCases), CaseName());
//
// The row's PrintTo (beside the row type, where GoogleTest looks for it)
// makes a failure name its row too, instead of printing the row's bytes.
struct CaseName
{
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};
} // namespace qv::test
