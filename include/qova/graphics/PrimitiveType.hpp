#pragma once

namespace qv
{
/// How a draw assembles its vertices.
enum PrimitiveType
{
    Points,        ///< One point per vertex.
    Lines,         ///< One line per two vertices.
    LineStrip,     ///< Lines joining each vertex to the next.
    Triangles,     ///< One triangle per three vertices.
    TriangleStrip, ///< Each vertex makes a triangle with the two before it.
    TriangleFan,   ///< Each vertex makes a triangle with the one before it and the first.
    Quads          ///< One quadrilateral per four vertices.
};
} // namespace qv
