#include <qova/graphics/Transform.hpp>

namespace qv
{
const Transform Transform::Identity;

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

Transform operator*(const Transform& left, const Transform& right)
{
    return Transform(left).combine(right);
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
