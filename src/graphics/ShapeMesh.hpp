#pragma once

#include <qova/graphics/Color.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <vector>

namespace qv
{
namespace priv
{
// The triangles of shapes, appended to a vertex list: fans for the insides
// and bands along paths for outlines, strokes and antialiasing fringes.
class ShapeMesh
{
public:
    enum class Join
    {
        Miter,
        Bevel,
        Round
    };

    // A band's joins: the kind, the longest miter (in offsets), and how many
    // segments a full turn of a round join gets.
    struct JoinStyle
    {
        Join join = Join::Miter;
        float miterLimit = 4.f;
        std::size_t roundSegments = 32;
    };

    explicit ShapeMesh(std::vector<Vertex>& vertices) : m_vertices(vertices) {}

    void triangle(const Vector2f& a, const Color& ca, const Vector2f& b, const Color& cb, const Vector2f& c,
                  const Color& cc);

    // Triangles from pivot to each pair of consecutive points (and from the
    // last to the first when closed): the inside of a shape that is
    // star-shaped about pivot.
    void fan(const Vector2f& pivot, const Color& pivotColor, const std::vector<Vector2f>& points, const Color& color,
             bool closed);

    // The band between the offsets from and to (world units along each
    // segment's left normal; either may be negative) of a path, coloured
    // fromColor at from and toColor at to, with joins at its inner points
    // (and every point of a closed path). Points closer than a millionth of
    // a unit to the one before are skipped.
    void band(const std::vector<Vector2f>& path, bool closed, float from, float to, const Color& fromColor,
              const Color& toColor, const JoinStyle& joins);

    // Points of the arc of the ellipse of radii about center, from
    // startRadians over sweepRadians, segments + 1 of them.
    static std::vector<Vector2f> arc(const Vector2f& center, const Vector2f& radii, float startRadians,
                                     float sweepRadians, std::size_t segments);

    // The path without points that repeat the one before (and, closed,
    // without a last point equal to the first).
    static std::vector<Vector2f> withoutRepeats(const std::vector<Vector2f>& path, bool closed);

    // Twice the signed area of a closed path: positive when, on a screen
    // whose y axis points down, it turns clockwise.
    static float signedArea(const std::vector<Vector2f>& path);

    // The closed path moved by offset along its left normals, with mitered
    // corners (miters capped at four offsets).
    static std::vector<Vector2f> offsetClosed(const std::vector<Vector2f>& path, float offset);

    // Where offsetClosed() moves the path's point index (the first of the
    // two points it makes of a bevelled corner).
    static Vector2f offsetPoint(const std::vector<Vector2f>& path, std::size_t index, float offset);

private:
    // Where the band's edge at one offset passes a path point: the end of the
    // incoming segment's edge, any points of the join, and the start of the
    // outgoing segment's edge.
    struct Corner
    {
        Vector2f end;
        std::vector<Vector2f> join;
        Vector2f start;
        bool patch = true; // false where the edges overlap instead (a short inner side)
    };

    // The corner's points in order along the edge: one, or the end, the
    // join's points and the start.
    static std::size_t rimSize(const Corner& corner);
    static const Vector2f& rimPoint(const Corner& corner, std::size_t index);

    void joinPatch(const Corner& from, const Color& fromColor, const Corner& to, const Color& toColor);
    void outerJoin(const Vector2f& point, const Color& pathColor, const Corner& outer, const Color& outerColor);

    static Corner corner(const Vector2f& point, const Vector2f* incoming, const Vector2f* outgoing, float offset,
                         const JoinStyle& joins);

    std::vector<Vertex>& m_vertices;
};
} // namespace priv
} // namespace qv
