#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace qv
{
/// Many shapes drawn with one OpenGL draw: rectangles, rounded rectangles,
/// circles, ellipses, pie slices, convex polygons, and lines and polylines
/// with a thickness. Each shape is filled, outlined, or both, in colours of
/// its own. add*() turns a shape into triangles on the processor at once, so
/// fill the batch, draw it (as target.draw(batch, states)), and clear() it
/// when the shapes change. Coordinates are world units, drawn through the
/// target's view and the states' transform.
///
/// Curves get enough segments that no point of a drawn curve is more than a
/// quarter of a pixel from the exact curve, for the scale set with
/// setPixelScale() (one pixel per unit by default, as with a target's
/// default view).
///
/// Without antialiasing, a pixel is covered when its centre lies inside the
/// shape, as with sprites. With antialiasing (setAntialiasing(true), no
/// multisampling needed), every outer edge gets a fringe one pixel wide
/// whose alpha falls from the shape's to 0, so that an edge pixel's alpha is
/// close to the part of it the exact shape covers: within 1/8 for
/// rectangles (at any angle), discs and lines (with any cap, of any length)
/// from half a pixel across. Shapes narrower than a pixel fade instead of
/// thinning further, keeping their area: without an outline, an
/// antialiased filled rectangle is drawn as the product of its two sides'
/// fringes (a turned one, from addConvexPolygon(), as the line through its
/// middle), and a filled ellipse less than a pixel and a half across as a
/// rectangle of its area. Shapes of one
/// batch are drawn in the order they were added, blended with the states'
/// blend mode; parts of one semi-transparent stroke may overlap at sharp
/// turns.
///
/// A shape given a coordinate, size, angle or thickness that is not finite
/// (NaN or infinite), or whose points overflow to infinity, adds nothing;
/// the first such shape of a batch writes one line on err().
class QOVA_GRAPHICS_API ShapeBatch : public Drawable
{
public:
    /// How two segments of a line or an outline meet.
    enum class Join
    {
        Miter, ///< extended to a point, or bevelled when the point lies beyond the miter limit
        Bevel, ///< cut straight across
        Round  ///< rounded, centred on the corner
    };

    /// How an open line ends.
    enum class Cap
    {
        Butt,   ///< square, at the end point
        Square, ///< square, half the thickness beyond the end point
        Round   ///< a half disc centred on the end point
    };

    /// How a closed shape is painted: filled, outlined outside its edge, or both.
    struct Style
    {
        Color fill = Color(255, 255, 255, 255); ///< the inside's colour
        bool filled = true;                     ///< whether the inside is painted
        Color outline = Color(0, 0, 0, 255);    ///< the outline's colour
        float outlineThickness = 0.f;           ///< world units beyond the edge; 0 for no outline
        Join join = Join::Miter;                ///< how the outline's sides meet
        float miterLimit = 4.f;                 ///< longest miter, in thicknesses, before a bevel

        /// Filled with color, no outline.
        static Style filledWith(const Color& color);
        /// Outlined only, thickness units wide outside the edge.
        static Style outlinedWith(const Color& color, float thickness, Join join = Join::Miter);
    };

    /// How a line or polyline is painted, centred on its points.
    struct Stroke
    {
        Color color = Color(255, 255, 255, 255); ///< the stroke's colour
        float thickness = 1.f;                   ///< world units across, centred on the points
        Join join = Join::Miter;                 ///< how segments meet
        Cap cap = Cap::Butt;                     ///< how an open stroke ends
        float miterLimit = 4.f;                  ///< longest miter, in thicknesses, before a bevel
    };

    /// An empty batch, without antialiasing, for one pixel per unit.
    ShapeBatch() = default;

    /// Alpha fringes along the outer edges of shapes added from now on.
    void setAntialiasing(bool antialiased) { m_antialiased = antialiased; }
    /// Whether shapes added now get alpha fringes.
    bool isAntialiased() const { return m_antialiased; }

    /// How many pixels one world unit covers where the batch is drawn, for
    /// shapes added from now on: curves are segmented and fringes sized for
    /// it. Values of 0 or below, and values that are not finite, are ignored.
    void setPixelScale(float pixelsPerUnit);
    /// Pixels per world unit for shapes added now.
    float getPixelScale() const { return m_pixelScale; }

    /// An axis-aligned rectangle.
    void addRectangle(const FloatRect& rectangle, const Style& style);
    /// A rectangle whose corners are quarter circles of radius (at most half its shorter side).
    void addRoundedRectangle(const FloatRect& rectangle, float radius, const Style& style);
    /// A circle of radius about center.
    void addCircle(const Vector2f& center, float radius, const Style& style);
    /// An axis-aligned ellipse of radii (x, y) about center.
    void addEllipse(const Vector2f& center, const Vector2f& radii, const Style& style);
    /// A pie slice of the circle: from startAngle, sweep degrees clockwise on
    /// screen (negative sweeps turn the other way); 0 degrees points along +x.
    void addPieSlice(const Vector2f& center, float radius, float startAngle, float sweep, const Style& style);
    /// A convex polygon of count points, in either order.
    void addConvexPolygon(const Vector2f* points, std::size_t count, const Style& style);

    /// A straight line from one point to the other.
    void addLine(const Vector2f& from, const Vector2f& to, const Stroke& stroke);
    /// count points joined in order; closed joins the last to the first (no caps then).
    void addPolyline(const Vector2f* points, std::size_t count, const Stroke& stroke, bool closed = false);
    /// An open arc of the circle, stroked: angles as for addPieSlice().
    void addArc(const Vector2f& center, float radius, float startAngle, float sweep, const Stroke& stroke);

    /// Forgets the shapes, keeping the storage for the next fill.
    void clear() { m_vertices.clear(); }

    /// The triangles made so far, three vertices each.
    const std::vector<Vertex>& getVertices() const { return m_vertices; }

    /// How many segments a full circle of radius units gets at the present
    /// pixel scale: enough for a quarter-pixel error (a sixteenth with
    /// antialiasing).
    std::size_t getCircleSegmentCount(float radius) const;

private:
    void draw(RenderTarget& target, RenderStates states) const override;

    void addClosedShape(std::vector<Vector2f> outline, const Vector2f& pivot, const Style& style);
    void addStroke(const std::vector<Vector2f>& points, const Stroke& stroke, bool closed);
    // An antialiased axis-aligned rectangle, filled, as a box filter a pixel wide covers it.
    void addBoxFiltered(const Vector2f& center, const Vector2f& size, const Color& color);
    // Whether every value is finite; if not, says so once per batch.
    bool isFinite(std::initializer_list<float> values);
    void reportNotFinite();

    std::vector<Vertex> m_vertices; // triangles
    bool m_antialiased = false;
    float m_pixelScale = 1.f;
    bool m_reportedNotFinite = false; // the line on err() is written once per batch
};
} // namespace qv
