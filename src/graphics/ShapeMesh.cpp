#include "graphics/ShapeMesh.hpp"

#include <algorithm>
#include <cmath>

namespace qv
{
namespace priv
{
namespace
{
constexpr float Pi = 3.14159265f;

Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(s * v.x, s * v.y);
}

float dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

float length(const Vector2f& v)
{
    return std::sqrt(dot(v, v));
}

Vector2f unit(const Vector2f& v)
{
    const float l = length(v);
    // A zero vector stays zero instead of dividing by zero; band drops repeated points first so
    // that its segments have a real direction.
    return l > 0.f ? (1.f / l) * v : Vector2f(0.f, 0.f);
}

Color mix(const Color& a, const Color& b, float share)
{
    auto channel = [share](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (static_cast<float>(y) - x) * share));
    };
    return Color(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// The left normal on a screen whose y axis points down is the right one in
// mathematics; either works as long as every caller uses this one.
Vector2f leftNormal(const Vector2f& direction)
{
    // Travel along (1, 0) gives (0, -1), which is up on the screen.
    return Vector2f(direction.y, -direction.x);
}

// The points of the arc about center from normal a to normal b at radius,
// the shorter way round, without its two ends.
std::vector<Vector2f> roundJoin(const Vector2f& center, const Vector2f& a, const Vector2f& b, float radius,
                                std::size_t segmentsPerTurn)
{
    const float from = std::atan2(a.y, a.x);
    float sweep = std::atan2(b.y, b.x) - from;
    if (!std::isfinite(sweep))
        return {}; // normals of a segment too long for floats: no arc to count segments on
    while (sweep > Pi)
        sweep -= 2.f * Pi;
    while (sweep < -Pi)
        sweep += 2.f * Pi;
    const std::size_t segments =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::fabs(sweep) / (2.f * Pi) * segmentsPerTurn)));
    std::vector<Vector2f> points;
    for (std::size_t i = 1; i < segments; ++i)
    {
        const float angle = from + sweep * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(center + radius * Vector2f(std::cos(angle), std::sin(angle)));
    }
    return points;
}
} // namespace

void ShapeMesh::triangle(const Vector2f& a, const Color& ca, const Vector2f& b, const Color& cb, const Vector2f& c,
                         const Color& cc)
{
    // Each triangle adds three vertices of its own, since ShapeBatch::draw submits the list as
    // Triangles; a partial one would shift all that follow. Texture coordinates stay zero because
    // that draw sets no texture.
    m_vertices.push_back(Vertex(a, ca, Vector2f()));
    m_vertices.push_back(Vertex(b, cb, Vector2f()));
    m_vertices.push_back(Vertex(c, cc, Vector2f()));
}

void ShapeMesh::fan(const Vector2f& pivot, const Color& pivotColor, const std::vector<Vector2f>& points,
                    const Color& color, bool closed)
{
    const std::size_t count = points.size();
    if (count < 2)
        return;
    for (std::size_t i = 0; i + 1 < count; ++i)
        triangle(pivot, pivotColor, points[i], color, points[i + 1], color);
    // With only two points the closing triangle would cover the first one again, and a translucent
    // colour would blend twice.
    if (closed && count > 2)
        triangle(pivot, pivotColor, points[count - 1], color, points[0], color);
}

// Each point is compared with the last one kept, not with its predecessor in the path, so a run of
// tiny steps still yields a point once it has moved far enough. On a closed path the last point
// also goes if it repeats the first, as the closing segment would have no length.
std::vector<Vector2f> ShapeMesh::withoutRepeats(const std::vector<Vector2f>& path, bool closed)
{
    std::vector<Vector2f> kept;
    for (const Vector2f& point : path)
        if (kept.empty() || length(point - kept.back()) > 1e-6f)
            kept.push_back(point);
    if (closed && kept.size() > 1 && length(kept.front() - kept.back()) <= 1e-6f)
        kept.pop_back();
    return kept;
}

// Twice the enclosed area, with the closing edge included by the modulo. The square (0,0), (1,0),
// (1,1), (0,1) gives +2, and its left normals point outward; the reverse order gives -2.
float ShapeMesh::signedArea(const std::vector<Vector2f>& path)
{
    float area = 0.f;
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

std::vector<Vector2f> ShapeMesh::offsetClosed(const std::vector<Vector2f>& path, float offset)
{
    const JoinStyle miters{Join::Miter, 4.f, 32};
    std::vector<Vector2f> moved;
    const std::size_t count = path.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // A corner that cannot be met in one point gives two, end before start, which keeps the
        // order of travel. Adding count before subtracting 1 keeps the unsigned index from
        // wrapping at i = 0.
        const Corner c = corner(path[i], &path[(i + count - 1) % count], &path[(i + 1) % count], offset, miters);
        moved.push_back(c.end);
        if (!(c.start == c.end))
            moved.push_back(c.start);
    }
    return moved;
}

Vector2f ShapeMesh::offsetPoint(const std::vector<Vector2f>& path, std::size_t index, float offset)
{
    const JoinStyle miters{Join::Miter, 4.f, 32};
    const std::size_t count = path.size();
    return corner(path[index], &path[(index + count - 1) % count], &path[(index + 1) % count], offset, miters).end;
}

// The edge at offset meets the path point between its segments. On the
// inner side of a turn the two edges cross: they meet at the crossing when
// it lies on both segments. On the outer side they are joined as asked.
ShapeMesh::Corner ShapeMesh::corner(const Vector2f& point, const Vector2f* incoming, const Vector2f* outgoing,
                                    float offset, const JoinStyle& joins)
{
    // The incoming segment's edge stops at end and the outgoing one's begins at start. At least
    // one neighbour must be given, because the other direction is taken from it.
    Corner c;
    const Vector2f in = incoming ? unit(point - *incoming) : unit(*outgoing - point);
    const Vector2f out = outgoing ? unit(*outgoing - point) : in;
    const Vector2f inNormal = leftNormal(in);
    const Vector2f outNormal = leftNormal(out);
    c.end = point + offset * inNormal;
    c.start = point + offset * outNormal;
    if (!incoming || !outgoing)
        return c; // an end of an open path: one segment, one point
    if (offset == 0.f)
    {
        c.end = c.start = point;
        return c;
    }

    const float cosine = dot(inNormal, outNormal);
    if (cosine > 0.99999f)
    {
        c.start = c.end;
        return c; // straight on
    }
    // Scaled so that offset * miter reaches the crossing of both edges; its length is 1 / cos(half
    // the turn). A right-angle turn from (1, 0) to (0, 1) gives (1, -1), length 1.41. The clamp
    // keeps the divisor above zero when the path doubles back.
    const Vector2f miter = (1.f / (1.f + std::max(cosine, -0.9999f))) * (inNormal + outNormal);
    const bool outer = offset * dot(out, inNormal) < 0.f;
    if (!outer)
    {
        // The crossing, if it lies within both segments.
        const float reach = std::fabs(offset) * std::fabs(dot(miter, in));
        // reach is how far the crossing lies from the corner, measured along the segments: at a
        // right angle it equals the offset. If a segment is shorter than that, the two ends stay
        // apart and band leaves out the join.
        if (reach <= length(point - *incoming) && reach <= length(*outgoing - point))
            c.end = c.start = point + offset * miter;
        else
            c.patch = false;
        return c;
    }

    switch (joins.join)
    {
        case Join::Miter:
            // Past the limit end and start stay apart with no points between them, which is a
            // bevel. A limit of 4 is passed at turns sharper than about 151 degrees.
            if (length(miter) <= joins.miterLimit)
                c.end = c.start = point + offset * miter;
            break;
        case Join::Bevel: break;
        case Join::Round:
            // Scaling the normals by the signed offset puts the arc on the correct side when the
            // offset is negative, while the radius stays positive.
            c.join = roundJoin(point, offset * inNormal, offset * outNormal, std::fabs(offset), joins.roundSegments);
            break;
    }
    return c;
}

void ShapeMesh::band(const std::vector<Vector2f>& rawPath, bool closed, float from, float to, const Color& fromColor,
                     const Color& toColor, const JoinStyle& joins)
{
    const std::vector<Vector2f> path = withoutRepeats(rawPath, closed);
    const std::size_t count = path.size();
    if (count < 2 || from == to)
        return;

    std::vector<Corner> fromCorners;
    std::vector<Corner> toCorners;
    fromCorners.reserve(count);
    toCorners.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const Vector2f* incoming = closed || i > 0 ? &path[(i + count - 1) % count] : nullptr;
        const Vector2f* outgoing = closed || i + 1 < count ? &path[(i + 1) % count] : nullptr;
        fromCorners.push_back(corner(path[i], incoming, outgoing, from, joins));
        toCorners.push_back(corner(path[i], incoming, outgoing, to, joins));
    }

    const std::size_t segments = closed ? count : count - 1;
    for (std::size_t i = 0; i < segments; ++i)
    {
        const std::size_t j = (i + 1) % count;
        const Vector2f& a = fromCorners[i].start;
        const Vector2f& b = toCorners[i].start;
        const Vector2f& c = toCorners[j].end;
        const Vector2f& d = fromCorners[j].end;
        triangle(a, fromColor, b, toColor, c, toColor);
        triangle(a, fromColor, c, toColor, d, fromColor);
    }

    // The colour at offset 0, for the joins of a band about the path.
    const Color pathColor = mix(fromColor, toColor, std::min(std::max(-from / (to - from), 0.f), 1.f));
    for (std::size_t i = 0; i < count; ++i)
    {
        const Corner& f = fromCorners[i];
        const Corner& t = toCorners[i];
        if (f.patch && t.patch)
            joinPatch(f, fromColor, t, toColor);
        else if (!f.patch && t.patch)
            outerJoin(path[i], pathColor, t, toColor);
        else if (f.patch)
            outerJoin(path[i], pathColor, f, fromColor);
        // else both edges lie on the inner side, overlapping
    }
}

// The region between the two edges around a corner, as a fan from the edge
// whose corner is a single point, or a strip between two rims of as many
// points.
void ShapeMesh::joinPatch(const Corner& f, const Color& fromColor, const Corner& t, const Color& toColor)
{
    const std::size_t fromSize = rimSize(f);
    const std::size_t toSize = rimSize(t);
    if (fromSize == 1 && toSize > 1)
        for (std::size_t k = 0; k + 1 < toSize; ++k)
            triangle(f.end, fromColor, rimPoint(t, k), toColor, rimPoint(t, k + 1), toColor);
    else if (toSize == 1 && fromSize > 1)
        for (std::size_t k = 0; k + 1 < fromSize; ++k)
            triangle(t.end, toColor, rimPoint(f, k), fromColor, rimPoint(f, k + 1), fromColor);
    else if (fromSize == toSize)
        for (std::size_t k = 0; k + 1 < fromSize; ++k)
        {
            triangle(rimPoint(f, k), fromColor, rimPoint(t, k), toColor, rimPoint(t, k + 1), toColor);
            triangle(rimPoint(f, k), fromColor, rimPoint(t, k + 1), toColor, rimPoint(f, k + 1), fromColor);
        }
}

// The band straddles the path (its edges lie on both sides), and the inner
// edges overlap past the corner: the gap between the segments' ends lies on
// the outer side only, between the path point (coloured pathColor) and the
// outer rim. Segments that meet at a miter's tip leave no gap.
void ShapeMesh::outerJoin(const Vector2f& point, const Color& pathColor, const Corner& outer, const Color& outerColor)
{
    const std::size_t size = rimSize(outer);
    for (std::size_t k = 0; k + 1 < size; ++k)
        triangle(point, pathColor, rimPoint(outer, k), outerColor, rimPoint(outer, k + 1), outerColor);
}

std::size_t ShapeMesh::rimSize(const Corner& corner)
{
    const bool single = corner.start == corner.end && corner.join.empty();
    return single ? 1 : 2 + corner.join.size();
}

const Vector2f& ShapeMesh::rimPoint(const Corner& corner, std::size_t index)
{
    // Runs from end through the join points to start, so index must stay below rimSize. The
    // reference points into the corner and is valid only as long as that is.
    if (index == 0)
        return corner.end;
    return index <= corner.join.size() ? corner.join[index - 1] : corner.start;
}

std::vector<Vector2f> ShapeMesh::arc(const Vector2f& center, const Vector2f& radii, float startRadians,
                                     float sweepRadians, std::size_t segments)
{
    std::vector<Vector2f> points;
    // Zero segments would divide by zero below. The result has segments + 1 points, both ends
    // included, so a full turn comes back to its first point; a negative sweep runs the other way.
    segments = std::max<std::size_t>(segments, 1);
    for (std::size_t i = 0; i <= segments; ++i)
    {
        const float angle = startRadians + sweepRadians * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(Vector2f(center.x + radii.x * std::cos(angle), center.y + radii.y * std::sin(angle)));
    }
    return points;
}
} // namespace priv
} // namespace qv
