// Transform's translate, rotate and scale helpers: where they send points,
// applied before what the transform already did, and chained.
#include <qova/graphics/Transform.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace qv;

void expectNear(const Vector2f& actual, const Vector2f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

TEST(TransformHelpersTest, EachMovesPointsWhereItSays)
{
    const struct
    {
        const char* name;
        std::function<Transform&(Transform&)> apply;
        Vector2f point, expected;
    } cases[] = {
        {"translate", [](Transform& t) -> Transform& { return t.translate(10.f, -4.f); }, {1.f, 2.f}, {11.f, -2.f}},
        // Clockwise on a screen whose y axis points down: +x turns to +y.
        {"rotate", [](Transform& t) -> Transform& { return t.rotate(90.f); }, {3.f, 0.f}, {0.f, 3.f}},
        {"rotate about a centre",
         [](Transform& t) -> Transform& { return t.rotate(90.f, 10.f, 10.f); },
         {12.f, 10.f},
         {10.f, 12.f}},
        {"the centre stays",
         [](Transform& t) -> Transform& { return t.rotate(33.f, 7.f, -5.f); },
         {7.f, -5.f},
         {7.f, -5.f}},
        {"scale", [](Transform& t) -> Transform& { return t.scale(2.f, -3.f); }, {4.f, 5.f}, {8.f, -15.f}},
        {"scale about a centre",
         [](Transform& t) -> Transform& { return t.scale(2.f, 3.f, 10.f, 20.f); },
         {11.f, 21.f},
         {12.f, 23.f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform transform;
        Transform& returned = c.apply(transform);
        EXPECT_EQ(&returned, &transform) << "combines in place and returns the transform";
        expectNear(transform.transformPoint(c.point), c.expected);
    }
}

// Each helper applies to points before what the transform already does.
TEST(TransformHelpersTest, ChainsCombineInOrder)
{
    Transform chained;
    chained.translate(100.f, 0.f).rotate(90.f).scale(2.f, 2.f);
    // (1, 0) scaled to (2, 0), turned to (0, 2), moved to (100, 2).
    expectNear(chained.transformPoint(Vector2f(1.f, 0.f)), Vector2f(100.f, 2.f));

    const Transform before(0.f, -1.f, 5.f, 1.f, 0.f, 6.f, 0.f, 0.f, 1.f);
    Transform helper = before;
    helper.translate(3.f, 4.f);
    const Transform combined = before * Transform(1.f, 0.f, 3.f, 0.f, 1.f, 4.f, 0.f, 0.f, 1.f);
    EXPECT_EQ(helper, combined);
}
} // namespace
