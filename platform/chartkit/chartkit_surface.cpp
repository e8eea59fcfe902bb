// Surface charts: the data interpolated onto a grid of samples, drawn as lit
// cells coloured by the colour scale, back to front, over walls with grid
// lines, with three labelled axes and some perspective.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "chartkit.h"
#include "chartkit_internal.h"

namespace chartkit {

// Keeps a surface chart's settings and data, then draws the whole chart in one pass. The setters
// clamp what later serves as a divisor or size and store it; drawContent turns it into pixels.
// There the data ranges come first, then ticks and colour scale, then a mapping from data to a
// centred box and from the box to the screen, which everything drawn inside or along the box
// shares. Nothing tests depth, so the drawing order decides what hides what: walls, cells from far
// to near, axes with their labels, and last the colour axis.
void SurfaceChart::setPlotRegion(int cx, int cy, int xWidth, int yDepth, int zHeight) {
    record("setPlotRegion", cx, cy, xWidth, yDepth, zHeight);
    cx_ = cx;
    cy_ = cy;
    xw_ = std::max(xWidth, 0);
    yd_ = std::max(yDepth, 0);
    zh_ = std::max(zHeight, 0);
    placed_ = true;
}

void SurfaceChart::setPerspective(int perspective) {
    record("setPerspective", perspective);
    // 0 gives a parallel projection, and larger values bring the eye closer. The upper limit of
    // 100 keeps the eye outside the box, which the division in project relies on.
    perspective_ = std::clamp(perspective, 0, 100);
}

void SurfaceChart::setWallColor(Color xy, Color yz, Color zx, Color border) {
    record("setWallColor", xy, yz, zx, border);
    wallXY_ = xy;
    wallYZ_ = yz;
    wallZX_ = zx;
    wallBorder_ = border;
}

void SurfaceChart::setSurfaceAxisGrid(Color majorX, Color majorY, Color minorX, Color minorY) {
    record("setSurfaceAxisGrid", majorX, majorY, minorX, minorY);
    gridX_ = majorX;
    // A majorY of -1 means "the same as majorX", so it is resolved here and depends on the majorX
    // of this same call.
    gridY_ = majorY == -1 ? majorX : majorY;
}

void SurfaceChart::setContourColor(Color major, Color minor) {
    record("setContourColor", major, minor);
    contour_ = major;
}

void SurfaceChart::setInterpolation(int xSamples, int ySamples, bool smooth) {
    record("setInterpolation", xSamples, ySamples, smooth);
    // At least two samples are needed each way, because the grid spacing divides by the sample
    // count minus one. The upper limit bounds the work: 400 by 400 samples already make 399 * 399
    // = 159201 cells to sort and paint.
    xSamples_ = std::clamp(xSamples, 2, 400);
    ySamples_ = std::clamp(ySamples, 2, 400);
    smooth_ = smooth;
}

void SurfaceChart::setLighting(double ambient, double diffuse, double specular, double shininess) {
    record("setLighting", ambient, diffuse, specular, shininess);
    ambient_ = ambient;
    diffuse_ = diffuse;
    specular_ = specular;
    shininess_ = shininess;
}

ColorAxis* SurfaceChart::setColorAxis(int x, int y, int alignment, int length, int orientation) {
    record("setColorAxis", x, y, alignment, length, orientation);
    // The chart owns the axis and hands out a plain pointer. A second call destroys the earlier
    // axis, so pointers from earlier calls must not be used after it.
    colorAxis_ = std::make_unique<ColorAxis>(this, x, y, alignment, length, orientation, true);
    return colorAxis_.get();
}

void SurfaceChart::setData(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z) {
    record("setData", x, y, z);
    x_ = x;
    y_ = y;
    z_ = z;
}

namespace {

struct Vec {
    double x, y, z;
};

Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec unit(const Vec& a) {
    const double n = std::sqrt(dot(a, a));
    // A vector without length has no direction and becomes straight up, so a cell squashed to a
    // line or a point still gets a usable normal instead of a division by zero.
    return n > 0 ? Vec{a.x / n, a.y / n, a.z / n} : Vec{0, 0, 1};
}

// The data range of v (finite values), low < high.
void range(const std::vector<double>& v, size_t n, double& low, double& high) {
    // low and high are pure outputs: the first finite value overwrites whatever the caller left in
    // them, so they may come in uninitialised.
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) continue;
        low = any ? std::min(low, v[i]) : v[i];
        high = any ? std::max(high, v[i]) : v[i];
        any = true;
    }
    if (!any) low = 0, high = 1;
    // Equal bounds are spread apart because callers divide by high - low. Values that are all 5
    // give 4.5 to 5.5, and all zeros give -1 to 1, since a tenth of zero would not widen anything.
    if (!(high > low)) {
        const double pad = low == 0 ? 1 : std::fabs(low) * 0.1;
        low -= pad;
        high += pad;
    }
}

// Ticks of a round step that lie inside [low, high].
std::vector<double> inner_ticks(double low, double high, int room) {
    // nice_ticks may move the bounds it is given, so it works on copies and the caller's range
    // stays exact. Ticks outside that range are then dropped, with a tiny tolerance so that one
    // lying on a bound survives rounding.
    double a = low, b = high;
    std::vector<double> ticks = nice_ticks(a, b, std::max(room, 80));
    const double eps = (high - low) * 1e-9;
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [&](double t) { return t < low - eps || t > high + eps; }),
                ticks.end());
    return ticks;
}

}  // namespace

void SurfaceChart::drawContent(cairo_t* cr) {
    // Without a region the box is centred on the chart: a 600 by 400 chart gets the centre 300,
    // 200, a width of 300 and a depth and height of 133. This sets placed_, so later draws keep
    // the same region.
    if (!placed_) setPlotRegion(getWidth() / 2, getHeight() / 2, getWidth() / 2, getHeight() / 3, getHeight() / 3);
    // The three vectors are read as points in parallel, and the shortest one decides how many
    // points count for the ranges.
    const size_t n = std::min({x_.size(), y_.size(), z_.size()});
    double xl, xh, yl, yh, zl, zh;
    range(x_, n, xl, xh);
    range(y_, n, yl, yh);
    range(z_, n, zl, zh);
    const std::vector<double> xTicks = inner_ticks(xl, xh, xw_);
    const std::vector<double> yTicks = inner_ticks(yl, yh, yd_);
    std::vector<double> zTicks = nice_ticks(zl, zh, std::max(zh_, 80));  // z widened to round steps
    // This has to follow the z ticks, because nice_ticks has just widened zl and zh: colours and
    // the z axis then cover the same range.
    if (colorAxis_) colorAxis_->setRange(zl, zh);
    // A stand-by scale that supplies colours and contour levels when no colour axis was set. It is
    // not drawn itself; at the end only colorAxis_ is.
    ColorAxis standard(this, 0, 0, 5, zh_, Left, true);
    standard.setRange(zl, zh);
    const ColorAxis& scale = colorAxis_ ? *colorAxis_ : standard;

    // World coordinates: x across, y into the depth, z up, centred on the
    // region's middle; seen turned 45 degrees and from 30 degrees above.
    const double turn = M_PI / 4, rise = M_PI / 6;
    const double ct = std::cos(turn), st = std::sin(turn), ce = std::cos(rise), se = std::sin(rise);
    // The 1 in the list keeps reach above zero when all three sizes are zero.
    const double reach = std::max({xw_, yd_, zh_, 1}) * 1.5;
    // With a largest side of 200, reach is 300, and a perspective of 50 puts the eye 600 away. A
    // point 100 behind the centre is then scaled by 600 / 700, about 0.86. The value 0 stands for
    // no perspective.
    const double eye = perspective_ > 0 ? reach * 100.0 / perspective_ : 0;
    auto world = [&](double x, double y, double z) {
        // Each value becomes its share of the range, shifted so that the middle is 0: with x from
        // 0 to 10 and a width of 200, 7.5 becomes (0.75 - 0.5) * 200 = 50. The ranges were made
        // non-empty above, so nothing divides by zero.
        return Vec{((x - xl) / (xh - xl) - 0.5) * xw_, ((y - yl) / (yh - yl) - 0.5) * yd_,
                   ((z - zl) / (zh - zl) - 0.5) * zh_};
    };
    // Screen position and depth (larger: farther) of a world point.
    auto project = [&](const Vec& p, double& sx, double& sy) {
        // The point is first turned about the vertical axis, then tilted towards the viewer. The
        // returned depth is taken before perspective and is measured in world units along the line
        // of sight, which is what the cell sort needs.
        const double across = p.x * ct + p.y * st;
        const double depth = -p.x * st + p.y * ct;
        const double up = p.z * ce + depth * se;
        const double far = depth * ce - p.z * se;
        // The box's nearest corner lies at most about 0.87 of the longest side in front of the
        // centre, while the eye is at least 1.5 of it away, so the divisor stays positive for the
        // whole box. This local scale hides the colour scale of the same name.
        const double scale = eye > 0 ? eye / (eye + far) : 1.0;
        sx = cx_ + across * scale;
        // Cairo's y grows downwards, so up is subtracted.
        sy = cy_ - up * scale;
        return far;
    };
    auto moveTo = [&](const Vec& p) {
        double sx, sy;
        project(p, sx, sy);
        cairo_move_to(cr, sx, sy);
    };
    auto lineTo = [&](const Vec& p) {
        double sx, sy;
        project(p, sx, sy);
        cairo_line_to(cr, sx, sy);
    };
    // The box's corners in world units, equal to what world() gives for the ends of the data
    // ranges.
    const double X0 = -xw_ / 2.0, X1 = xw_ / 2.0, Y0 = -yd_ / 2.0, Y1 = yd_ / 2.0, Z0 = -zh_ / 2.0, Z1 = zh_ / 2.0;
    // The back walls: the floor, the wall at the far x end and the one at
    // the far y end (the eye looks from low y, high x).
    const Color borderColor = wallBorder_ != -1 ? wallBorder_ : 0x888888;
    auto wall = [&](const Vec& a, const Vec& b, const Vec& c, const Vec& d, Color color) {
        moveTo(a);
        lineTo(b);
        lineTo(c);
        lineTo(d);
        cairo_close_path(cr);
        setSource(cr, color != -1 ? color : 0xeeeeee);
        // The path is kept after filling so that the border can be stroked along the same outline.
        cairo_fill_preserve(cr);
        setLine(cr, borderColor, 1);
        cairo_stroke(cr);
    };
    wall({X0, Y0, Z0}, {X1, Y0, Z0}, {X1, Y1, Z0}, {X0, Y1, Z0}, wallXY_);
    // The side walls fall back to the floor's colour when theirs is -1, and wall() itself falls
    // back to light grey when that is -1 too.
    wall({X0, Y0, Z0}, {X0, Y1, Z0}, {X0, Y1, Z1}, {X0, Y0, Z1}, wallYZ_ != -1 ? wallYZ_ : wallXY_);
    wall({X0, Y1, Z0}, {X1, Y1, Z0}, {X1, Y1, Z1}, {X0, Y1, Z1}, wallZX_ != -1 ? wallZX_ : wallXY_);
    // Wall grid lines at the ticks.
    setLine(cr, 0xb4b4b4, 1);
    // Each x tick is one bent line, across the floor and then up the far y wall. The y ticks do
    // the same on the far x side, and z ticks run level round both walls. All of them gather in
    // one path, stroked once after the loops.
    for (double t : xTicks) {
        const double x = world(t, yl, zl).x;
        moveTo({x, Y0, Z0});
        lineTo({x, Y1, Z0});
        lineTo({x, Y1, Z1});
    }
    for (double t : yTicks) {
        const double y = world(xl, t, zl).y;
        moveTo({X1, y, Z0});
        lineTo({X0, y, Z0});
        lineTo({X0, y, Z1});
    }
    for (double t : zTicks) {
        const double z = world(xl, yl, t).z;
        moveTo({X0, Y0, z});
        lineTo({X0, Y1, z});
        lineTo({X1, Y1, z});
    }
    cairo_stroke(cr);

    // The surface.
    grid_.clear();
    if (n > 0) {
        const int nx = xSamples_, ny = ySamples_;
        // The samples are stored row by row, so sample i, j sits at j * nx + i. Everything below
        // indexes the grid this way.
        grid_ = interpolateGrid(x_, y_, z_, xl, xh, yl, yh, nx, ny);
        auto node = [&](int i, int j) {
            // The divisors nx - 1 and ny - 1 put the first and last samples exactly on the ends of
            // the ranges.
            const double x = xl + (xh - xl) * i / (nx - 1), y = yl + (yh - yl) * j / (ny - 1);
            return world(x, y, grid_[static_cast<size_t>(j) * nx + i]);
        };
        struct Cell {
            double far;
            int i, j;
        };
        std::vector<Cell> cells;
        cells.reserve(static_cast<size_t>(nx - 1) * (ny - 1));
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                const double v = grid_[static_cast<size_t>(j) * nx + i];
                if (!std::isfinite(v)) continue;
                double sx, sy;
                const Vec a = node(i, j), c = node(i + 1, j + 1);
                // A cell is ranked by the depth of the midpoint of its p00 to p11 diagonal; the
                // screen position that project also yields is not needed here.
                cells.push_back({project({(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2}, sx, sy), i, j});
            }
        // Farthest first: nearer cells are painted later and cover those behind them.
        std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.far > b.far; });
        // Light from the upper left front, the eye straight in front.
        const Vec light = unit({-0.5, -0.6, 1.0});
        // This is the direction in which project's depth decreases fastest, built from the same
        // angles. If the view's turn or rise is computed differently, this vector must follow.
        const Vec toEye = unit({st * ce, -ct * ce, se});
        // The highlight is strongest where a cell's normal points halfway between light and eye.
        // Both are treated as constant directions, so this is worked out once for all cells.
        const Vec half = unit({light.x + toEye.x, light.y + toEye.y, light.z + toEye.z});
        cairo_set_line_width(cr, 0.6);
        for (const Cell& cell : cells) {
            const int i = cell.i, j = cell.j;
            const Vec p00 = node(i, j), p10 = node(i + 1, j), p11 = node(i + 1, j + 1), p01 = node(i, j + 1);
            const double zv = (grid_[static_cast<size_t>(j) * nx + i] + grid_[static_cast<size_t>(j) * nx + i + 1] +
                               grid_[static_cast<size_t>(j + 1) * nx + i] +
                               grid_[static_cast<size_t>(j + 1) * nx + i + 1]) / 4;
            // The cross product of the two diagonals gives one normal for four corners that need
            // not lie in a plane. For a level unit cell it is (1, 1, 0) x (-1, 1, 0) = (0, 0, 2),
            // straight up.
            Vec normal = unit(cross({p11.x - p00.x, p11.y - p00.y, p11.z - p00.z},
                                    {p01.x - p10.x, p01.y - p10.y, p01.z - p10.z}));
            if (normal.z < 0) normal = {-normal.x, -normal.y, -normal.z};
            const double diffuse = std::max(0.0, dot(normal, light));
            // A larger shininess narrows the highlight; the exponent is kept at 1 or more.
            const double spec = std::pow(std::max(0.0, dot(normal, half)), std::max(shininess_, 1.0));
            const double shade = std::clamp(ambient_ + diffuse_ * diffuse, 0.0, 1.2);
            const double gloss = std::clamp(specular_ * spec, 0.0, 1.0);
            const unsigned base = static_cast<unsigned>(scale.colorAt(zv));
            auto channel = [&](int shift) {
                // Shade can only darken the scale's colour, while gloss adds white, up to half of
                // full brightness. A channel of 128 with shade 0.75 and gloss 0.2 becomes 96 +
                // 25.5, stored as 121.
                const double c = ((base >> shift) & 0xff) * std::min(shade, 1.0) + 255 * gloss * 0.5;
                return static_cast<int>(std::clamp(c, 0.0, 255.0)) << shift;
            };
            const Color lit = channel(16) | channel(8) | channel(0);
            moveTo(p00);
            lineTo(p10);
            lineTo(p11);
            lineTo(p01);
            cairo_close_path(cr);
            setSource(cr, lit);
            cairo_fill_preserve(cr);
            // Stroking the outline in the fill's own colour covers the thin seams that
            // antialiasing leaves between neighbouring cells.
            cairo_stroke(cr);
            // Contour lines at the scale's inner ticks, and the surface grid.
            auto at = [&](const Vec& a, const Vec& b, const Vec& c, const Vec& d, double u, double v) {
                // Bilinear blend of the corners, which are passed going round the cell: u runs
                // from p00 to p10 and v from p00 to p01, so (0, 0) is p00 and (1, 1) is p11.
                return Vec{(1 - v) * ((1 - u) * a.x + u * b.x) + v * ((1 - u) * d.x + u * c.x),
                           (1 - v) * ((1 - u) * a.y + u * b.y) + v * ((1 - u) * d.y + u * c.y),
                           (1 - v) * ((1 - u) * a.z + u * b.z) + v * ((1 - u) * d.z + u * c.z)};
            };
            if (isVisible(contour_) && contour_ != -1) {
                const std::vector<double>& ticks = scale.ticks();
                // The first and last ticks are left out: ticks at 0, 10, 20 and 30 give contours
                // at 10 and 20. Drawing them cell by cell lets nearer cells cover the contours of
                // farther ones.
                for (size_t k = 1; k + 1 < ticks.size(); ++k) {
                    double seg[2][4];
                    // The corner values go in the same order round the cell as the corners given
                    // to at(), so that the u, v pairs in seg land on the right edges.
                    const int count = cellContour(grid_[static_cast<size_t>(j) * nx + i],
                                                  grid_[static_cast<size_t>(j) * nx + i + 1],
                                                  grid_[static_cast<size_t>(j + 1) * nx + i + 1],
                                                  grid_[static_cast<size_t>(j + 1) * nx + i], ticks[k], seg);
                    for (int s = 0; s < count; ++s) {
                        moveTo(at(p00, p10, p11, p01, seg[s][0], seg[s][1]));
                        lineTo(at(p00, p10, p11, p01, seg[s][2], seg[s][3]));
                    }
                }
                setLine(cr, contour_, 1);
                cairo_stroke(cr);
            }
            // The cell's own data bounds, by the same formula as node. The tests below include the
            // lower bound but not the upper, so a tick on an edge shared by two cells is drawn
            // once. With samples at 0, 1, 2 and so on, a tick at 2.5 falls in cell 2 with u = 0.5.
            const double x0 = xl + (xh - xl) * i / (nx - 1), x1 = xl + (xh - xl) * (i + 1) / (nx - 1);
            const double y0 = yl + (yh - yl) * j / (ny - 1), y1 = yl + (yh - yl) * (j + 1) / (ny - 1);
            bool lines = false;
            for (double t : xTicks)
                if (t >= x0 && t < x1 && isVisible(gridX_)) {
                    const double u = (t - x0) / (x1 - x0);
                    moveTo(at(p00, p10, p11, p01, u, 0));
                    lineTo(at(p00, p10, p11, p01, u, 1));
                    lines = true;
                }
            for (double t : yTicks)
                if (t >= y0 && t < y1 && isVisible(gridY_)) {
                    const double v = (t - y0) / (y1 - y0);
                    moveTo(at(p00, p10, p11, p01, 0, v));
                    lineTo(at(p00, p10, p11, p01, 1, v));
                    lines = true;
                }
            if (lines) {
                setLine(cr, gridX_, 1);
                cairo_stroke(cr);
            }
            cairo_new_path(cr);
            // The contour and grid strokes may have changed the width, and the next cell's outline
            // needs 0.6 again.
            cairo_set_line_width(cr, 0.6);
        }
    }

    // Axes: x along the front edge, y along the right edge, z up the left
    // corner; labels outside the box.
    // Labels go out from their edge in the screen direction of the world
    // direction "out" (away from the box).
    auto outward = [&](const Vec& at, const Vec& out, double& dx, double& dy) {
        double sx, sy, ox, oy;
        project(at, sx, sy);
        project({at.x + out.x, at.y + out.y, at.z + out.z}, ox, oy);
        dx = ox - sx;
        dy = oy - sy;
        const double len = std::hypot(dx, dy);
        // If both points land on the same pixel position, the direction stays zero and the text is
        // centred on the point itself.
        if (len > 0) dx /= len, dy /= len;
        return Vec{sx, sy, 0};
    };
    auto label = [&](const Axis& axis, const Vec& at, const Vec& out, const std::string& text, double gap) {
        double dx, dy;
        const Vec s = outward(at, out, dx, dy);
        const double sx = s.x, sy = s.y;
        double w, h;
        textSize(axis.label_, text, w, h);
        // The box's centre lies gap pixels out plus half its size.
        const double reachOut = gap + std::fabs(dx) * w / 2 + std::fabs(dy) * h / 2;
        drawText(cr, axis.label_, text, sx + dx * reachOut - w / 2, sy + dy * reachOut - h / 2);
        // Reports roughly how far the label extends, so that the title can start beyond the widest
        // one. With gap 6, direction (0.8, 0.6) and a 30 by 10 text, the centre lies 6 + 12 + 3 =
        // 21 out and the result is 21 + 12 = 33.
        return reachOut + std::max(std::fabs(dx) * w, std::fabs(dy) * h) / 2;
    };
    setLine(cr, LineColor, xAxis_.width_);
    moveTo({X0, Y0, Z0});
    lineTo({X1, Y0, Z0});
    cairo_stroke(cr);
    setLine(cr, LineColor, yAxis_.width_);
    moveTo({X1, Y0, Z0});
    lineTo({X1, Y1, Z0});
    cairo_stroke(cr);
    setLine(cr, LineColor, zAxis_.width_);
    moveTo({X0, Y0, Z0});
    lineTo({X0, Y0, Z1});
    cairo_stroke(cr);
    double xOut = 0, yOut = 0;
    for (double t : xTicks)
        xOut = std::max(xOut, label(xAxis_, {world(t, yl, zl).x, Y0, Z0}, {0, -10, 0}, axisNumber(t, xAxis_.format_), 6));
    for (double t : yTicks)
        yOut = std::max(yOut, label(yAxis_, {X1, world(xl, t, zl).y, Z0}, {10, 0, 0}, axisNumber(t, yAxis_.format_), 6));
    double zOut = 0;
    for (double t : zTicks) {
        const double z = world(xl, yl, t).z;
        double sx, sy;
        project({X0, Y0, z}, sx, sy);
        const std::string text = axisNumber(t, zAxis_.format_);
        double w, h;
        textSize(zAxis_.label_, text, w, h);
        // The z labels are right-aligned, ending 6 pixels left of the axis and centred on their
        // tick's height.
        drawText(cr, zAxis_.label_, text, sx - 6 - w, sy - h / 2);
        zOut = std::max(zOut, w + 6);
    }
    auto title = [&](const Axis& axis, const Vec& at, const Vec& away, double out, double angle) {
        if (!axis.hasTitle_) return;
        // A copy, so that setting the angle leaves the axis's own title style unchanged.
        FontStyle style = axis.title_.style_;
        style.angle = angle;
        double w, h;
        textSize(style, axis.title_.text_, w, h);
        double dx, dy;
        const Vec s = outward(at, away, dx, dy);
        const double sx = s.x, sy = s.y;
        const double reachOut = out + 6 + std::fabs(dx) * w / 2 + std::fabs(dy) * h / 2;
        drawText(cr, style, axis.title_.text_, sx + dx * reachOut - w / 2, sy + dy * reachOut - h / 2);
    };
    // World coordinates are centred, so 0 is the middle of the edge. The titles need xOut and yOut
    // from the label loops and therefore come after them.
    title(xAxis_, {0, Y0, Z0}, {0, -10, 0}, xOut, 0);
    title(yAxis_, {X1, 0, Z0}, {10, 0, 0}, yOut, 0);
    if (zAxis_.hasTitle_) {
        FontStyle style = zAxis_.title_.style_;
        style.angle = 90;
        double w, h, sx, sy;
        textSize(style, zAxis_.title_.text_, w, h);
        project({X0, Y0, 0}, sx, sy);
        drawText(cr, style, zAxis_.title_.text_, sx - zOut - 8 - w, sy - h / 2);
    }
    if (colorAxis_) colorAxis_->draw(cr);
}

}  // namespace chartkit
