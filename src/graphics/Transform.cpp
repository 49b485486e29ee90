/*
 * Builds, inverts and applies 2D transforms. The nine values of a 3x3 matrix are passed to the
 * constructor row by row, but are read back from a column-major 4x4 array, where elements 12 and
 * 13 hold the translation. The translate, rotate and scale methods each build such a matrix and
 * hand it to combine, so calls can be chained and their order matters.
 */
#include <qova/graphics/Transform.hpp>

#include <algorithm>
#include <cmath>

namespace qv
{
const Transform Transform::Identity;

Transform Transform::getInverse() const
{
    const float* m = m_matrix;
    // Expanded along the first column; the same cofactors, divided by det, fill the inverse.
    // Scaling by (2, 4) gives det 8 and an inverse scale of 4/8 = 0.5 and 2/8 = 0.25.
    const float det = m[0] * (m[15] * m[5] - m[7] * m[13]) - m[1] * (m[15] * m[4] - m[7] * m[12]) +
                      m[3] * (m[13] * m[4] - m[5] * m[12]);
    // Only an exact zero is caught, such as after scaling by 0. The caller gets the identity with
    // no sign that no inverse exists.
    if (det == 0.f)
        return Identity;

    return Transform((m[15] * m[5] - m[7] * m[13]) / det, -(m[15] * m[4] - m[7] * m[12]) / det,
                     (m[13] * m[4] - m[5] * m[12]) / det, -(m[15] * m[1] - m[3] * m[13]) / det,
                     (m[15] * m[0] - m[3] * m[12]) / det, -(m[13] * m[0] - m[1] * m[12]) / det,
                     (m[7] * m[1] - m[3] * m[5]) / det, -(m[7] * m[0] - m[3] * m[4]) / det,
                     (m[5] * m[0] - m[1] * m[4]) / det);
}

Transform operator*(const Transform& left, const Transform& right)
{
    return Transform(left).combine(right);
}

Vector2f operator*(const Transform& left, const Vector2f& right)
{
    return left.transformPoint(right);
}

FloatRect Transform::transformRect(const FloatRect& rectangle) const
{
    const float right = rectangle.left + rectangle.width;
    const float bottom = rectangle.top + rectangle.height;
    // Rotation can make any corner the outermost, so all four are needed. A quarter turn takes (0,
    // 0, 10, 20) to about (-20, 0, 20, 10).
    const Vector2f corners[] = {
        transformPoint(Vector2f(rectangle.left, rectangle.top)),
        transformPoint(Vector2f(rectangle.left, bottom)),
        transformPoint(Vector2f(right, rectangle.top)),
        transformPoint(Vector2f(right, bottom)),
    };
    // Starting from a corner, not from zero, keeps the origin out of a box that doesn't contain
    // it.
    Vector2f low = corners[0], high = corners[0];
    for (const Vector2f& corner : corners)
    {
        low = Vector2f(std::min(low.x, corner.x), std::min(low.y, corner.y));
        high = Vector2f(std::max(high.x, corner.x), std::max(high.y, corner.y));
    }
    return FloatRect(low.x, low.y, high.x - low.x, high.y - low.y);
}

Transform& Transform::translate(float x, float y)
{
    return combine(Transform(1.f, 0.f, x, 0.f, 1.f, y, 0.f, 0.f, 1.f));
}

Transform& Transform::rotate(float angle)
{
    const float radians = angle * 3.1415927f / 180.f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return combine(Transform(c, -s, 0.f, s, c, 0.f, 0.f, 0.f, 1.f));
}

// The rotation about the origin, moved so that the center stays in place.
Transform& Transform::rotate(float angle, float centerX, float centerY)
{
    const float radians = angle * 3.1415927f / 180.f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The translation is the center minus its rotated position: 90 degrees about (10, 0) gives
    // about (10, -10), which brings the rotated center (0, 10) back to (10, 0).
    return combine(
        Transform(c, -s, centerX * (1.f - c) + centerY * s, s, c, centerY * (1.f - c) - centerX * s, 0.f, 0.f, 1.f));
}

Transform& Transform::scale(float scaleX, float scaleY)
{
    return combine(Transform(scaleX, 0.f, 0.f, 0.f, scaleY, 0.f, 0.f, 0.f, 1.f));
}

Transform& Transform::scale(float scaleX, float scaleY, float centerX, float centerY)
{
    // Scaling x by 2 about 10 adds 10 * (1 - 2) = -10, so 10 maps to 20 - 10 = 10.
    return combine(
        Transform(scaleX, 0.f, centerX * (1.f - scaleX), 0.f, scaleY, centerY * (1.f - scaleY), 0.f, 0.f, 1.f));
}
} // namespace qv
