// Shape batches on the real driver: one draw per batch, pixels by the
// centre-sampling rule without antialiasing, and with it edge pixels whose
// alpha is the exact area the shape covers (computed here by clipping each
// pixel's square against the shape), within 1/8.
#include "RenderTestSupport.hpp"

#include "support/ErrCapture.hpp"

#include "graphics/GlHeaders.hpp"

#include <qova/graphics/ShapeBatch.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <limits>

namespace
{
using namespace qv;
using namespace qv::test;

using Polygon = std::vector<Vector2f>;
using Join = ShapeBatch::Join;
using Cap = ShapeBatch::Cap;

// Compares what a ShapeBatch draws with geometry worked out here on the CPU, without using the
// batch's own vertices as the reference. The helpers turn a shape into the covered part of one
// pixel; the fixture draws a batch on black and hands back the picture. Colours are white or red
// in most cases, so the red channel alone tells how strongly a pixel was covered. Several tests
// walk a table whose entries hold a callable that adds the shape and the matching expectation,
// with a fresh batch per entry. The last two tests open no window and look at segment counts,
// vertex counts and error output.
const Color black(0, 0, 0, 255);
const Color white(255, 255, 255, 255);

// The part of polygon on the inner side of the line through a and b
// (Sutherland-Hodgman, one edge).
Polygon clipAgainst(const Polygon& polygon, const Vector2f& a, const Vector2f& b)
{
    // The cross product of the edge and the vector from a to p. With y pointing down it is
    // positive to the right of a to b, the inside of a clockwise polygon: for a = (0, 0), b = (1,
    // 0) and p = (0, 1) it is 1, and p lies below the edge on screen.
    auto side = [&](const Vector2f& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    Polygon kept;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const Vector2f& p = polygon[i];
        const Vector2f& q = polygon[(i + 1) % polygon.size()];
        const float sp = side(p);
        const float sq = side(q);
        // A corner exactly on the line counts as inside, so polygons that merely share an edge
        // with the line keep that edge.
        if (sp >= 0)
            kept.push_back(p);
        // One end is inside and the other is not, so the edge crosses the line. The signs differ,
        // hence sp - sq cannot be zero in the division below.
        if ((sp >= 0) != (sq >= 0))
        {
            // The side values grow linearly along the edge, so their ratio places the crossing: sp
            // = 3 and sq = -1 give t = 0.75, three quarters of the way from p to q. When p lies on
            // the line t is 0 and p is added a second time, which does not change the area.
            const float t = sp / (sp - sq);
            kept.push_back(Vector2f(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)));
        }
    }
    return kept;
}

double area(const Polygon& polygon)
{
    // The shoelace sum is twice the signed area, and its sign depends on the winding, which the
    // absolute value removes. A unit square at the origin sums to 0 + 1 + 1 + 0 = 2 and so gives
    // 1. The products are taken in double because they nearly cancel for a small polygon far from
    // the origin.
    double sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const Vector2f& p = polygon[i];
        const Vector2f& q = polygon[(i + 1) % polygon.size()];
        sum += double(p.x) * q.y - double(q.x) * p.y;
    }
    return std::fabs(sum) / 2;
}

// The part of pixel (x, y) inside the convex polygon (corners in clockwise
// order on screen).
double convexCoverage(const Polygon& convex, unsigned int x, unsigned int y)
{
    const float l = static_cast<float>(x);
    const float t = static_cast<float>(y);
    // Starts from the whole pixel and cuts it by one edge of the shape after another. Each cut
    // drops everything beyond the endless line through the edge, which is why the shape has to be
    // convex: a reflex corner would lose area that belongs to it.
    Polygon pixel{Vector2f(l, t), Vector2f(l + 1, t), Vector2f(l + 1, t + 1), Vector2f(l, t + 1)};
    for (std::size_t i = 0; i < convex.size() && !pixel.empty(); ++i)
        pixel = clipAgainst(pixel, convex[i], convex[(i + 1) % convex.size()]);
    // One or two remaining points enclose nothing; the pixel then at most touches the shape.
    return pixel.size() < 3 ? 0.0 : area(pixel);
}

// The part of pixel (x, y) inside the disc: the chord's overlap with the
// pixel's rows, integrated over its columns.
double discCoverage(const Vector2f& center, float radius, unsigned int x, unsigned int y)
{
    // The pixel is cut into 400 thin columns, each measured at its middle. Along a column the
    // covered height is exact, so the only error comes from the curve within a column's width.
    const int steps = 400;
    double sum = 0;
    for (int i = 0; i < steps; ++i)
    {
        const double px = x + (i + 0.5) / steps - center.x;
        // The column misses the disc. Skipping it also keeps the value under the square root
        // positive.
        if (std::fabs(px) >= radius)
            continue;
        const double half = std::sqrt(double(radius) * radius - px * px);
        // The type is spelled out because y is an unsigned int and the other argument a double,
        // from which the template could not deduce one type.
        const double top = std::max<double>(y, center.y - half);
        const double bottom = std::min<double>(y + 1.0, center.y + half);
        // When the chord lies wholly above or below the pixel, bottom is less than top; without
        // the clamp such a column would subtract area.
        sum += std::max(0.0, bottom - top);
    }
    return sum / steps;
}

// The corners of a rectangle of the given size centred on center, turned by degrees.
Polygon turnedRectangle(const Vector2f& center, float width, float height, float degrees)
{
    const float a = degrees * 3.14159265f / 180.f;
    // u runs along the width and v along the height, a quarter turn clockwise from u on screen.
    // With 0 degrees they are (1, 0) and (0, 1), and the corners come out as top left, top right,
    // bottom right, bottom left: the clockwise order convexCoverage needs. Turning keeps that
    // order.
    const Vector2f u(std::cos(a), std::sin(a));
    const Vector2f v(-u.y, u.x);
    Polygon corners;
    for (const auto& s :
         {std::make_pair(-1.f, -1.f), std::make_pair(1.f, -1.f), std::make_pair(1.f, 1.f), std::make_pair(-1.f, 1.f)})
        corners.push_back(Vector2f(center.x + s.first * width / 2 * u.x + s.second * height / 2 * v.x,
                                   center.y + s.first * width / 2 * u.y + s.second * height / 2 * v.y));
    return corners;
}

// The part of pixel (x, y) within half of width of the segment from a to b
// (a stroke with round caps), by 64 x 64 samples.
double capsuleCoverage(const Vector2f& a, const Vector2f& b, float width, unsigned int x, unsigned int y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Left squared because the projection below divides by it: once for the length of the
    // direction vector and once to express the result as a fraction of the segment.
    const double squared = dx * dx + dy * dy;
    const int steps = 64;
    int inside = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
        {
            const double px = x + (i + 0.5) / steps - a.x, py = y + (j + 0.5) / steps - a.y;
            // How far along the segment the nearest point to the sample lies, from 0 at a to 1 at
            // b. The clamp makes samples past an end measure their distance to that end, which is
            // what rounds the caps. A segment without length has no direction; t stays 0 and the
            // shape becomes a disc around a.
            const double t = squared > 0 ? std::min(1.0, std::max(0.0, (px * dx + py * dy) / squared)) : 0.0;
            inside += std::hypot(px - t * dx, py - t * dy) <= width / 2 ? 1 : 0;
        }
    return double(inside) / (steps * steps);
}

// Adds to the window fixture the one step the pixel tests share: turning a batch into a picture.
class ShapeBatchTest : public RenderWindowTest
{
protected:
    // Clears before drawing, so a case cannot see pixels left by the one before it. On black, a
    // white shape with alpha blending leaves its alpha as the level, which the coverage tests read
    // directly.
    Image drawn(const ShapeBatch& batch)
    {
        m_window->clear(black);
        m_window->draw(batch);
        return m_window->capture();
    }
};

// Puts the different kinds of shape, fill, outline and stroke into one batch and counts the GL
// calls it takes to draw them.
TEST_F(ShapeBatchTest, AWholeBatchOfMixedShapesIsOneDraw)
{
    ShapeBatch batch;
    ShapeBatch::Style both = ShapeBatch::Style::filledWith(Color(200, 0, 0, 255));
    both.outlineThickness = 2.f;
    batch.addRectangle(FloatRect(2.f, 2.f, 10.f, 8.f), both);
    batch.addRoundedRectangle(FloatRect(14.f, 2.f, 12.f, 9.f), 3.f, ShapeBatch::Style::outlinedWith(white, 1.f));
    batch.addCircle(Vector2f(40.f, 10.f), 6.f, both);
    batch.addEllipse(Vector2f(55.f, 10.f), Vector2f(6.f, 3.f), ShapeBatch::Style::filledWith(white));
    batch.addPieSlice(Vector2f(10.f, 30.f), 8.f, 30.f, 250.f, both);
    const Vector2f triangle[] = {Vector2f(25.f, 25.f), Vector2f(35.f, 40.f), Vector2f(20.f, 42.f)};
    batch.addConvexPolygon(triangle, 3, both);
    const Vector2f zigzag[] = {Vector2f(40.f, 25.f), Vector2f(50.f, 40.f), Vector2f(60.f, 25.f)};
    batch.addPolyline(zigzag, 3, ShapeBatch::Stroke{white, 3.f, Join::Round, Cap::Round, 4.f});
    batch.addArc(Vector2f(50.f, 40.f), 5.f, 0.f, 180.f, ShapeBatch::Stroke{});
    // The setting changes with eight shapes already added, so one batch holds shapes added under
    // both settings; that must not split the draw either.
    batch.setAntialiasing(true);
    batch.addLine(Vector2f(1.f, 46.f), Vector2f(63.f, 44.f), ShapeBatch::Stroke{});

    // Drawn once before counting, so calls that a first draw alone might make stay out of the
    // figures. The spy is reset between the two draws, and only the second is measured.
    m_window->draw(batch);
    glSpy().reset();
    m_window->draw(batch);
    EXPECT_EQ(glSpy().count("glDrawArrays"), 1);
    // The count above would also pass for a draw of part of the batch. This one asks for plain
    // triangles from vertex 0 over the full vertex count.
    EXPECT_EQ(glSpy().count("glDrawArrays", {GL_TRIANGLES, 0, double(batch.getVertices().size())}), 1);
}

// Without antialiasing a pixel is covered exactly when its centre is inside
// the shape; curves are polygons within a quarter pixel of the curve, so
// pixels whose centre lies that close to a curve may go either way.
TEST_F(ShapeBatchTest, WithoutAntialiasingPixelCentresDecide)
{
    const struct
    {
        const char* name;
        std::function<void(ShapeBatch&)> add;
        std::function<float(float, float)> distanceInside; // signed: positive inside
        // Pixels nearer to the edge than this are not judged. Straight edges need just enough for
        // float rounding, curves the quarter pixel they may stray. The ellipse's distance is
        // scaled by its short radius of 12 and so reads too small towards the long ends: there 0.3
        // stands for 0.3 / 12 * 25 = 0.625 pixels.
        float margin;
    } cases[] = {
        {"rectangle",
         [](ShapeBatch& b) {
             // The edges fall between pixel centres on purpose. The left edge at 10.3 takes in
             // pixel 10, whose centre is 10.5, while the top edge at 5.6 leaves out row 5, whose
             // centre is 5.5.
             b.addRectangle(FloatRect(10.3f, 5.6f, 20.4f, 10.2f), ShapeBatch::Style::filledWith(white));
         },
         [](float x, float y) { return std::min(std::min(x - 10.3f, 30.7f - x), std::min(y - 5.6f, 15.8f - y)); },
         0.001f},
        {"circle",
         [](ShapeBatch& b) { b.addCircle(Vector2f(32.2f, 24.7f), 17.3f, ShapeBatch::Style::filledWith(white)); },
         [](float x, float y) { return 17.3f - std::hypot(x - 32.2f, y - 24.7f); }, 0.26f},
        {"ellipse",
         [](ShapeBatch& b) {
             b.addEllipse(Vector2f(30.5f, 20.f), Vector2f(25.f, 12.f), ShapeBatch::Style::filledWith(white));
         },
         [](float x, float y) { return 12.f * (1.f - std::hypot((x - 30.5f) / 25.f, (y - 20.f) / 12.f)); }, 0.3f},
        {"line",
         [](ShapeBatch& b) {
             // The expectation ends flat at both points, so this case also relies on the cap a
             // Stroke has by default adding nothing beyond them.
             b.addLine(Vector2f(5.f, 5.f), Vector2f(55.f, 40.f), ShapeBatch::Stroke{white, 6.f});
         },
         [](float x, float y) {
             // The line's unit direction. The point is split into a distance along the line, which
             // must lie between 0 and its length, and a distance across it, which must stay below
             // half the thickness of 6.
             const float ux = 50.f / std::hypot(50.f, 35.f), uy = 35.f / std::hypot(50.f, 35.f);
             const float along = (x - 5.f) * ux + (y - 5.f) * uy;
             const float across = std::fabs(-(x - 5.f) * uy + (y - 5.f) * ux);
             return std::min(std::min(along, std::hypot(50.f, 35.f) - along), 3.f - across);
         },
         0.001f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeBatch batch;
        c.add(batch);
        const Image picture = drawn(batch);
        int wrong = 0;
        for (unsigned int y = 0; y < Height; ++y)
            for (unsigned int x = 0; x < Width; ++x)
            {
                // The centre of pixel (x, y) is at x + 0.5, y + 0.5.
                const float d = c.distanceInside(x + 0.5f, y + 0.5f);
                if (std::fabs(d) < c.margin)
                    continue;
                // wrong goes up only on a mismatch, since the right side of && is not reached
                // otherwise. All mismatches are counted but just the first three are described, so
                // that a misplaced shape does not flood the log.
                if ((pixelAt(picture, x, y).r == 255) != (d > 0) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << describe(pixelAt(picture, x, y));
            }
        EXPECT_EQ(wrong, 0);
    }
}

// White on black: each pixel's level is the alpha the batch gave it.
TEST_F(ShapeBatchTest, AntialiasedEdgesFollowTheExactCoverage)
{
    const Vector2f lineFrom(6.f, 8.3f);
    const Vector2f lineTo(58.f, 24.7f);
    // The line as convexCoverage needs it, a turned rectangle: here about 17.5 degrees, 54.5 long,
    // around the midpoint of the two ends.
    const float lineAngle = std::atan2(lineTo.y - lineFrom.y, lineTo.x - lineFrom.x) * 180.f / 3.14159265f;
    const Vector2f lineMiddle((lineFrom.x + lineTo.x) / 2, (lineFrom.y + lineTo.y) / 2);
    const float lineLength = std::hypot(lineTo.x - lineFrom.x, lineTo.y - lineFrom.y);
    const struct
    {
        const char* name;
        std::function<void(ShapeBatch&)> add;
        // The exact share of the pixel the shape covers, from 0 to 1. It repeats the numbers given
        // to add, so the two must be changed together.
        std::function<double(unsigned int, unsigned int)> coverage;
    } cases[] = {
        {"disc of radius 17.3",
         [](ShapeBatch& b) { b.addCircle(Vector2f(31.6f, 23.2f), 17.3f, ShapeBatch::Style::filledWith(white)); },
         [](unsigned int x, unsigned int y) { return discCoverage(Vector2f(31.6f, 23.2f), 17.3f, x, y); }},
        {"disc of radius 3.4",
         [](ShapeBatch& b) { b.addCircle(Vector2f(20.3f, 20.8f), 3.4f, ShapeBatch::Style::filledWith(white)); },
         [](unsigned int x, unsigned int y) { return discCoverage(Vector2f(20.3f, 20.8f), 3.4f, x, y); }},
        {"rectangle turned by 27 degrees",
         [](ShapeBatch& b) {
             const Polygon corners = turnedRectangle(Vector2f(32.4f, 24.1f), 36.f, 17.f, 27.f);
             b.addConvexPolygon(corners.data(), corners.size(), ShapeBatch::Style::filledWith(white));
         },
         [](unsigned int x, unsigned int y) {
             return convexCoverage(turnedRectangle(Vector2f(32.4f, 24.1f), 36.f, 17.f, 27.f), x, y);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeBatch batch;
        batch.setAntialiasing(true);
        c.add(batch);
        const Image picture = drawn(batch);
        double largest = 0;
        for (unsigned int y = 0; y < Height; ++y)
            for (unsigned int x = 0; x < Width; ++x)
            {
                // The level divided by 255 is the alpha that reached the pixel. Too much and too
                // little coverage count alike.
                const double e = std::fabs(pixelAt(picture, x, y).r / 255.0 - c.coverage(x, y));
                if (e > 0.125)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " has " << int(pixelAt(picture, x, y).r)
                                  << ", the shape covers " << c.coverage(x, y) << " of it";
                largest = std::max(largest, e);
            }
        // Printed for passing cases too, so a loss of precision can be seen while it is still
        // within the limit.
        std::printf("%s: largest coverage error %.3f\n", c.name, largest);
        EXPECT_LE(largest, 0.125);
    }

    // From thinner than a pixel to wider than one: below one pixel no pixel need be fully covered,
    // and the level has to carry the missing width.
    for (float width : {0.5f, 1.f, 2.5f})
    {
        SCOPED_TRACE(width);
        ShapeBatch batch;
        batch.setAntialiasing(true);
        batch.addLine(lineFrom, lineTo, ShapeBatch::Stroke{white, width});
        const Image picture = drawn(batch);
        // A stroke with flat ends is a rectangle as long as the line and as wide as the stroke, so
        // the clipping reference serves here as well.
        const Polygon corners = turnedRectangle(lineMiddle, lineLength, width, lineAngle);
        double largest = 0;
        for (unsigned int y = 0; y < Height; ++y)
            for (unsigned int x = 0; x < Width; ++x)
                largest =
                    std::max(largest, std::fabs(pixelAt(picture, x, y).r / 255.0 - convexCoverage(corners, x, y)));
        std::printf("line of width %.1f: largest coverage error %.3f\n", width, largest);
        EXPECT_LE(largest, 0.125);
    }
}
// Shapes from half a pixel across up: the fringes of both sides overlap,
// so the picture keeps the shape's area only if the band narrows and fades
// as a box filter over the shape would.
TEST_F(ShapeBatchTest, ThinAntialiasedShapesKeepTheirCoverage)
{
    // The name is a string rather than a pointer because it is put together from the sizes at run
    // time and must outlive the loop that builds it.
    struct ThinCase
    {
        std::string name;
        std::function<void(ShapeBatch&)> add;
        std::function<double(unsigned int, unsigned int)> coverage;
    };
    // The cases are gathered first and run in one loop further down. The callables capture by
    // copy, because the sizes and corners they use are gone by the time they are called.
    std::vector<ThinCase> cases;
    const float sizes[] = {0.5f, 0.75f, 1.f, 1.5f, 2.f};
    for (float w : sizes)
        for (float h : {0.5f, 1.f, 3.f, 20.f})
        {
            // The left edge moves with the width, so the sizes also differ in how they sit on the
            // pixel grid. A width of 0.5 spans 10.8 to 11.3 and is shared by columns 10 and 11 as
            // 0.2 and 0.3; with a height of 0.5, pixel (10, 12) is covered by 0.2 * 0.4 = 0.08.
            const FloatRect r(10.3f + w, 12.6f, w, h);
            const Polygon corners{Vector2f(r.left, r.top), Vector2f(r.left + w, r.top), Vector2f(r.left + w, r.top + h),
                                  Vector2f(r.left, r.top + h)};
            cases.push_back({"rectangle " + std::to_string(w) + " x " + std::to_string(h),
                             [=](ShapeBatch& b) { b.addRectangle(r, ShapeBatch::Style::filledWith(white)); },
                             [=](unsigned int x, unsigned int y) { return convexCoverage(corners, x, y); }});
        }
    for (float w : {0.5f, 1.f, 2.f})
        for (float h : {0.5f, 20.f})
        {
            // The same range of sizes off the axes, where the edges cross pixels at a slant and
            // rows and columns no longer separate.
            const Polygon corners = turnedRectangle(Vector2f(30.3f, 22.6f), w, h, 27.f);
            cases.push_back({"rectangle " + std::to_string(w) + " x " + std::to_string(h) + " turned by 27 degrees",
                             [=](ShapeBatch& b) {
                                 b.addConvexPolygon(corners.data(), corners.size(),
                                                    ShapeBatch::Style::filledWith(white));
                             },
                             [=](unsigned int x, unsigned int y) { return convexCoverage(corners, x, y); }});
        }
    for (float w : {0.5f, 0.8f})
        for (float h : {0.9f, 12.f})
        {
            // Corners of half the width: the stroke of a line with round caps.
            const FloatRect r(40.2f, 8.7f, w, h);
            // The centres of the two round ends, half a width in from the top and the bottom. For
            // 0.5 x 0.9 they are at y = 8.95 and 9.35, a segment 0.4 long. The heights used are
            // greater than the widths, so top stays above bottom.
            const Vector2f top(r.left + w / 2, r.top + w / 2), bottom(r.left + w / 2, r.top + h - w / 2);
            cases.push_back(
                {"rounded rectangle " + std::to_string(w) + " x " + std::to_string(h),
                 [=](ShapeBatch& b) { b.addRoundedRectangle(r, w / 2, ShapeBatch::Style::filledWith(white)); },
                 [=](unsigned int x, unsigned int y) { return capsuleCoverage(top, bottom, w, x, y); }});
        }
    for (float length : {0.3f, 0.75f})
        for (float w : {0.5f, 3.f})
        {
            // (0.8, 0.6) has length 1, so b lies exactly length away from a. Its angle is the
            // 36.87 degrees given to the reference rectangle.
            const Vector2f a(20.4f, 20.3f), b(20.4f + length * 0.8f, 20.3f + length * 0.6f);
            const Polygon corners = turnedRectangle(Vector2f((a.x + b.x) / 2, (a.y + b.y) / 2), length, w, 36.87f);
            cases.push_back({"line " + std::to_string(length) + " long, " + std::to_string(w) + " wide",
                             [=](ShapeBatch& batch) {
                                 batch.addLine(a, b, ShapeBatch::Stroke{white, w});
                             },
                             [=](unsigned int x, unsigned int y) { return convexCoverage(corners, x, y); }});
        }
    // The three centres are the middle of a pixel, a corner shared by four pixels, and neither. A
    // disc 0.5 across has an area of about 0.196: in the first place one pixel holds all of it, in
    // the second four pixels get about 0.049 each.
    for (float d : {0.5f, 0.75f, 1.f, 1.25f, 1.45f, 1.5f, 2.f, 3.f, 4.5f})
        for (const Vector2f& center : {Vector2f(20.5f, 20.5f), Vector2f(31.f, 21.f), Vector2f(40.27f, 30.71f)})
            cases.push_back({"disc " + std::to_string(d) + " across at " + std::to_string(center.x),
                             [=](ShapeBatch& b) { b.addCircle(center, d / 2, ShapeBatch::Style::filledWith(white)); },
                             [=](unsigned int x, unsigned int y) { return discCoverage(center, d / 2, x, y); }});
    const Vector2f from(8.3f, 10.6f);
    // One line along a row and one at a slant. The level one, 0.5 wide, reaches from y = 10.35 to
    // 10.85 and stays within row 10; at 1.5 wide it covers 0.15 of row 9, all of row 10 and 0.35
    // of row 11.
    for (const Vector2f& to : {Vector2f(50.3f, 10.6f), Vector2f(47.1f, 31.9f)})
        for (float w : {0.5f, 0.625f, 0.75f, 1.f, 1.25f, 1.45f, 1.5f})
        {
            const float length = std::hypot(to.x - from.x, to.y - from.y);
            const float angle = std::atan2(to.y - from.y, to.x - from.x) * 180.f / 3.14159265f;
            const Vector2f middle((from.x + to.x) / 2, (from.y + to.y) / 2);
            const std::string name = std::to_string(w) + " wide to " + std::to_string(to.y);
            const Polygon butt = turnedRectangle(middle, length, w, angle);
            // A square cap adds half the width at both ends, so the rectangle grows by w in all
            // and keeps its middle. The round cap needs no rectangle: its reference is the
            // distance to the segment.
            const Polygon square = turnedRectangle(middle, length + w, w, angle);
            cases.push_back({"butt line " + name,
                             [=](ShapeBatch& b) {
                                 b.addLine(from, to, ShapeBatch::Stroke{white, w, Join::Miter, Cap::Butt});
                             },
                             [=](unsigned int x, unsigned int y) { return convexCoverage(butt, x, y); }});
            cases.push_back({"square line " + name,
                             [=](ShapeBatch& b) {
                                 b.addLine(from, to, ShapeBatch::Stroke{white, w, Join::Miter, Cap::Square});
                             },
                             [=](unsigned int x, unsigned int y) { return convexCoverage(square, x, y); }});
            cases.push_back({"round line " + name,
                             [=](ShapeBatch& b) {
                                 b.addLine(from, to, ShapeBatch::Stroke{white, w, Join::Miter, Cap::Round});
                             },
                             [=](unsigned int x, unsigned int y) { return capsuleCoverage(from, to, w, x, y); }});
        }

    for (const ThinCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeBatch batch;
        batch.setAntialiasing(true);
        c.add(batch);
        const Image picture = drawn(batch);
        double largest = 0;
        unsigned int worstX = 0, worstY = 0;
        for (unsigned int y = 0; y < Height; ++y)
            for (unsigned int x = 0; x < Width; ++x)
            {
                const double e = std::fabs(pixelAt(picture, x, y).r / 255.0 - c.coverage(x, y));
                // Remembers the worst pixel, so that each case makes one assertion that names it
                // instead of one per pixel.
                if (e > largest)
                {
                    largest = e;
                    worstX = x;
                    worstY = y;
                }
            }
        std::printf("%s: largest coverage error %.3f at %u, %u\n", c.name.c_str(), largest, worstX, worstY);
        EXPECT_LE(largest, 0.125) << "at " << worstX << ", " << worstY << ": "
                                  << int(pixelAt(picture, worstX, worstY).r) << ", the shape covers "
                                  << c.coverage(worstX, worstY);
    }
}

// A thick polyline turning by 90 degrees at (30, 30), from (8, 30) on the
// left: probes where the joins and caps differ, by the geometry of each.
TEST_F(ShapeBatchTest, JoinsAndCapsShapeTheCornersAndEnds)
{
    const Color red(255, 0, 0, 255);
    // The path goes right and then up, which puts the outside of the turn at the lower right. With
    // a thickness of 8 its outer edges run along y = 34 and x = 34.
    const Vector2f path[] = {Vector2f(8.f, 30.f), Vector2f(30.f, 30.f), Vector2f(30.f, 8.f)};
    const struct
    {
        Join join;
        Cap cap;
        // Judged at pixel centres, half the thickness being 4. The miter reaches (34, 34) and
        // holds both corner probes. The bevel cuts along x + y = 64, and (32.5, 32.5) sums to 65.
        // The round join holds (32.5, 32.5), 3.54 from the corner, but not (33.5, 33.5), 4.95
        // away. Past the start, (5.5, 30.5) is 2.5 out, within both added caps; (4.5, 27.5) is 4.3
        // from the end point, within the square cap alone.
        bool corner, nearCorner, beyondEnd, besideEnd; // pixels (33, 33), (32, 32), (5, 30), (4, 27)
    } cases[] = {
        {Join::Miter, Cap::Butt, true, true, false, false},
        {Join::Bevel, Cap::Square, false, false, true, true},
        {Join::Round, Cap::Round, false, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.join));
        ShapeBatch batch;
        // The miter limit of 4 does not interfere: at a right angle the tip lies 1.41 times half
        // the thickness from the corner.
        batch.addPolyline(path, 3, ShapeBatch::Stroke{red, 8.f, c.join, c.cap, 4.f});
        const Image picture = drawn(batch);
        EXPECT_EQ(pixelAt(picture, 33, 33).r == 255, c.corner);
        EXPECT_EQ(pixelAt(picture, 32, 32).r == 255, c.nearCorner);
        EXPECT_EQ(pixelAt(picture, 5, 30).r == 255, c.beyondEnd);
        EXPECT_EQ(pixelAt(picture, 4, 27).r == 255, c.besideEnd);
        EXPECT_TRUE(sameColor(pixelAt(picture, 20, 30), red)) << "the stroke itself";
    }

    // A miter longer than the limit (a sharp turn) is bevelled: nothing
    // reaches the tip the miter would have.
    const Vector2f sharp[] = {Vector2f(4.f, 40.f), Vector2f(56.f, 36.f), Vector2f(4.f, 32.f)};
    // The two legs meet at about 8.8 degrees, so the miter would be about 13 times as long as half
    // the thickness: past a limit of 4, within one of 100. With half the thickness 2 its tip would
    // lie some 26 to the right of x = 56, so pixel (60, 36) is inside the miter and outside the
    // bevel.
    for (float limit : {4.f, 100.f})
    {
        ShapeBatch batch;
        batch.addPolyline(sharp, 3, ShapeBatch::Stroke{red, 4.f, Join::Miter, Cap::Butt, limit});
        const Image picture = drawn(batch);
        // Just before the corner, where the stroke itself is drawn whichever join is chosen.
        EXPECT_TRUE(sameColor(pixelAt(picture, 54, 36), red));
        EXPECT_EQ(pixelAt(picture, 60, 36).r == 255, limit > 10.f) << "limit " << limit;
    }
}

// Beside a segment shorter than the stroke is thick, the inner edges of a
// turn do not cross; the outer side still gets its join. The reference: a
// pixel centre inside a segment's band, or inside a corner's join on the
// outer side (within half the thickness of the corner, for round joins; in
// the triangle across the two edges' ends, for bevels; up to the edges'
// crossing, for miters).
TEST_F(ShapeBatchTest, JoinsBesideShortSegmentsAreDrawn)
{
    const float half = 5.f;
    // The second and third segments are 3 long against a stroke 10 thick. The path turns both
    // ways, so the outer side changes from one corner to the next.
    const Polygon step{Vector2f(6.f, 30.f),  Vector2f(28.f, 30.f), Vector2f(28.f, 27.f),
                       Vector2f(31.f, 27.f), Vector2f(31.f, 12.f), Vector2f(58.f, 14.f)};
    auto cross = [](const Vector2f& o, const Vector2f& a, const Vector2f& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Takes either winding, all signs positive or all negative, because the join triangles flip
    // with the side the path turns to. Points on an edge count as inside.
    auto inTriangle = [&](const Vector2f& p, const Vector2f& a, const Vector2f& b, const Vector2f& c) {
        const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
    // Signed distance inside, at least margin from every edge of the reference.
    auto inside = [&](Join join, const Vector2f& p, float margin) -> int {
        // The answer is 1 for a pixel that must be drawn, 0 for one that must stay black and -1
        // for one too close to an edge to tell. Bands and joins are tested separately and a point
        // in any of them is in the stroke.
        bool in = false, onEdge = false;
        for (std::size_t i = 0; i + 1 < step.size(); ++i)
        {
            const Vector2f& a = step[i];
            const Vector2f& b = step[i + 1];
            const float length = std::hypot(b.x - a.x, b.y - a.y);
            const float ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
            const float along = (p.x - a.x) * ux + (p.y - a.y) * uy;
            const float across = std::fabs(-(p.x - a.x) * uy + (p.y - a.y) * ux);
            // The distance to the nearest edge of the segment's rectangle, negative outside. Its
            // ends are flat, which matches the butt caps drawn below and leaves the space beside a
            // corner to the join.
            const float d = std::min(std::min(along, length - along), half - across);
            in = in || d > margin;
            onEdge = onEdge || std::fabs(d) <= margin;
        }
        // Just the inner corners have joins; the first and last points are ends.
        for (std::size_t i = 1; i + 1 < step.size(); ++i)
        {
            const Vector2f& c = step[i];
            if (join == Join::Round)
            {
                const float d = half - std::hypot(p.x - c.x, p.y - c.y);
                in = in || d > margin;
                onEdge = onEdge || std::fabs(d) <= margin;
                continue;
            }
            // A vector half the thickness long, square to the segment and to the left of its
            // direction: (0, -5) for a segment going right.
            auto normal = [&](const Vector2f& a, const Vector2f& b) {
                const float l = std::hypot(b.x - a.x, b.y - a.y);
                return Vector2f((b.y - a.y) / l * half, -(b.x - a.x) / l * half);
            };
            const Vector2f n1 = normal(step[i - 1], c), n2 = normal(c, step[i + 1]);
            // The outer side: away from where the path turns.
            const float s = (step[i + 1].x - c.x) * n1.x + (step[i + 1].y - c.y) * n1.y < 0 ? 1.f : -1.f;
            // Where the outer edges of the two segments stop at the corner. At (28, 30), coming
            // from the left and turning up, n1 is (0, -5) and n2 is (-5, 0); the path turns
            // towards n1, so s is -1 and the points are (28, 35) and (33, 30).
            const Vector2f e1(c.x + s * n1.x, c.y + s * n1.y), e2(c.x + s * n2.x, c.y + s * n2.y);
            // One plus the cosine of the turn. Dividing the sum of the normals by it gives the
            // crossing of the two outer edges: at a right angle the divisor is 1 and the tip of
            // the corner above is (33, 35). It would be zero for a path doubling back on itself,
            // which step does not do.
            const float miter = 1.f + (n1.x * n2.x + n1.y * n2.y) / (half * half);
            const Vector2f tip(c.x + s * (n1.x + n2.x) / miter, c.y + s * (n1.y + n2.y) / miter);
            auto fromLine = [&](const Vector2f& a, const Vector2f& b) {
                const float l = std::hypot(b.x - a.x, b.y - a.y);
                return l > 0 ? std::fabs(cross(a, b, p)) / l : 0.f;
            };
            if (join == Join::Bevel)
            {
                // Measured to the whole line through e1 and e2, so pixels near its continuation
                // may be left undecided as well.
                const float d = fromLine(e1, e2);
                in = in || (inTriangle(p, c, e1, e2) && d > margin);
                onEdge = onEdge || d <= margin;
                continue;
            }
            // The miter area is the four-sided shape c, e1, tip, e2, tested as two triangles. Only
            // the two outer edges count for the margin: the sides at c border on the segments'
            // bands.
            const float d = std::min(fromLine(e1, tip), fromLine(tip, e2));
            in = in || ((inTriangle(p, c, e1, tip) || inTriangle(p, c, tip, e2)) && d > margin);
            onEdge = onEdge || d <= margin;
        }
        // Being well inside one part outweighs being near the edge of another, since the edge is
        // then buried in the stroke. Without this order the seams between bands and joins, where
        // gaps would show, would go unchecked.
        return onEdge && !in ? -1 : in ? 1 : 0;
    };
    for (Join join : {Join::Miter, Join::Bevel, Join::Round})
    {
        SCOPED_TRACE(static_cast<int>(join));
        ShapeBatch batch;
        // The path's four turns are at or near right angles, so their miters are about 1.4 to 1.5
        // times half the thickness. That is below the limit of 4, and the reference may take each
        // miter as drawn.
        batch.addPolyline(step.data(), step.size(), ShapeBatch::Stroke{white, 2 * half, join, Cap::Butt, 4.f});
        const Image picture = drawn(batch);
        int wrong = 0;
        for (unsigned int y = 0; y < Height; ++y)
            for (unsigned int x = 0; x < Width; ++x)
            {
                const int expected = inside(join, Vector2f(x + 0.5f, y + 0.5f), 0.3f);
                if (expected < 0)
                    continue;
                if ((pixelAt(picture, x, y).r == 255) != (expected == 1) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << describe(pixelAt(picture, x, y));
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A slice over half a turn is not convex: its fan must stay inside it.
// Away from the centre (where the fringe of a reflex corner under-covers)
// the picture follows the exact coverage.
TEST_F(ShapeBatchTest, AntialiasedPieSlicesOverHalfATurnFollowTheExactCoverage)
{
    const Vector2f center(30.3f, 23.6f);
    const float radius = 17.f;
    const float start = 35.f;
    // The negative sweep runs the other way round from the start angle and must fill its slice
    // just the same.
    for (float sweep : {200.f, 270.f, 330.f, -250.f})
    {
        SCOPED_TRACE(sweep);
        ShapeBatch batch;
        batch.setAntialiasing(true);
        batch.addPieSlice(center, radius, start, sweep, ShapeBatch::Style::filledWith(white));
        const Image picture = drawn(batch);
        // The slice is rewritten as a lowest angle and a positive span: 35 degrees with a sweep of
        // -250 becomes -215 with a span of 250.
        const float from = std::min(start, start + sweep) * 3.14159265f / 180.f;
        const float span = std::fabs(sweep) * 3.14159265f / 180.f;
        double largest = 0;
        for (unsigned int y = 0; y < Height; ++y)
            for (unsigned int x = 0; x < Width; ++x)
            {
                if (std::hypot(x + 0.5f - center.x, y + 0.5f - center.y) < 2.5f)
                    continue;
                const int steps = 16;
                int in = 0;
                for (int i = 0; i < steps; ++i)
                    for (int j = 0; j < steps; ++j)
                    {
                        const float px = x + (i + 0.5f) / steps - center.x, py = y + (j + 0.5f) / steps - center.y;
                        // The sample's angle past the slice's first edge, brought into one turn.
                        // fmod keeps the sign of its argument, so two full turns are added to make
                        // it positive first. With the edge at 35 degrees, a sample at 20 gives 705
                        // and then 345, beyond a span of 330 and so outside.
                        const float angle = std::fmod(std::atan2(py, px) - from + 4 * 3.14159265f, 2 * 3.14159265f);
                        in += std::hypot(px, py) <= radius && angle <= span ? 1 : 0;
                    }
                largest = std::max(largest, std::fabs(pixelAt(picture, x, y).r / 255.0 - double(in) / (steps * steps)));
            }
        std::printf("pie of %.0f degrees: largest coverage error %.3f beyond the centre\n", sweep, largest);
        EXPECT_LE(largest, 0.125);
    }
}

// Every antialiased shape (strokes without sharp turns) covers each pixel
// once: drawn at half alpha it is the opaque picture at half strength.
TEST_F(ShapeBatchTest, AntialiasedShapesBlendOncePerPixel)
{
    const Vector2f bend[] = {Vector2f(6.f, 42.f), Vector2f(30.f, 38.f), Vector2f(56.f, 45.f)};
    const struct
    {
        const char* name;
        // The colour is passed in so that the same shapes can be drawn twice with different alpha.
        // Shapes within one case are kept apart, since two that overlapped would rightly blend
        // twice.
        std::function<void(ShapeBatch&, const Color&)> add;
    } cases[] = {
        {"pie slice of 300 degrees",
         [](ShapeBatch& b, const Color& c) {
             b.addPieSlice(Vector2f(20.4f, 20.2f), 12.f, 10.f, 300.f, ShapeBatch::Style::filledWith(c));
         }},
        {"disc and small disc",
         [](ShapeBatch& b, const Color& c) {
             b.addCircle(Vector2f(20.4f, 20.2f), 9.3f, ShapeBatch::Style::filledWith(c));
             b.addCircle(Vector2f(50.2f, 20.7f), 0.6f, ShapeBatch::Style::filledWith(c));
         }},
        {"rectangles",
         [](ShapeBatch& b, const Color& c) {
             b.addRectangle(FloatRect(4.3f, 4.6f, 20.f, 0.7f), ShapeBatch::Style::filledWith(c));
             b.addRectangle(FloatRect(30.3f, 4.6f, 20.f, 15.2f), ShapeBatch::Style::filledWith(c));
             b.addRoundedRectangle(FloatRect(8.3f, 24.6f, 30.f, 15.2f), 4.f, ShapeBatch::Style::filledWith(c));
         }},
        {"outlined shapes",
         [](ShapeBatch& b, const Color& c) {
             ShapeBatch::Style both = ShapeBatch::Style::filledWith(c);
             // Fill and outline share one colour, so an overlap along the seam between them would
             // show as a brighter ring at half alpha.
             both.outline = c;
             both.outlineThickness = 2.5f;
             b.addCircle(Vector2f(16.4f, 20.2f), 9.3f, both);
             b.addRectangle(FloatRect(36.3f, 8.6f, 20.f, 15.2f), ShapeBatch::Style::outlinedWith(c, 0.75f));
         }},
        {"lines with each cap, and a bend",
         [&](ShapeBatch& b, const Color& c) {
             b.addPolyline(bend, 3, ShapeBatch::Stroke{c, 3.f, Join::Round, Cap::Round, 4.f});
             b.addLine(Vector2f(5.3f, 6.1f), Vector2f(55.f, 12.f), ShapeBatch::Stroke{c, 3.f, Join::Miter, Cap::Butt});
             b.addLine(Vector2f(5.3f, 18.1f), Vector2f(55.f, 24.f),
                       ShapeBatch::Stroke{c, 0.6f, Join::Miter, Cap::Square});
             b.addLine(Vector2f(5.3f, 30.1f), Vector2f(55.f, 30.f),
                       ShapeBatch::Stroke{c, 4.f, Join::Miter, Cap::Round});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image pictures[2];
        // The first picture is opaque and serves as the reference for the second, drawn with an
        // alpha of 128.
        for (int half = 0; half < 2; ++half)
        {
            ShapeBatch batch;
            batch.setAntialiasing(true);
            c.add(batch, Color(255, 255, 255, half ? 128 : 255));
            pictures[half] = drawn(batch);
        }
        EXPECT_TRUE(pictureMatches(
            pictures[1],
            [&](unsigned int x, unsigned int y) {
                // A fully covered pixel must come out at 128 and a half covered one, at level 128,
                // at 64. If two triangles overlapped, a covered pixel would be blended twice and
                // reach about 192.
                const int level = pixelAt(pictures[0], x, y).r * 128 / 255;
                return Color(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level), 255);
            },
            2));
    }
}

// Probes the inside, the outline and the space beyond it, for a shape with both parts and for one
// with an outline alone.
TEST_F(ShapeBatchTest, FillsAndOutlinesTakeTheirOwnColours)
{
    const Color red(255, 0, 0, 255);
    const Color green(0, 255, 0, 255);
    ShapeBatch::Style both = ShapeBatch::Style::filledWith(red);
    both.outline = green;
    both.outlineThickness = 3.f;
    ShapeBatch batch;
    // With an outline of 3 outside the left edge at 10, the columns 7 to 9 are green: pixel 8 is
    // in it and pixel 5 past it.
    batch.addRectangle(FloatRect(10.f, 10.f, 20.f, 16.f), both);
    // The circle's top is at y = 10 and its outline reaches up to y = 8, so pixel (48, 9) is in
    // the ring.
    batch.addCircle(Vector2f(48.f, 18.f), 8.f, ShapeBatch::Style::outlinedWith(green, 2.f));
    const Image picture = drawn(batch);
    EXPECT_TRUE(sameColor(pixelAt(picture, 20, 18), red));
    EXPECT_TRUE(sameColor(pixelAt(picture, 8, 18), green)) << "the outline lies outside the edge";
    EXPECT_TRUE(sameColor(pixelAt(picture, 5, 18), black));
    EXPECT_TRUE(sameColor(pixelAt(picture, 48, 18), black)) << "an outline alone leaves the inside";
    EXPECT_TRUE(sameColor(pixelAt(picture, 48, 9), green));
}

// A chord over 2 pi / n of a circle of radius r lies r (1 - cos(pi / n))
// inside it, in pixels at the batch's scale: at most a quarter pixel.
TEST(ShapeBatchSegments, CurvesStayWithinAQuarterPixel)
{
    // Radii and scales are combined because the product is what counts: a radius of 40 needs at
    // least 29 segments at scale 1 and at least 80 at scale 8.
    for (float scale : {1.f, 0.1f, 8.f})
        for (float radius : {0.5f, 3.f, 40.f, 900.f, 20000.f})
        {
            ShapeBatch batch;
            batch.setPixelScale(scale);
            const double n = static_cast<double>(batch.getCircleSegmentCount(radius));
            // A count of 0 does not slip through: the cosine of infinity is NaN, and a comparison
            // with NaN fails.
            const double error = radius * scale * (1 - std::cos(3.14159265358979 / n));
            EXPECT_LE(error, 0.25) << "radius " << radius << " at " << scale << " pixels per unit";
            // With antialiasing the same radius may take more segments but not fewer, so the
            // quarter pixel holds there too.
            batch.setAntialiasing(true);
            EXPECT_GE(batch.getCircleSegmentCount(radius), static_cast<std::size_t>(n));
        }
}

// A value that is not finite would size a loop (a NaN sweep's segment count
// is 2^63) or put vertices nowhere: each such shape adds nothing, and a
// batch says so once, whatever it is given afterwards.
TEST(ShapeBatchInput, ShapesThatAreNotFiniteAddNothingAndAreReportedOncePerBatch)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ShapeBatch::Style style = ShapeBatch::Style::filledWith(white);
    ShapeBatch::Style badOutline = style;
    badOutline.outlineThickness = nan;
    const struct
    {
        const char* name;
        // Each case spoils one thing in an otherwise ordinary shape, apart from the polyline point
        // with both coordinates NaN. The overflowing rectangle is made of finite numbers: its left
        // and width of 3e38 are valid floats, but their sum of 6e38 is beyond the largest float,
        // so checking the arguments one by one would miss it.
        std::function<void(ShapeBatch&)> add;
    } cases[] = {
        {"pie slice, NaN sweep", [&](ShapeBatch& b) { b.addPieSlice(Vector2f(9.f, 9.f), 5.f, 10.f, nan, style); }},
        {"pie slice, infinite sweep", [&](ShapeBatch& b) { b.addPieSlice(Vector2f(9.f, 9.f), 5.f, 0.f, inf, style); }},
        {"pie slice, NaN start", [&](ShapeBatch& b) { b.addPieSlice(Vector2f(9.f, 9.f), 5.f, nan, 90.f, style); }},
        {"arc, NaN sweep", [&](ShapeBatch& b) { b.addArc(Vector2f(9.f, 9.f), 5.f, 0.f, nan, ShapeBatch::Stroke{}); }},
        {"arc, infinite radius",
         [&](ShapeBatch& b) { b.addArc(Vector2f(9.f, 9.f), inf, 0.f, 90.f, ShapeBatch::Stroke{}); }},
        {"rectangle, NaN width", [&](ShapeBatch& b) { b.addRectangle(FloatRect(1.f, 1.f, nan, 4.f), style); }},
        {"rectangle, NaN outline", [&](ShapeBatch& b) { b.addRectangle(FloatRect(1.f, 1.f, 4.f, 4.f), badOutline); }},
        {"rectangle overflowing to infinity",
         [&](ShapeBatch& b) { b.addRectangle(FloatRect(3e38f, 0.f, 3e38f, 4.f), style); }},
        {"rounded rectangle, NaN radius",
         [&](ShapeBatch& b) { b.addRoundedRectangle(FloatRect(1.f, 1.f, 9.f, 9.f), nan, style); }},
        {"circle, infinite radius", [&](ShapeBatch& b) { b.addCircle(Vector2f(9.f, 9.f), inf, style); }},
        {"ellipse, NaN centre", [&](ShapeBatch& b) { b.addEllipse(Vector2f(nan, 9.f), Vector2f(3.f, 2.f), style); }},
        {"convex polygon, NaN point",
         [&](ShapeBatch& b) {
             const Vector2f points[] = {Vector2f(1.f, 1.f), Vector2f(9.f, nan), Vector2f(1.f, 9.f)};
             b.addConvexPolygon(points, 3, style);
         }},
        {"line, infinite end",
         [&](ShapeBatch& b) { b.addLine(Vector2f(1.f, 1.f), Vector2f(inf, 9.f), ShapeBatch::Stroke{}); }},
        {"line, NaN thickness",
         [&](ShapeBatch& b) {
             b.addLine(Vector2f(1.f, 1.f), Vector2f(9.f, 9.f), ShapeBatch::Stroke{white, nan});
         }},
        {"polyline, NaN point",
         [&](ShapeBatch& b) {
             const Vector2f points[] = {Vector2f(1.f, 1.f), Vector2f(nan, nan), Vector2f(9.f, 1.f), Vector2f(9.f, 9.f)};
             b.addPolyline(points, 4, ShapeBatch::Stroke{white, 2.f, Join::Round, Cap::Round, 4.f});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new batch per case, because the report is made once per batch and a shared one would
        // stay silent from the second case on.
        ShapeBatch batch;
        batch.setAntialiasing(true);
        // A valid shape goes in first, so the count to compare with is not zero and losing earlier
        // vertices would be noticed too.
        batch.addRectangle(FloatRect(20.f, 20.f, 5.f, 5.f), style);
        const std::size_t before = batch.getVertices().size();
        ErrCapture capture;
        c.add(batch);
        // Added a second time to show that the repeat is ignored as well and leaves the output at
        // a single line.
        c.add(batch);
        EXPECT_EQ(batch.getVertices().size(), before) << "nothing added";
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"ShapeBatch: shape ignored, its coordinates are not finite"});
        // Empties the captured text, so that the last check sees just what is written after the
        // batch was cleared.
        capture.clear();
        batch.clear();
        c.add(batch);
        EXPECT_EQ(capture.text(), "") << "once per batch, cleared or not";
    }
}

} // namespace
