/*
 * Checks the 2D geometry classes by the points they map and the matrices they hand out. Transform
 * comes first: its element layout, the order in which products apply, and its inverse.
 * Transformable and View are then driven through their setters and judged by the transforms they
 * derive, with angle wrapping tested on both through one table. Several cases read a transform
 * before changing its owner, so that a result kept from before the change would show up.
 * Comparisons are exact where the arithmetic is, and otherwise allow a small tolerance.
 */
#include <qova/graphics/Transform.hpp>
#include <qova/graphics/Transformable.hpp>
#include <qova/graphics/View.hpp>

#include "support/CaseName.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace
{
using qv::FloatRect;
using qv::Transform;
using qv::Transformable;
using qv::Vector2f;
using qv::View;

// The tolerance is absolute, so callers whose results run to hundreds pass a wider one.
void expectNear(const Vector2f& actual, const Vector2f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Compares exactly, so it suits only matrices that come out with no rounding at all.
void expectIdentity(const Transform& transform)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transform.getMatrix()[i], identity[i]) << "element " << i;
}

TEST(Transform, NineValuesSitWhereOpenGlReadsThem)
{
    const Transform transform(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // The constructor takes rows, while OpenGL reads columns: the 2 of the first row lands in
    // element 4 and the 3 in element 12. The third row and column of the 4 x 4 matrix stay those
    // of the identity, as z plays no part.
    const float expected[16] = {1, 4, 0, 7, 2, 5, 0, 8, 0, 0, 1, 0, 3, 6, 0, 9};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transform.getMatrix()[i], expected[i]) << "element " << i;

    expectIdentity(Transform());
    expectIdentity(Transform::Identity);
}

TEST(Transform, TransformPointIgnoresTheThirdRow)
{
    EXPECT_EQ(Transform::Identity.transformPoint(Vector2f(3.5f, -2.f)), Vector2f(3.5f, -2.f));

    // The third row would give w = 5 + 12 + 7 = 24 for the point (1, 2); the expected (18, 27)
    // shows that no division by it takes place.
    const Transform transform(2, 3, 10, -1, 4, 20, 5, 6, 7);
    EXPECT_EQ(transform.transformPoint(Vector2f(1, 2)), Vector2f(2 + 6 + 10, -1 + 8 + 20));
    EXPECT_EQ(transform * Vector2f(1, 2), transform.transformPoint(Vector2f(1, 2)));
}

TEST(Transform, CombineAppliesTheOtherTransformFirst)
{
    const Transform translate(1, 0, 10, 0, 1, 20, 0, 0, 1);
    const Transform scale(2, 0, 0, 0, 3, 0, 0, 0, 1);
    const Vector2f point(1, 1);

    Transform combined = translate;
    // The call changes the object itself and returns it, so calls can be chained.
    EXPECT_EQ(&combined.combine(scale), &combined);
    EXPECT_EQ(combined.transformPoint(point), translate.transformPoint(scale.transformPoint(point)));
    // Scaling comes first: (1, 1) becomes (2, 3), and the translation then gives (12, 23).
    EXPECT_EQ(combined.transformPoint(point), Vector2f(12, 23));

    // In the other order the translation gives (11, 21), which is then scaled to (22, 63).
    EXPECT_EQ((scale * translate).transformPoint(point), Vector2f(22, 63));
    Transform assigned = scale;
    assigned *= translate;
    EXPECT_EQ(assigned, scale * translate);
}

TEST(Transform, CombineRestoresTheFixedElements)
{
    // Neither third row is 0, 0, 1, so the product shows which elements are computed and which are
    // fixed.
    Transform a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    a.combine(Transform(9, 8, 7, 6, 5, 4, 3, 2, 1));
    const float* m = a.getMatrix();
    EXPECT_EQ(m[10], 1.f);
    for (int i : {2, 6, 8, 9, 11, 14})
        EXPECT_EQ(m[i], 0.f) << "element " << i;
    // Row 0 of the product: (1, 2, 3) x columns (9, 6, 3), (8, 5, 2), (7, 4, 1).
    EXPECT_EQ(m[0], 30.f);
    EXPECT_EQ(m[4], 24.f);
    EXPECT_EQ(m[12], 18.f);
    // The left side's third row times the right side's third column, 90: the bottom row is
    // multiplied like the others and not reset to 1.
    EXPECT_EQ(m[15], 7 * 7 + 8 * 4 + 9 * 1.f);
}

TEST(Transform, InverseUndoesTheTransform)
{
    // The determinant is 2 * 3 - 1 * (-1) = 7, so an inverse exists; the point goes to (7, -15)
    // and has to come back.
    const Transform transform(2, 1, 5, -1, 3, 7, 0, 0, 1);
    const Vector2f point(4, -6);
    expectNear(transform.getInverse().transformPoint(transform.transformPoint(point)), point);

    // A transform that flattens the plane has no inverse.
    expectIdentity(Transform(1, 2, 0, 2, 4, 0, 0, 0, 1).getInverse());
}

struct RotationCase
{
    const char* name;
    float angle;
    // The angle both classes must report after setting the one above, compared exactly.
    float stored;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// struct's raw bytes.
void PrintTo(const RotationCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransformableRotation : public testing::TestWithParam<RotationCase>
{
};

// The range includes both 0 and 360: whole turns are taken off, so 720 gives 0, and a negative
// rest is raised by 360, so -370 gives 350. Transformable and View must agree on each angle.
TEST_P(TransformableRotation, IsKeptInTheClosedRange)
{
    Transformable transformable;
    transformable.setRotation(GetParam().angle);
    EXPECT_EQ(transformable.getRotation(), GetParam().stored);

    View view;
    view.setRotation(GetParam().angle);
    EXPECT_EQ(view.getRotation(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Angles, TransformableRotation,
                         testing::Values(RotationCase{"minus90", -90.f, 270.f}, RotationCase{"plus720", 720.f, 0.f},
                                         RotationCase{"plus370", 370.f, 10.f}, RotationCase{"zero", 0.f, 0.f},
                                         RotationCase{"minus370", -370.f, 350.f},
                                         // The float sum rounds up to 360 itself.
                                         RotationCase{"tinyNegative", -0.00001f, 360.f}),
                         qv::test::CaseName());

TEST(Transformable, DefaultsGiveTheIdentity)
{
    Transformable transformable;
    EXPECT_EQ(transformable.getPosition(), Vector2f(0, 0));
    EXPECT_EQ(transformable.getOrigin(), Vector2f(0, 0));
    EXPECT_EQ(transformable.getScale(), Vector2f(1, 1));
    EXPECT_EQ(transformable.getRotation(), 0.f);
    // Exact even though a rotation is involved: at angle 0 the sine and cosine bring in no
    // rounding.
    expectIdentity(transformable.getTransform());
    expectIdentity(transformable.getInverseTransform());
}

TEST(Transformable, RotatesAboutItsOriginPlacedAtItsPosition)
{
    // The demo's spinning sprite: origin and position at the centre of a
    // 300 x 400 picture.
    Transformable transformable;
    transformable.setOrigin(Vector2f(150, 200));
    transformable.setPosition(150, 200);
    transformable.setRotation(90);

    expectNear(transformable.getTransform().transformPoint(Vector2f(150, 200)), Vector2f(150, 200));
    // Clockwise on a y-down screen: a point right of the centre moves below it.
    expectNear(transformable.getTransform().transformPoint(Vector2f(250, 200)), Vector2f(150, 300));
    // The same quarter turn takes a point 100 above the centre to 100 right of it.
    expectNear(transformable.getTransform().transformPoint(Vector2f(150, 100)), Vector2f(250, 200));
}

TEST(Transformable, CombinesScaleRotationOriginAndPosition)
{
    Transformable transformable;
    transformable.setOrigin(10, 20);
    transformable.setScale(2, 3);
    transformable.setRotation(180);
    transformable.setPosition(Vector2f(100, 50));

    // position + R(180) (scale * (p - origin)) = (100, 50) - (2 * 5, 3 * 10).
    expectNear(transformable.getTransform().transformPoint(Vector2f(15, 30)), Vector2f(90, 20));
    // The inverse has to undo all four settings together, in the reverse order.
    expectNear(transformable.getInverseTransform().transformPoint(Vector2f(90, 20)), Vector2f(15, 30));
}

TEST(Transformable, RecomputesOnlyAfterAChange)
{
    Transformable transformable;
    transformable.setPosition(5, 6);
    // This read comes before the changes on purpose: a matrix kept from here would still give (5,
    // 6) below instead of (6, 7).
    const Transform& first = transformable.getTransform();
    EXPECT_EQ(first.transformPoint(Vector2f(0, 0)), Vector2f(5, 6));

    transformable.move(Vector2f(1, 1));
    transformable.rotate(30);
    transformable.rotate(-30);
    // The two rotations cancel exactly, leaving only the move to be seen in the transform.
    EXPECT_EQ(transformable.getRotation(), 0.f);
    EXPECT_EQ(transformable.getTransform().transformPoint(Vector2f(0, 0)), Vector2f(6, 7));
    expectNear(transformable.getInverseTransform().transformPoint(Vector2f(6, 7)), Vector2f(0, 0));
}

struct ViewCase
{
    const char* name;
    Vector2f world;
    // Runs from -1 to 1 across the view, with y pointing up, whereas world y points down.
    Vector2f normalised;
};

// World y = 0 is the top edge, hence normalised y = 1 there.
const ViewCase defaultViewCases[] = {
    {"center", {500, 500}, {0, 0}},
    {"topLeft", {0, 0}, {-1, 1}},
    {"bottomRight", {1000, 1000}, {1, -1}},
    {"topRight", {1000, 0}, {1, 1}},
};

TEST(View, DefaultShowsTheThousandSquare)
{
    const View view;
    EXPECT_EQ(view.getCenter(), Vector2f(500, 500));
    EXPECT_EQ(view.getSize(), Vector2f(1000, 1000));
    EXPECT_EQ(view.getRotation(), 0.f);
    EXPECT_EQ(view.getViewport(), FloatRect(0, 0, 1, 1));
    for (const ViewCase& c : defaultViewCases)
    {
        SCOPED_TRACE(c.name);
        expectNear(view.getTransform().transformPoint(c.world), c.normalised);
        // Going back multiplies by half the view's size, 500, and the rounding error with it,
        // hence the wider tolerance.
        expectNear(view.getInverseTransform().transformPoint(c.normalised), c.world, 1e-2f);
    }
}

TEST(View, ResetShowsExactlyThatRectangle)
{
    View view;
    // Viewport, rotation and a computed transform are all in place before the reset, which must
    // keep the first, clear the second and renew the third.
    view.setViewport(FloatRect(0.5f, 0, 0.5f, 1));
    view.setRotation(45);
    view.getTransform();

    view.reset(FloatRect(0, 0, 300, 400));
    EXPECT_EQ(view.getCenter(), Vector2f(150, 200));
    EXPECT_EQ(view.getSize(), Vector2f(300, 400));
    EXPECT_EQ(view.getRotation(), 0.f);
    EXPECT_EQ(view.getViewport(), FloatRect(0.5f, 0, 0.5f, 1));
    expectNear(view.getTransform().transformPoint(Vector2f(0, 0)), Vector2f(-1, 1));
    expectNear(view.getTransform().transformPoint(Vector2f(300, 400)), Vector2f(1, -1));
    expectNear(view.getTransform().transformPoint(Vector2f(150, 200)), Vector2f(0, 0));

    // A rectangle away from the origin: its own corners, not its size alone, must meet the corners
    // of the normalised square.
    const View offset(FloatRect(100, 50, 200, 100));
    expectNear(offset.getTransform().transformPoint(Vector2f(100, 50)), Vector2f(-1, 1));
    expectNear(offset.getTransform().transformPoint(Vector2f(300, 150)), Vector2f(1, -1));
}

TEST(View, RotationTurnsTheWorldTheOtherWay)
{
    View view(FloatRect(0, 0, 200, 200));
    view.setRotation(90);
    // The view turned clockwise by 90 degrees shows the world turned back:
    // the world's right edge comes up at the top of the screen.
    expectNear(view.getTransform().transformPoint(Vector2f(100, 100)), Vector2f(0, 0));
    expectNear(view.getTransform().transformPoint(Vector2f(200, 100)), Vector2f(0, 1));
    // The world's top edge comes up at the left, which fixes the sense of the turn together with
    // the point above.
    expectNear(view.getTransform().transformPoint(Vector2f(100, 0)), Vector2f(-1, 0));
}

// A view of width or height 0 shows nothing: every point goes to a line
// through the centre, with no division by zero.
TEST(View, ZeroSizeCollapsesWithoutDividingByZero)
{
    for (const Vector2f& size : {Vector2f(0, 0), Vector2f(0, 100), Vector2f(100, 0)})
    {
        SCOPED_TRACE(testing::Message() << "size " << size.x << " x " << size.y);
        View view(FloatRect(10, 20, size.x, size.y));
        // Floating-point flags stay set until cleared, so older ones must go first for the check
        // to speak only of the two transforms computed here.
        std::feclearexcept(FE_ALL_EXCEPT);
        const float* matrix = view.getTransform().getMatrix();
        // With a side of 0 the matrix has determinant 0, so asking for the inverse is where a
        // division by zero would most likely occur.
        view.getInverseTransform();
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(matrix[i])) << "element " << i;
        const Vector2f point = view.getTransform().transformPoint(Vector2f(500, -300));
        // Only the axis whose side is 0 collapses. For size 0 x 100 the centre is (10, 70), so x
        // becomes 0 while y becomes (-300 - 70) / -50 = 7.4.
        EXPECT_EQ(point.x == 0.f, size.x == 0) << point.x;
        EXPECT_EQ(point.y == 0.f, size.y == 0) << point.y;
    }
}

TEST(View, SettersRenewTheProjection)
{
    View view;
    // Both transforms are computed first, so each setter has an earlier result to make out of
    // date.
    view.getTransform();
    view.getInverseTransform();
    view.setCenter(0, 0);
    view.setSize(Vector2f(10, 20));
    // Around centre (0, 0) the view reaches 5 to each side and 10 up and down, so (5, 10) is its
    // bottom right corner.
    expectNear(view.getTransform().transformPoint(Vector2f(5, 10)), Vector2f(1, -1));
    expectNear(view.getInverseTransform().transformPoint(Vector2f(-1, 1)), Vector2f(-5, -10));
}
} // namespace
