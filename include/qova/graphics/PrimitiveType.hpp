#pragma once

namespace qv
{
// How a draw assembles its vertices.
enum PrimitiveType
{
    Points,
    Lines,
    LineStrip,
    Triangles,
    TriangleStrip,
    TriangleFan,
    Quads
};
} // namespace qv
