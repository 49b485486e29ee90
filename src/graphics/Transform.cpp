#include <qova/graphics/Transform.hpp>

namespace qv
{
const Transform Transform::Identity;

Transform::Transform()
    : m_matrix{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f}
{
}

// The nine values go where OpenGL reads a 2D transform in a 4 x 4 matrix;
// the z row and column keep the identity's values.
Transform::Transform(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
                     float a22)
    : m_matrix{a00, a10, 0.f, a20, a01, a11, 0.f, a21, 0.f, 0.f, 1.f, 0.f, a02, a12, 0.f, a22}
{
}

Transform Transform::getInverse() const
{
    const float* m = m_matrix;
    const float det = m[0] * (m[15] * m[5] - m[7] * m[13]) - m[1] * (m[15] * m[4] - m[7] * m[12]) +
                      m[3] * (m[13] * m[4] - m[5] * m[12]);
    if (det == 0.f)
        return Identity;

    return Transform((m[15] * m[5] - m[7] * m[13]) / det, -(m[15] * m[4] - m[7] * m[12]) / det,
                     (m[13] * m[4] - m[5] * m[12]) / det, -(m[15] * m[1] - m[3] * m[13]) / det,
                     (m[15] * m[0] - m[3] * m[12]) / det, -(m[13] * m[0] - m[1] * m[12]) / det,
                     (m[7] * m[1] - m[3] * m[5]) / det, -(m[7] * m[0] - m[3] * m[4]) / det,
                     (m[5] * m[0] - m[1] * m[4]) / det);
}

Vector2f Transform::transformPoint(const Vector2f& point) const
{
    return Vector2f((m_matrix[0] * point.x + m_matrix[4] * point.y) + m_matrix[12],
                    (m_matrix[1] * point.x + m_matrix[5] * point.y) + m_matrix[13]);
}

Transform& Transform::combine(const Transform& other)
{
    // Element (row, column) of the 3 x 3 form sits at 4 x column + row, with
    // the third row and column of the 3 x 3 form at index 3.
    static const int slot[3] = {0, 1, 3};
    const float* a = m_matrix;
    const float* b = other.m_matrix;
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[4 * slot[0] + slot[i]] * b[4 * slot[j] + slot[0]] +
                      a[4 * slot[1] + slot[i]] * b[4 * slot[j] + slot[1]] +
                      a[4 * slot[2] + slot[i]] * b[4 * slot[j] + slot[2]];

    *this = Transform(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
    return *this;
}

Transform operator*(const Transform& left, const Transform& right)
{
    return Transform(left).combine(right);
}

Transform& operator*=(Transform& left, const Transform& right)
{
    return left.combine(right);
}

Vector2f operator*(const Transform& left, const Vector2f& right)
{
    return left.transformPoint(right);
}

bool operator==(const Transform& left, const Transform& right)
{
    for (int i = 0; i < 16; ++i)
        if (left.getMatrix()[i] != right.getMatrix()[i])
            return false;
    return true;
}

bool operator!=(const Transform& left, const Transform& right)
{
    return !(left == right);
}
} // namespace qv
