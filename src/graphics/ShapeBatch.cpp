#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/ShapeBatch.hpp>
#include <qova/system/Err.hpp>

#include "graphics/ShapeMesh.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace qv
{
namespace
{
using priv::ShapeMesh;

constexpr float Pi = 3.14159265f;

float radians(float degrees)
{
    return degrees * Pi / 180.f;
}

Color transparent(const Color& color)
{
    return Color(color.r, color.g, color.b, 0);
}

Color withAlphaScaled(const Color& color, float scale)
{
    return Color(color.r, color.g, color.b, static_cast<std::uint8_t>(std::lround(color.a * std::min(scale, 1.f))));
}

ShapeMesh::Join meshJoin(ShapeBatch::Join join)
{
    switch (join)
    {
        case ShapeBatch::Join::Bevel: return ShapeMesh::Join::Bevel;
        case ShapeBatch::Join::Round: return ShapeMesh::Join::Round;
        case ShapeBatch::Join::Miter: break;
    }
    return ShapeMesh::Join::Miter;
}

// How a band of a given width is painted: a core of full colour between
// -coreHalf and +coreHalf about its middle, and fringes of width fringe
// beyond it whose alpha falls to 0. Without antialiasing the core is the
// band and there is no fringe. A band narrower than a pixel gets a core one
// pixel less its width wide, of alpha scaled by its width in pixels: the
// exact coverage of pixels near a thin line.
struct BandProfile
{
    float coreHalf;
    float fringe;
    Color core;
};

BandProfile profile(float width, const Color& color, bool antialiased, float pixel)
{
    if (!antialiased)
        return BandProfile{width / 2.f, 0.f, color};
    if (width >= pixel)
        return BandProfile{(width - pixel) / 2.f, pixel, color};
    return BandProfile{(pixel - width) / 2.f, width, withAlphaScaled(color, width / pixel)};
}

// A band about the middle offset of a path, painted by its profile.
void profiledBand(ShapeMesh& mesh, const std::vector<Vector2f>& path, bool closed, float middle, const BandProfile& p,
                  const ShapeMesh::JoinStyle& joins)
{
    const float low = middle - p.coreHalf;
    const float high = middle + p.coreHalf;
    if (high > low)
        mesh.band(path, closed, low, high, p.core, p.core, joins);
    if (p.fringe > 0.f)
    {
        mesh.band(path, closed, high, high + p.fringe, p.core, transparent(p.core), joins);
        mesh.band(path, closed, low - p.fringe, low, transparent(p.core), p.core, joins);
    }
}

bool finite(const Vector2f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool allFinite(const std::vector<Vector2f>& points)
{
    return std::all_of(points.begin(), points.end(), [](const Vector2f& point) { return finite(point); });
}

// The segments of an arc over turns of a full circle of fullCount segments:
// at least one, and never more than the full circle's.
std::size_t arcSegments(std::size_t fullCount, float turns)
{
    const double count = std::ceil(static_cast<double>(fullCount) * std::min(std::fabs(turns), 1.f));
    return count >= 1.0 ? static_cast<std::size_t>(count) : 1;
}

Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(s * v.x, s * v.y);
}

Vector2f along(const Vector2f& point, const Vector2f& direction, float distance)
{
    return Vector2f(point.x + direction.x * distance, point.y + direction.y * distance);
}

float distance(const Vector2f& a, const Vector2f& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

Vector2f middle(const Vector2f& a, const Vector2f& b)
{
    return Vector2f((a.x + b.x) / 2.f, (a.y + b.y) / 2.f);
}

// Whether four corners make a rectangle: every corner a right angle.
bool isRectangle(const std::vector<Vector2f>& corners)
{
    if (corners.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Vector2f& a = corners[i];
        const Vector2f& b = corners[(i + 1) % 4];
        const Vector2f& c = corners[(i + 2) % 4];
        const float dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        if (!(std::fabs(dot) <= 1e-3f * distance(a, b) * distance(b, c)))
            return false;
    }
    return true;
}

Vector2f direction(const Vector2f& from, const Vector2f& to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > 0.f ? Vector2f(dx / length, dy / length) : Vector2f(1.f, 0.f);
}

// A box filter of a pixel's width over the interval from low to high
// (low <= high), along one axis: 0 up to stops[0], rising to plateau at
// stops[1], falling from stops[2] to 0 at stops[3]. The ramps are as wide
// as the interval when it is narrower than the pixel.
struct BoxAxis
{
    float stops[4];
    float plateau;
};

BoxAxis boxAxis(float low, float high, float pixel)
{
    const float ramp = std::min(high - low, pixel);
    const float half = pixel / 2.f;
    return BoxAxis{{low - half, low - half + ramp, high + half - ramp, high + half}, ramp / pixel};
}

// An axis-aligned rectangle as the box filter covers it: the product of its
// two axes' filters, on a grid of their stops. Each cell is split about its
// centre, where the product (linear or bilinear in the cell) is the mean of
// its corners, so the corner cells err by at most a sixteenth.
void boxFilteredRectangle(ShapeMesh& mesh, const BoxAxis& x, const BoxAxis& y, const Color& color)
{
    const float along[4] = {0.f, x.plateau, x.plateau, 0.f};
    const float down[4] = {0.f, y.plateau, y.plateau, 0.f};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            if (!(x.stops[i] < x.stops[i + 1]) || !(y.stops[j] < y.stops[j + 1]))
                continue;
            const Vector2f corners[4] = {Vector2f(x.stops[i], y.stops[j]), Vector2f(x.stops[i + 1], y.stops[j]),
                                         Vector2f(x.stops[i + 1], y.stops[j + 1]),
                                         Vector2f(x.stops[i], y.stops[j + 1])};
            const float alphas[4] = {along[i] * down[j], along[i + 1] * down[j], along[i + 1] * down[j + 1],
                                     along[i] * down[j + 1]};
            const Vector2f centre(0.5f * (x.stops[i] + x.stops[i + 1]), 0.5f * (y.stops[j] + y.stops[j + 1]));
            const Color centreColor = withAlphaScaled(color, (alphas[0] + alphas[1] + alphas[2] + alphas[3]) / 4.f);
            for (int k = 0; k < 4; ++k)
                mesh.triangle(centre, centreColor, corners[k], withAlphaScaled(color, alphas[k]), corners[(k + 1) % 4],
                              withAlphaScaled(color, alphas[(k + 1) % 4]));
        }
}

// A cell of a box-filtered corner: alpha falls from the core's at corner
// to 0 along both outer sides (the product of two ramps), split about its
// centre, where the product is the mean of the four corners.
void cornerCell(ShapeMesh& mesh, const Vector2f& corner, const Vector2f& side, const Vector2f& ahead, const Color& core)
{
    const Color clear = transparent(core);
    const Vector2f sideCorner = corner + side;
    const Vector2f aheadCorner = corner + ahead;
    const Vector2f farCorner = sideCorner + ahead;
    const Vector2f centre = corner + 0.5f * (side + ahead);
    const Color quarter = withAlphaScaled(core, 0.25f);
    mesh.triangle(centre, quarter, corner, core, sideCorner, clear);
    mesh.triangle(centre, quarter, sideCorner, clear, farCorner, clear);
    mesh.triangle(centre, quarter, farCorner, clear, aheadCorner, clear);
    mesh.triangle(centre, quarter, aheadCorner, clear, corner, core);
}

// The flat end of a stroke at end, pointing outward along forward: a fringe
// reach long across the core, and a corner cell beside it on either side.
void flatEndFringe(ShapeMesh& mesh, const Vector2f& end, const Vector2f& forward, const BandProfile& p, float reach)
{
    const Vector2f side(forward.y, -forward.x);
    const Color clear = transparent(p.core);
    const Vector2f ahead = reach * forward;
    const Vector2f coreLeft = along(end, side, p.coreHalf);
    const Vector2f coreRight = along(end, side, -p.coreHalf);
    mesh.triangle(coreLeft, p.core, coreLeft + ahead, clear, coreRight + ahead, clear);
    mesh.triangle(coreLeft, p.core, coreRight + ahead, clear, coreRight, p.core);
    cornerCell(mesh, coreLeft, p.fringe * side, ahead, p.core);
    cornerCell(mesh, coreRight, -p.fringe * side, ahead, p.core);
}

// A half disc at end, turned outward along forward, with its fringe.
void roundEnd(ShapeMesh& mesh, const Vector2f& end, const Vector2f& forward, const BandProfile& p,
              std::size_t segmentsPerTurn)
{
    // From the left side, (forward.y, -forward.x), through forward to the
    // right side; unit directions, shared by the core and its fringe.
    const float start = std::atan2(-forward.x, forward.y);
    const std::size_t segments = std::max<std::size_t>(2, segmentsPerTurn / 2);
    const std::vector<Vector2f> unitArc = ShapeMesh::arc(Vector2f(0.f, 0.f), Vector2f(1.f, 1.f), start, Pi, segments);
    const Color clear = transparent(p.core);
    for (std::size_t i = 0; i + 1 < unitArc.size(); ++i)
    {
        const Vector2f& a = unitArc[i];
        const Vector2f& b = unitArc[i + 1];
        mesh.triangle(end, p.core, along(end, a, p.coreHalf), p.core, along(end, b, p.coreHalf), p.core);
        if (p.fringe > 0.f)
        {
            const Vector2f ia = along(end, a, p.coreHalf);
            const Vector2f ib = along(end, b, p.coreHalf);
            const Vector2f oa = along(end, a, p.coreHalf + p.fringe);
            const Vector2f ob = along(end, b, p.coreHalf + p.fringe);
            mesh.triangle(ia, p.core, oa, clear, ob, clear);
            mesh.triangle(ia, p.core, ob, clear, ib, p.core);
        }
    }
}
} // namespace

ShapeBatch::Style ShapeBatch::Style::filledWith(const Color& color)
{
    Style style;
    style.fill = color;
    return style;
}

ShapeBatch::Style ShapeBatch::Style::outlinedWith(const Color& color, float thickness, Join join)
{
    Style style;
    style.filled = false;
    style.outline = color;
    style.outlineThickness = thickness;
    style.join = join;
    return style;
}

void ShapeBatch::setPixelScale(float pixelsPerUnit)
{
    if (pixelsPerUnit > 0.f && std::isfinite(pixelsPerUnit))
        m_pixelScale = pixelsPerUnit;
}

// A chord of a circle of radius r over the angle 2 pi / n lies at most
// r (1 - cos(pi / n)) inside it: n is the smallest count that keeps that at
// a quarter pixel.
// With antialiasing the bound is a sixteenth of a pixel, so that the
// polygon's error stays small beside the fringe's.
std::size_t ShapeBatch::getCircleSegmentCount(float radius) const
{
    const double bound = m_antialiased ? 1.0 / 16.0 : 0.25;
    const double pixels = std::fabs(radius) * m_pixelScale;
    if (!(pixels > bound))
        return 8;
    const double count = std::ceil(3.14159265358979 / std::acos(1.0 - bound / pixels));
    return static_cast<std::size_t>(std::min(std::max(count, 8.0), 4096.0));
}

// A shape with a value that is not a number, or is infinite, has no
// picture; worse, a segment count derived from it would be unbounded.
bool ShapeBatch::isFinite(std::initializer_list<float> values)
{
    if (std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); }))
        return true;
    reportNotFinite();
    return false;
}

void ShapeBatch::reportNotFinite()
{
    if (m_reportedNotFinite)
        return;
    m_reportedNotFinite = true;
    err() << "ShapeBatch: shape ignored, its coordinates are not finite" << std::endl;
}

void ShapeBatch::addRectangle(const FloatRect& r, const Style& style)
{
    if (!isFinite({r.left, r.top, r.width, r.height, style.outlineThickness}))
        return;
    if (m_antialiased && style.filled && !(style.outlineThickness > 0.f))
    {
        addBoxFiltered(Vector2f(r.left + r.width / 2.f, r.top + r.height / 2.f),
                       Vector2f(std::fabs(r.width), std::fabs(r.height)), style.fill);
        return;
    }
    const float right = r.left + r.width;
    const float bottom = r.top + r.height;
    addClosedShape({Vector2f(r.left, r.top), Vector2f(right, r.top), Vector2f(right, bottom), Vector2f(r.left, bottom)},
                   Vector2f(r.left + r.width / 2.f, r.top + r.height / 2.f), style);
}

void ShapeBatch::addRoundedRectangle(const FloatRect& r, float radius, const Style& style)
{
    if (!isFinite({r.left, r.top, r.width, r.height, radius, style.outlineThickness}))
        return;
    const float width = std::fabs(r.width);
    const float height = std::fabs(r.height);
    const float left = std::min(r.left, r.left + r.width);
    const float top = std::min(r.top, r.top + r.height);
    radius = std::min(std::max(radius, 0.f), std::min(width, height) / 2.f);
    if (m_antialiased && style.filled && !(style.outlineThickness > 0.f) &&
        std::min(width, height) * m_pixelScale < 1.f)
    {
        // Thinner than a pixel, its corners are a loss of area along its
        // length: a rectangle as thin, shortened by what they cut off.
        const float cut = (4.f - Pi) * radius * radius;
        const bool tall = height >= width;
        const Vector2f size = tall ? Vector2f(width, height - cut / width) : Vector2f(width - cut / height, height);
        addBoxFiltered(Vector2f(left + width / 2.f, top + height / 2.f), size, style.fill);
        return;
    }
    const std::size_t quarter = (getCircleSegmentCount(radius + style.outlineThickness) + 3) / 4;
    std::vector<Vector2f> outline;
    const Vector2f centers[4] = {Vector2f(left + width - radius, top + radius),
                                 Vector2f(left + width - radius, top + height - radius),
                                 Vector2f(left + radius, top + height - radius), Vector2f(left + radius, top + radius)};
    for (int corner = 0; corner < 4; ++corner)
    {
        const std::vector<Vector2f> arc =
            ShapeMesh::arc(centers[corner], Vector2f(radius, radius), -Pi / 2.f + Pi / 2.f * static_cast<float>(corner),
                           Pi / 2.f, quarter);
        outline.insert(outline.end(), arc.begin(), arc.end());
    }
    addClosedShape(outline, Vector2f(left + width / 2.f, top + height / 2.f), style);
}

void ShapeBatch::addCircle(const Vector2f& center, float radius, const Style& style)
{
    addEllipse(center, Vector2f(radius, radius), style);
}

void ShapeBatch::addEllipse(const Vector2f& center, const Vector2f& radii, const Style& style)
{
    if (!isFinite({center.x, center.y, radii.x, radii.y, style.outlineThickness}))
        return;
    const float largest = std::max(std::fabs(radii.x), std::fabs(radii.y)) + style.outlineThickness;
    // An ellipse within about a pixel and a half is covered, through the box
    // filter, as a rectangle of its area is.
    if (m_antialiased && style.filled && !(style.outlineThickness > 0.f) && 2.f * largest * m_pixelScale < 1.5f)
    {
        const float side = std::sqrt(Pi);
        addBoxFiltered(center, Vector2f(side * std::fabs(radii.x), side * std::fabs(radii.y)), style.fill);
        return;
    }
    const std::size_t segments = getCircleSegmentCount(largest);
    std::vector<Vector2f> outline = ShapeMesh::arc(center, radii, 0.f, 2.f * Pi, segments);
    outline.pop_back(); // the first point again
    addClosedShape(outline, center, style);
}

void ShapeBatch::addPieSlice(const Vector2f& center, float radius, float startAngle, float sweep, const Style& style)
{
    if (!isFinite({center.x, center.y, radius, startAngle, sweep, style.outlineThickness}))
        return;
    if (std::fabs(sweep) >= 360.f)
    {
        addCircle(center, radius, style);
        return;
    }
    const std::size_t segments = arcSegments(getCircleSegmentCount(radius + style.outlineThickness), sweep / 360.f);
    std::vector<Vector2f> outline{center};
    const std::vector<Vector2f> arc =
        ShapeMesh::arc(center, Vector2f(radius, radius), radians(startAngle), radians(sweep), segments);
    outline.insert(outline.end(), arc.begin(), arc.end());
    // A slice of half a turn or less is convex: its fan starts inside it,
    // away from the corner that antialiasing moves inward.
    Vector2f pivot = center;
    if (std::fabs(sweep) <= 180.f)
    {
        const float middle = radians(startAngle + sweep / 2.f);
        pivot = Vector2f(center.x + radius / 3.f * std::cos(middle), center.y + radius / 3.f * std::sin(middle));
    }
    addClosedShape(outline, pivot, style);
}

void ShapeBatch::addConvexPolygon(const Vector2f* points, std::size_t count, const Style& style)
{
    if (!points || count < 3 || !isFinite({style.outlineThickness}))
        return;
    std::vector<Vector2f> outline(points, points + count);
    if (!allFinite(outline))
    {
        reportNotFinite();
        return;
    }
    if (m_antialiased && style.filled && !(style.outlineThickness > 0.f) && isRectangle(outline))
    {
        // A rectangle at any angle is the butt line through the middles of
        // its short sides, with that line's fringes.
        const bool wide = distance(outline[0], outline[1]) >= distance(outline[1], outline[2]);
        const Vector2f& a = outline[0];
        const Vector2f& b = outline[wide ? 3 : 1];
        const Vector2f& c = outline[wide ? 1 : 3];
        const Vector2f& d = outline[2];
        addStroke({middle(a, b), middle(c, d)}, Stroke{style.fill, distance(a, b), Join::Miter, Cap::Butt, 4.f}, false);
        return;
    }
    Vector2f centroid;
    for (const Vector2f& point : outline)
        centroid = Vector2f(centroid.x + point.x / static_cast<float>(count),
                            centroid.y + point.y / static_cast<float>(count));
    addClosedShape(outline, centroid, style);
}

void ShapeBatch::addLine(const Vector2f& from, const Vector2f& to, const Stroke& stroke)
{
    addStroke({from, to}, stroke, false);
}

void ShapeBatch::addPolyline(const Vector2f* points, std::size_t count, const Stroke& stroke, bool closed)
{
    if (!points || count < 2)
        return;
    addStroke(std::vector<Vector2f>(points, points + count), stroke, closed);
}

void ShapeBatch::addArc(const Vector2f& center, float radius, float startAngle, float sweep, const Stroke& stroke)
{
    if (!isFinite({center.x, center.y, radius, startAngle, sweep, stroke.thickness}))
        return;
    const std::size_t segments = arcSegments(getCircleSegmentCount(radius + stroke.thickness / 2.f), sweep / 360.f);
    addStroke(ShapeMesh::arc(center, Vector2f(radius, radius), radians(startAngle), radians(sweep), segments), stroke,
              false);
}

void ShapeBatch::addBoxFiltered(const Vector2f& center, const Vector2f& size, const Color& color)
{
    if (!(size.x > 0.f) || !(size.y > 0.f))
        return;
    const float pixel = 1.f / m_pixelScale;
    const BoxAxis x = boxAxis(center.x - size.x / 2.f, center.x + size.x / 2.f, pixel);
    const BoxAxis y = boxAxis(center.y - size.y / 2.f, center.y + size.y / 2.f, pixel);
    if (!finite(Vector2f(x.stops[0], y.stops[0])) || !finite(Vector2f(x.stops[3], y.stops[3])))
    {
        reportNotFinite(); // finite input whose sums overflow
        return;
    }
    ShapeMesh mesh(m_vertices);
    boxFilteredRectangle(mesh, x, y, color);
}

// The fill is a fan about pivot (the shapes are star-shaped about it); the
// outline a band beyond the edge. With antialiasing, the outer edges of
// both get fringes: the fill's when there is no outline around it, the
// outline's outer one, and its inner one when nothing is filled inside.
void ShapeBatch::addClosedShape(std::vector<Vector2f> outline, const Vector2f& pivot, const Style& style)
{
    if (!allFinite(outline) || !finite(pivot))
    {
        reportNotFinite(); // finite input whose sums overflow
        return;
    }
    outline = ShapeMesh::withoutRepeats(outline, true);
    if (outline.size() < 3)
        return;
    if (ShapeMesh::signedArea(outline) < 0.f)
        std::reverse(outline.begin(), outline.end()); // the left normals point outward
    const float pixel = 1.f / m_pixelScale;
    const float thickness = std::max(style.outlineThickness, 0.f);
    const bool outlined = thickness > 0.f;
    ShapeMesh mesh(m_vertices);

    if (style.filled)
    {
        if (!m_antialiased || outlined)
            mesh.fan(pivot, style.fill, outline, style.fill, true);
        else
        {
            // A core half a pixel inside the edge, and a fringe a pixel wide
            // around it whose corners are round: a pixel near a corner is
            // then about as covered as the exact corner covers it.
            // A pivot on the outline (the centre of a slice over half a
            // turn) moves with it, so that the fan stays inside the core.
            const std::vector<Vector2f> core = ShapeMesh::offsetClosed(outline, -pixel / 2.f);
            const auto onOutline = std::find(outline.begin(), outline.end(), pivot);
            const Vector2f corePivot =
                onOutline == outline.end()
                    ? pivot
                    : ShapeMesh::offsetPoint(outline, static_cast<std::size_t>(onOutline - outline.begin()),
                                             -pixel / 2.f);
            const ShapeMesh::JoinStyle rounds{ShapeMesh::Join::Round, 4.f, 32};
            mesh.fan(corePivot, style.fill, core, style.fill, true);
            mesh.band(core, true, 0.f, pixel, style.fill, transparent(style.fill), rounds);
        }
    }
    if (!outlined)
        return;

    const ShapeMesh::JoinStyle joins{meshJoin(style.join), style.miterLimit, getCircleSegmentCount(thickness + pixel)};
    if (!m_antialiased || !style.filled)
    {
        profiledBand(mesh, outline, true, thickness / 2.f, profile(thickness, style.outline, m_antialiased, pixel),
                     joins);
        return;
    }
    // Against the fill the outline's inner edge stays sharp.
    const float core = std::max(thickness - pixel / 2.f, 0.f);
    if (core > 0.f)
        mesh.band(outline, true, 0.f, core, style.outline, style.outline, joins);
    mesh.band(outline, true, core, thickness + pixel / 2.f, style.outline, transparent(style.outline), joins);
}

// A band centred on the path, with caps at the ends of an open one. With
// antialiasing the flat caps are drawn half a fringe short and get a fringe
// of their own, so that the end fades over the same pixel as the sides.
void ShapeBatch::addStroke(const std::vector<Vector2f>& rawPoints, const Stroke& stroke, bool closed)
{
    if (!allFinite(rawPoints) || !isFinite({stroke.thickness}))
    {
        if (!allFinite(rawPoints))
            reportNotFinite();
        return;
    }
    std::vector<Vector2f> points = ShapeMesh::withoutRepeats(rawPoints, closed);
    const float thickness = std::fabs(stroke.thickness);
    if (points.size() < 2 || thickness == 0.f)
        return;
    const float pixel = 1.f / m_pixelScale;
    BandProfile p = profile(thickness, stroke.color, m_antialiased, pixel);
    const ShapeMesh::JoinStyle joins{meshJoin(stroke.join), stroke.miterLimit,
                                     getCircleSegmentCount(thickness / 2.f + pixel)};
    ShapeMesh mesh(m_vertices);

    const Vector2f startForward = direction(points[1], points[0]);
    const Vector2f endForward = direction(points[points.size() - 2], points.back());
    // Along the stroke an end fades over a pixel, as any edge does. A round
    // cap less than about a pixel and a half across is a smudge of its
    // area: a flat end as far beyond as the half disc's area is wide.
    float endFringe = m_antialiased ? pixel : 0.f;
    const bool round = stroke.cap == Cap::Round && !(m_antialiased && thickness < 1.5f * pixel);
    if (!closed && !round)
    {
        // Square caps reach half the thickness beyond the ends.
        const float cap = stroke.cap == Cap::Square  ? thickness / 2.f
                          : stroke.cap == Cap::Round ? Pi * thickness / 8.f
                                                     : 0.f;
        float beyond = cap - endFringe / 2.f;
        // A straight stroke shorter than a pixel from end to end fades along
        // as a thin one does across: a core a pixel less its length long, of
        // alpha scaled by its length in pixels.
        const float length = points.size() == 2 ? distance(points[0], points[1]) + 2.f * cap : pixel;
        if (m_antialiased && length < pixel)
        {
            p.core = withAlphaScaled(p.core, length / pixel);
            endFringe = length;
            beyond = cap + pixel / 2.f - length;
        }
        points.front() = along(points.front(), startForward, beyond);
        points.back() = along(points.back(), endForward, beyond);
    }

    profiledBand(mesh, points, closed, 0.f, p, joins);
    if (closed)
        return;
    if (round)
    {
        roundEnd(mesh, points.front(), startForward, p, joins.roundSegments);
        roundEnd(mesh, points.back(), endForward, p, joins.roundSegments);
    }
    else if (p.fringe > 0.f)
    {
        flatEndFringe(mesh, points.front(), startForward, p, endFringe);
        flatEndFringe(mesh, points.back(), endForward, p, endFringe);
    }
}

void ShapeBatch::draw(RenderTarget& target, RenderStates states) const
{
    states.texture = nullptr;
    target.draw(m_vertices.data(), m_vertices.size(), Triangles, states);
}
} // namespace qv
