/*
 * Measures points against spheres, boxes and ring segments, and finds when a moving sphere first
 * touches one. The shape functions work in the shape's own space; PosedShape turns a query into
 * that space, picks the function by kind and turns the answer back. A sweep follows the moving
 * sphere's centre as a point against the shape grown by the sphere's radius: faces, walls, edges
 * and corners each offer their entry time to a Best, which keeps the earliest. Times are fractions
 * of the motion, from 0 to 1. PosedShape::Make bakes the scale in, so Place can move a shape by
 * position and rotation alone.
 */
#include "platform/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace Platform::Geometry
{

namespace
{

// Slack on the closed bounds of faces and edges, so that a path through an edge or along a
// face's border still counts as touching it.
constexpr double EPS = 1e-9;

// Doubles as the normal where none is defined, as at the exact centre of a sphere.
const glm::dvec3 UP{0.0, 1.0, 0.0};

// Distance from the Y axis (the plain formula: our values are far from overflow).
double Planar(double x, double z)
{
    return std::sqrt(x * x + z * z);
}

double WrapAngle(double angle)
{
    // fmod keeps the sign of its input, so a negative angle needs one more turn: -90 degrees
    // becomes 270.
    double wrapped = std::fmod(angle, TWO_PI);
    if (wrapped < 0.0)
    {
        wrapped += TWO_PI;
    }
    // Adding a full turn to a tiny negative angle can round to exactly TWO_PI; this keeps the
    // result below it.
    if (wrapped >= TWO_PI)
    {
        wrapped -= TWO_PI;
    }
    return wrapped;
}

bool InRange(double value, double lo, double hi)
{
    return value >= lo - EPS && value <= hi + EPS;
}

// In the XZ plane: the sine of the angle from a to b (times their lengths), positive when b
// lies at a greater angle than a. With a unit `a` it is b's distance from a's line.
double Cross(const glm::dvec3& a, const glm::dvec3& b)
{
    // Angles grow from +X towards -Z, hence the order of the terms: with a = (1, 0, 0) and b = (0,
    // 0, -1), a quarter turn on, this gives 0 * 0 - 1 * (-1) = 1.
    return a.z * b.x - a.x * b.z;
}

double Dot2(const glm::dvec3& a, const glm::dvec3& b)
{
    return a.x * b.x + a.z * b.z;
}

// Outward normals of the two flat ends of a segment that is not a whole ring: the material
// lies on the side of growing angle from the start face and of falling angle from the end face.
glm::dvec3 StartFaceNormal(const SectorSlab& slab)
{
    // For a start direction of +X the material lies towards -Z, so this gives +Z.
    return {-slab.startDirection.z, 0.0, slab.startDirection.x};
}

glm::dvec3 EndFaceNormal(const SectorSlab& slab)
{
    // For an end direction of -Z, a quarter turn from +X, this gives -X, the side of still greater
    // angles.
    return {slab.endDirection.z, 0.0, -slab.endDirection.x};
}

// The earliest offer wins; on equal times the first one offered stays.
struct Best
{
    bool found = false;
    SweepHit hit;

    void Offer(double t, const glm::dvec3& point, const glm::dvec3& normal)
    {
        if (!found || t < hit.t)
        {
            found = true;
            hit.t = t;
            hit.point = point;
            hit.normal = normal;
        }
    }

    std::optional<SweepHit> Result() const
    {
        if (!found)
        {
            return std::nullopt;
        }
        return hit;
    }
};

// Reaching the plane dot(x, n) = offset from its positive side.
std::optional<double> EnterPlane(const glm::dvec3& start, const glm::dvec3& motion, const glm::dvec3& n, double offset)
{
    // Motion along the plane or away from it never enters. The negated test turns away a NaN as
    // well.
    const double along = glm::dot(motion, n);
    if (!(along < 0.0))
    {
        return std::nullopt;
    }
    // From height 5 to a plane at height 2 with a motion of -6 this is (2 - 5) / -6 = 0.5. A start
    // already behind the plane gives a negative time and so no hit.
    const double t = (offset - glm::dot(start, n)) / along;
    if (t < 0.0 || t > 1.0)
    {
        return std::nullopt;
    }
    return t;
}

// The time in [0, 1] at which a point moving from outside first reaches a round surface, given
// the quadratic a t^2 + 2 halfB t + c of its squared distance minus the squared radius: none
// when it starts inside (c < 0), does not move towards it or misses it.
std::optional<double> FirstEntry(double a, double halfB, double c)
{
    // A start exactly on the surface (c = 0) that moves inwards passes this test and is reported
    // at time 0. Motion that only grazes or leaves the surface has halfB >= 0 and is dropped.
    if (a <= 0.0 || c < 0.0 || halfB >= 0.0)
    {
        return std::nullopt;
    }
    const double disc = halfB * halfB - a * c;
    if (disc < 0.0)
    {
        return std::nullopt;
    }
    // The smaller root, written so that two positive numbers are added instead of two close ones
    // subtracted. From distance 5 straight at a radius of 2 with a motion of length 6: a = 36,
    // halfB = -30, c = 21, disc = 144, so t = 21 / (30 + 12) = 0.5.
    const double t = c / (-halfB + std::sqrt(disc));
    if (t > 1.0)
    {
        return std::nullopt;
    }
    return t;
}

// Entering a round tube (infinite cylinder) around a line, from outside it.
std::optional<double> EnterCylinder(const glm::dvec3& start, const glm::dvec3& motion, const glm::dvec3& axisPoint,
    const glm::dvec3& axis, double radius)
{
    const glm::dvec3 p = start - axisPoint;
    // Taking out the parts along the axis leaves a circle problem in the plane across it. This
    // needs an axis of unit length. Motion parallel to the axis leaves mp at zero, which
    // FirstEntry refuses.
    const glm::dvec3 pp = p - axis * glm::dot(p, axis);
    const glm::dvec3 mp = motion - axis * glm::dot(motion, axis);
    return FirstEntry(glm::dot(mp, mp), glm::dot(pp, mp), glm::dot(pp, pp) - radius * radius);
}

// Leaving a round tube around a line, from inside it (the hole of a ring).
std::optional<double> ExitCylinder(const glm::dvec3& start, const glm::dvec3& motion, const glm::dvec3& axisPoint,
    const glm::dvec3& axis, double radius)
{
    const glm::dvec3 p = start - axisPoint;
    const glm::dvec3 pp = p - axis * glm::dot(p, axis);
    const glm::dvec3 mp = motion - axis * glm::dot(motion, axis);
    const double a = glm::dot(mp, mp);
    // Motion along the axis never reaches the wall, and the division by a below needs it above
    // zero.
    if (a <= 0.0)
    {
        return std::nullopt;
    }
    const double halfB = glm::dot(pp, mp);
    const double c = glm::dot(pp, pp) - radius * radius;
    const double disc = halfB * halfB - a * c;
    if (disc < 0.0)
    {
        return std::nullopt;
    }
    // The larger root is where the line leaves the tube; the smaller one is where it came in,
    // which lies behind a start inside the tube.
    const double t = (-halfB + std::sqrt(disc)) / a;
    if (t < 0.0 || t > 1.0)
    {
        return std::nullopt;
    }
    return t;
}

std::optional<double> EnterSphere(const glm::dvec3& start, const glm::dvec3& motion, const glm::dvec3& center, double radius)
{
    const glm::dvec3 p = start - center;
    // The whole motion counts here, with no axis to take out, so the quadratic is that of the
    // plain distance to the centre.
    return FirstEntry(glm::dot(motion, motion), glm::dot(p, motion), glm::dot(p, p) - radius * radius);
}

// A rounded edge along a segment: the tube around it, limited to the segment's length.
void OfferSegmentEdge(Best& best, const glm::dvec3& start, const glm::dvec3& motion, const glm::dvec3& from,
    const glm::dvec3& axis, double length, double radius)
{
    const auto t = EnterCylinder(start, motion, from, axis, radius);
    if (!t)
    {
        return;
    }
    const glm::dvec3 centre = start + motion * *t;
    const double along = glm::dot(centre - from, axis);
    // Beyond the ends the tube does not belong to the edge. A path that slips into the edge's
    // stretch through an end of the tube has already entered the sphere around that end, which
    // OfferCorner handles.
    if (!InRange(along, 0.0, length))
    {
        return;
    }
    const glm::dvec3 foot = from + axis * std::clamp(along, 0.0, length);
    // The centre is about one radius away from the foot, so normalising needs a radius above zero;
    // the sweeps offer edges and corners only then.
    best.Offer(*t, foot, glm::normalize(centre - foot));
}

void OfferCorner(Best& best, const glm::dvec3& start, const glm::dvec3& motion, const glm::dvec3& corner, double radius)
{
    const auto t = EnterSphere(start, motion, corner, radius);
    if (!t)
    {
        return;
    }
    const glm::dvec3 centre = start + motion * *t;
    best.Offer(*t, corner, glm::normalize(centre - corner));
}

// Declared ahead of its definition because OfferArcEdge calls it.
int CollectRoots(const double* c, int degree, double lo, double hi, double* roots);

// A rounded circular edge of a segment: the torus around the circle of `ringRadius` at height
// `y`, limited to the segment's angles.
constexpr int MAX_DEGREE = 4;

void OfferArcEdge(Best& best, const SectorSlab& slab, const glm::dvec3& start, const glm::dvec3& motion,
    double ringRadius, double y, double radius)
{
    // Moves the circle's plane to height 0, so the equation below needs only the ring radius.
    const glm::dvec3 p = start - glm::dvec3(0.0, y, 0.0);
    const double yLow = std::min(p.y, p.y + motion.y);
    const double yHigh = std::max(p.y, p.y + motion.y);
    // A centre whose height stays more than one radius from the circle's plane cannot touch the
    // edge, which saves solving the quartic.
    if (yLow > radius + EPS || yHigh < -radius - EPS)
    {
        return;
    }
    // Points at distance `radius` from the full circle: (|x|^2 + R^2 - r^2)^2 = 4 R^2 (x^2 + z^2).
    const double a = glm::dot(motion, motion);
    const double b = 2.0 * glm::dot(p, motion);
    const double c = glm::dot(p, p);
    const double k = c + ringRadius * ringRadius - radius * radius;
    const double r2 = 4.0 * ringRadius * ringRadius;
    // q2, q1 and q0 are the coefficients of the squared distance from the Y axis along the path,
    // as a, b and c are those of the squared distance from the circle's centre.
    const double q2 = motion.x * motion.x + motion.z * motion.z;
    const double q1 = 2.0 * (p.x * motion.x + p.z * motion.z);
    const double q0 = p.x * p.x + p.z * p.z;
    // Lowest power first, as CollectRoots expects. The left side is (a t^2 + b t + k)^2, which
    // gives k^2, 2bk, b^2 + 2ak, 2ab and a^2; the right side takes r2 times q0, q1 and q2 off the
    // first three.
    const double coefficients[MAX_DEGREE + 1]{
        k * k - r2 * q0,
        2.0 * b * k - r2 * q1,
        b * b + 2.0 * a * k - r2 * q2,
        2.0 * a * b,
        a * a,
    };
    double roots[MAX_DEGREE + 1];
    const int count = CollectRoots(coefficients, MAX_DEGREE, 0.0, 1.0, roots);
    for (int i = 0; i < count; ++i)
    {
        const double t = roots[i];
        // The roots come in ascending order, so once one is no earlier than the best hit, the
        // later ones cannot win either.
        if (best.found && t >= best.hit.t)
        {
            return;
        }
        const glm::dvec3 centre = start + motion * t;
        const double rho = Planar(centre.x, centre.z);
        // On the axis every point of the circle is equally near, so there is no single foot. A
        // root outside the segment's angles is passed over, as a later one may lie within them.
        if (rho <= EPS || !slab.ContainsDirection(centre, EPS))
        {
            continue;
        }
        // The nearest point of the circle: the centre's horizontal part stretched to the ring
        // radius, put back at the edge's height.
        const glm::dvec3 foot = glm::dvec3(centre.x, 0.0, centre.z) * (ringRadius / rho) + glm::dvec3(0.0, y, 0.0);
        const glm::dvec3 offset = centre - foot;
        const double length = glm::length(offset);
        // The quartic also holds points at that distance from the far side of the circle.
        if (std::abs(length - radius) > 1e-6 * (radius + ringRadius) + EPS || glm::dot(motion, offset) >= 0.0)
        {
            // A root at which the motion points away from the foot is the path leaving the tube,
            // not touching it, so the next root gets its turn.
            continue;
        }
        best.Offer(t, foot, offset / length);
        return;
    }
}

double Horner(const double* c, int degree, double t)
{
    double value = 0.0;
    for (int i = degree; i >= 0; --i)
    {
        // For 1 + 2t + 3t^2 at t = 2 the value runs 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17.
        value = value * t + c[i];
    }
    return value;
}

// Appends the roots in [lo, hi] of the polynomial c[0] + c[1] t + ... + c[degree] t^degree,
// ascending; answers the new count. `roots` holds room for MAX_DEGREE + 1 values.
int CollectRoots(const double* c, int degree, double lo, double hi, double* roots)
{
    // Leading zeros would make the closed forms below divide by zero. A sphere that does not move
    // gives a quartic with only its constant left, which ends at degree 0 with no roots.
    while (degree > 0 && c[degree] == 0.0)
    {
        --degree;
    }
    int count = 0;
    const auto add = [&](double t) {
        // Roots are added in ascending order, so comparing with the last one is enough to drop
        // repeats, such as a double root or one found from both sides of a point. The count test
        // keeps within the room of the caller's array.
        if (count <= MAX_DEGREE && (count == 0 || t - roots[count - 1] > 1e-13))
        {
            roots[count++] = t;
        }
    };
    if (degree < 1)
    {
        // A constant has no single roots to report, even when it is zero everywhere.
        return 0;
    }
    if (degree == 1)
    {
        const double t = -c[0] / c[1];
        if (t >= lo && t <= hi)
        {
            add(t);
        }
        return count;
    }
    if (degree == 2)
    {
        const double a = c[2];
        const double b = c[1];
        const double disc = b * b - 4.0 * a * c[0];
        if (disc < 0.0)
        {
            return 0;
        }
        // copysign gives the square root the sign of b, so the two add up and no digits cancel.
        // The other root then comes from the product of the roots, c[0] / a. For t^2 - 3t + 2:
        // disc = 1, q = -0.5 * (-3 - 1) = 2, so t0 = 2 and t1 = 2 / 2 = 1, swapped into order
        // below.
        const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
        double t0 = q / a;
        // q is zero only when b and disc both are; both roots are then 0 and the division must be
        // avoided.
        double t1 = q != 0.0 ? c[0] / q : t0;
        if (t1 < t0)
        {
            std::swap(t0, t1);
        }
        for (double t : {t0, t1})
        {
            if (t >= lo && t <= hi)
            {
                add(t);
            }
        }
        return count;
    }
    // Between two neighbouring roots of the derivative the polynomial is monotonic.
    double derivative[MAX_DEGREE];
    // The term c[i] t^i becomes i * c[i] t^(i - 1), hence the shift by one place.
    for (int i = 1; i <= degree; ++i)
    {
        derivative[i - 1] = static_cast<double>(i) * c[i];
    }
    // Room for lo, for the MAX_DEGREE + 1 values the recursive call may write, and for hi.
    double points[MAX_DEGREE + 3];
    points[0] = lo;
    // The recursion goes down one degree at a time and ends in the closed form for degree 2. Its
    // roots fall in order between lo and hi, so the points stay ascending.
    int n = 1 + CollectRoots(derivative, degree - 1, lo, hi, points + 1);
    points[n++] = hi;
    for (int i = 0; i + 1 < n; ++i)
    {
        double x0 = points[i];
        double x1 = points[i + 1];
        // A turning point exactly at lo or hi leaves an empty piece.
        if (x1 <= x0)
        {
            continue;
        }
        double f0 = Horner(c, degree, x0);
        const double f1 = Horner(c, degree, x1);
        // The piece is monotonic, so a root at its left end is the only one in it.
        if (f0 == 0.0)
        {
            add(x0);
            continue;
        }
        // A root at the right end is left to the next piece, where it is the left end, or to the
        // check of hi after the loop. Equal signs at both ends of a monotonic piece mean that it
        // has no crossing.
        if (f1 == 0.0 || (f0 < 0.0) == (f1 < 0.0))
        {
            continue;
        }
        // Bisection keeps x0 on the starting side, so the root reported is never late.
        for (int step = 0; step < 200; ++step)
        {
            const double mid = 0.5 * (x0 + x1);
            // The midpoint rounds to one of the ends once no double lies between them; no finer
            // answer exists, so this usually ends the loop well before its step limit.
            if (mid <= x0 || mid >= x1)
            {
                break;
            }
            const double fm = Horner(c, degree, mid);
            if (fm == 0.0)
            {
                x0 = mid;
                break;
            }
            if ((fm < 0.0) == (f0 < 0.0))
            {
                x0 = mid;
                f0 = fm;
            }
            else
            {
                x1 = mid;
            }
        }
        add(x0);
    }
    // The loop tests only the left end of each piece, so hi needs its own look. If the root was
    // already found, add drops the repeat.
    if (Horner(c, degree, hi) == 0.0)
    {
        add(hi);
    }
    return count;
}

glm::dvec3 NearestOnRadialEdge(const SectorSlab& slab, const glm::dvec3& direction, const glm::dvec3& p)
{
    // Projects p onto the edge's line and holds it between the radii. A point behind the axis
    // projects to a negative length and so gets the inner end.
    return direction * std::clamp(Dot2(p, direction), slab.innerRadius, slab.outerRadius);
}

} // namespace

double AngleOf(double x, double z)
{
    // Negating z makes this the inverse of AngleDirection: (0, -1) gives atan2(1, 0), a quarter
    // turn.
    return WrapAngle(std::atan2(-z, x));
}

glm::dvec3 AngleDirection(double angle)
{
    return {std::cos(angle), 0.0, -std::sin(angle)};
}

SectorSlab SectorSlab::Make(double innerRadius, double outerRadius, double startAngle, double span, double bottom, double top)
{
    SectorSlab slab;
    slab.innerRadius = innerRadius;
    slab.outerRadius = outerRadius;
    slab.startAngle = WrapAngle(startAngle);
    // A negative span becomes 0, which PosedShape::Make then treats as an empty shape. Anything
    // above a full turn becomes one full turn.
    slab.span = std::clamp(span, 0.0, TWO_PI);
    slab.bottom = bottom;
    slab.top = top;
    // Both directions are worked out once here, so the tests against the flat ends need no
    // trigonometry. They must follow any change of startAngle or span.
    slab.startDirection = AngleDirection(slab.startAngle);
    slab.endDirection = AngleDirection(slab.startAngle + slab.span);
    return slab;
}

bool SectorSlab::ContainsDirection(const glm::dvec3& q, double slack) const
{
    if (IsFullRing())
    {
        return true;
    }
    if (span <= PI)
    {
        // Up to half a turn, the sector is the overlap of two half planes: ahead of the start line
        // and behind the end line. From 0 to 90 degrees, a unit direction at 45 gives about 0.71
        // for both, one at 135 gives 0.71 and -0.71 and is outside. As both lines have unit
        // directions, slack is a distance when q is a point.
        return Cross(startDirection, q) >= -slack && Cross(q, endDirection) >= -slack;
    }
    // More than half a turn: outside only when strictly inside the gap, which is less than one.
    return !(Cross(endDirection, q) > slack && Cross(q, startDirection) > slack);
}

bool SectorSlab::FootprintContains(double x, double z) const
{
    const double rho = Planar(x, z);
    if (rho < innerRadius - EPS || rho > outerRadius + EPS)
    {
        return false;
    }
    // On the axis no direction is defined, so the angles cannot be asked; the point belongs to the
    // footprint only when there is no hole.
    if (rho <= EPS)
    {
        return innerRadius <= EPS;
    }
    return ContainsDirection({x, 0.0, z}, EPS);
}

SurfacePoint NearestOnSphere(double radius, const glm::dvec3& p)
{
    SurfacePoint result;
    const double length = glm::length(p);
    result.normal = length > 0.0 ? p / length : UP;
    result.point = result.normal * radius;
    // Negative inside, as in the other nearest-point functions: a point at 1 from the centre of a
    // sphere of radius 3 gets -2.
    result.distance = length - radius;
    return result;
}

SurfacePoint NearestOnBox(const glm::dvec3& halfExtents, const glm::dvec3& p)
{
    SurfacePoint result;
    // Outside the box, the clamped point is the nearest one. When clamping changes nothing, the
    // point is inside or on the surface and the offset gives no normal.
    const glm::dvec3 clamped = glm::clamp(p, -halfExtents, halfExtents);
    const glm::dvec3 offset = p - clamped;
    const double length = glm::length(offset);
    if (length > 0.0)
    {
        result.point = clamped;
        result.normal = offset / length;
        result.distance = length;
        return result;
    }
    int axis = 0;
    // Inside, the way out is through the face with the least depth. With half extents (1, 2, 3)
    // and p = (0.5, 0, 0) the depths are 0.5, 2 and 3, so the answer is the +X face at distance
    // -0.5. Equal depths keep the earlier axis.
    double depth = halfExtents[0] - std::abs(p[0]);
    for (int i = 1; i < 3; ++i)
    {
        const double d = halfExtents[i] - std::abs(p[i]);
        if (d < depth)
        {
            depth = d;
            axis = i;
        }
    }
    // A point in the middle of the axis counts as positive, so the normal is never zero.
    const double sign = p[axis] >= 0.0 ? 1.0 : -1.0;
    result.normal = glm::dvec3(0.0);
    result.normal[axis] = sign;
    result.point = p;
    result.point[axis] = sign * halfExtents[axis];
    result.distance = -depth;
    return result;
}

SurfacePoint NearestOnSlab(const SectorSlab& slab, const glm::dvec3& p)
{
    // The solid is the footprint (an annular sector in XZ) times the height interval, so the
    // nearest point splits into the nearest footprint point and the clamped height.
    const double rho = Planar(p.x, p.z);
    const glm::dvec3 flat{p.x, 0.0, p.z};
    // On the axis any direction would serve for the radius; the start direction is certain to
    // belong to the segment.
    const glm::dvec3 radial = rho > 0.0 ? flat / rho : slab.startDirection;
    const bool angleInside = slab.ContainsDirection(radial);
    const bool footInside = angleInside && rho >= slab.innerRadius && rho <= slab.outerRadius;
    const bool heightInside = p.y >= slab.bottom && p.y <= slab.top;

    SurfacePoint result;
    if (!(footInside && heightInside))
    {
        glm::dvec3 foot = flat;
        if (!footInside)
        {
            if (angleInside)
            {
                // Within the segment's angles only the radius can be wrong, so the nearest
                // footprint point lies on the same ray.
                foot = radial * std::clamp(rho, slab.innerRadius, slab.outerRadius);
            }
            else
            {
                // Outside the angles the nearest footprint point lies on one of the two straight
                // ends, whose end points include the corners of the arcs. On equal distances the
                // start end wins.
                const glm::dvec3 a = NearestOnRadialEdge(slab, slab.startDirection, flat);
                const glm::dvec3 b = NearestOnRadialEdge(slab, slab.endDirection, flat);
                foot = glm::length(flat - b) < glm::length(flat - a) ? b : a;
            }
        }
        result.point = {foot.x, std::clamp(p.y, slab.bottom, slab.top), foot.z};
        const glm::dvec3 offset = p - result.point;
        const double length = glm::length(offset);
        // Rounding at the border can leave the point where it was. There is then no offset to take
        // a normal from, and the inside case below answers instead.
        if (length > 0.0)
        {
            result.normal = offset / length;
            result.distance = length;
            return result;
        }
    }

    // Inside (or on the surface): the nearest face is the way out.
    double best = slab.top - p.y;
    result.normal = UP;
    result.point = {p.x, slab.top, p.z};
    const auto consider = [&](double distance, const glm::dvec3& normal, const glm::dvec3& point) {
        // Strictly nearer only, so on equal distances the face considered first stays, beginning
        // with the top.
        if (distance < best)
        {
            best = distance;
            result.normal = normal;
            result.point = point;
        }
    };
    consider(p.y - slab.bottom, -UP, {p.x, slab.bottom, p.z});
    consider(slab.outerRadius - rho, radial, radial * slab.outerRadius + UP * p.y);
    // With an inner radius of zero there is no inner wall to leave through.
    if (slab.innerRadius > 0.0)
    {
        consider(rho - slab.innerRadius, -radial, radial * slab.innerRadius + UP * p.y);
    }
    if (!slab.IsFullRing())
    {
        // A flat end more than a quarter turn away is never the nearest way out.
        if (Dot2(slab.startDirection, flat) >= 0.0)
        {
            const double d = std::max(Cross(slab.startDirection, flat), 0.0);
            const glm::dvec3 n = StartFaceNormal(slab);
            consider(d, n, p - n * d);
        }
        if (Dot2(slab.endDirection, flat) >= 0.0)
        {
            const double d = std::max(Cross(flat, slab.endDirection), 0.0);
            const glm::dvec3 n = EndFaceNormal(slab);
            consider(d, n, p - n * d);
        }
    }
    // Rounding can put a point on the border slightly past a face; the limit keeps the inside
    // answer from turning positive.
    result.distance = -std::max(best, 0.0);
    return result;
}

std::vector<double> PolynomialRoots(const std::vector<double>& coefficients, double lo, double hi)
{
    // Must come before the copy, since c and roots have room for degree 4 at most.
    if (coefficients.size() > MAX_DEGREE + 1)
    {
        throw std::invalid_argument("PolynomialRoots: degree above 4");
    }
    double c[MAX_DEGREE + 1]{};
    std::copy(coefficients.begin(), coefficients.end(), c);
    double roots[MAX_DEGREE + 1];
    // An empty list would give degree -1, so it is answered without a call.
    const int count = coefficients.empty() ? 0 : CollectRoots(c, static_cast<int>(coefficients.size()) - 1, lo, hi, roots);
    return std::vector<double>(roots, roots + count);
}

std::optional<SweepHit> SweepSphereVsSphere(double sphereRadius, const glm::dvec3& start, const glm::dvec3& motion, double radius)
{
    // A sphere touching another is a point reaching one whose radius is the sum of both.
    const auto t = EnterSphere(start, motion, glm::dvec3(0.0), sphereRadius + radius);
    if (!t)
    {
        return std::nullopt;
    }
    const glm::dvec3 centre = start + motion * *t;
    const double length = glm::length(centre);
    const glm::dvec3 normal = length > 0.0 ? centre / length : UP;
    // The contact point lies on the still sphere's own surface, not on the grown one that the time
    // was found for.
    return SweepHit{*t, normal * sphereRadius, normal};
}

std::optional<SweepHit> SweepSphereVsBox(const glm::dvec3& halfExtents, const glm::dvec3& start, const glm::dvec3& motion, double radius)
{
    Best best;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (double sign : {-1.0, 1.0})
        {
            glm::dvec3 n(0.0);
            n[axis] = sign;
            // The face moved outwards by the radius: the centre reaches it when the sphere touches
            // the face.
            const auto t = EnterPlane(start, motion, n, halfExtents[axis] + radius);
            if (!t)
            {
                continue;
            }
            // Steps back from the centre to the touching point. Outside the face's rectangle the
            // sphere passes the face or meets an edge or corner first, which are offered below.
            const glm::dvec3 foot = start + motion * *t - n * radius;
            const int j = (axis + 1) % 3;
            const int k = (axis + 2) % 3;
            if (InRange(foot[j], -halfExtents[j], halfExtents[j]) && InRange(foot[k], -halfExtents[k], halfExtents[k]))
            {
                best.Offer(*t, foot, n);
            }
        }
    }
    // A radius of zero is a plain ray, for which the faces are enough; the rounded edges would
    // have no thickness.
    if (radius > 0.0)
    {
        // For each axis, the four edges parallel to it: the signs sj and sk choose the side on the
        // other two axes, and each edge runs the full extent from its negative end.
        for (int axis = 0; axis < 3; ++axis)
        {
            const int j = (axis + 1) % 3;
            const int k = (axis + 2) % 3;
            glm::dvec3 dir(0.0);
            dir[axis] = 1.0;
            for (double sj : {-1.0, 1.0})
            {
                for (double sk : {-1.0, 1.0})
                {
                    glm::dvec3 from(0.0);
                    from[axis] = -halfExtents[axis];
                    from[j] = sj * halfExtents[j];
                    from[k] = sk * halfExtents[k];
                    OfferSegmentEdge(best, start, motion, from, dir, 2.0 * halfExtents[axis], radius);
                }
            }
        }
        for (double sx : {-1.0, 1.0})
        {
            for (double sy : {-1.0, 1.0})
            {
                for (double sz : {-1.0, 1.0})
                {
                    OfferCorner(best, start, motion, halfExtents * glm::dvec3(sx, sy, sz), radius);
                }
            }
        }
    }
    return best.Result();
}

std::optional<SweepHit> SweepSphereVsSlab(const SectorSlab& slab, const glm::dvec3& start, const glm::dvec3& motion, double radius)
{
    Best best;
    const glm::dvec3 origin(0.0);

    // Flat top and bottom.
    if (const auto t = EnterPlane(start, motion, UP, slab.top + radius))
    {
        const glm::dvec3 centre = start + motion * *t;
        if (slab.FootprintContains(centre.x, centre.z))
        {
            best.Offer(*t, {centre.x, slab.top, centre.z}, UP);
        }
    }
    // With the normal pointing down, the plane -y = radius - bottom lies one radius below the
    // underside: a bottom at 1 and a radius of 0.5 give -0.5, that is y = 0.5.
    if (const auto t = EnterPlane(start, motion, -UP, radius - slab.bottom))
    {
        const glm::dvec3 centre = start + motion * *t;
        if (slab.FootprintContains(centre.x, centre.z))
        {
            best.Offer(*t, {centre.x, slab.bottom, centre.z}, -UP);
        }
    }

    // Round outer and inner walls.
    const auto offerWall = [&](std::optional<double> t, double wallRadius, double side) {
        if (!t)
        {
            return;
        }
        const glm::dvec3 centre = start + motion * *t;
        const double rho = Planar(centre.x, centre.z);
        // The cylinder is endless, so a touch counts only within the slab's height and angles.
        // Touches above, below or beside the wall are left to the edges.
        if (!InRange(centre.y, slab.bottom, slab.top) || rho <= 0.0 || !slab.ContainsDirection(centre, EPS))
        {
            return;
        }
        const glm::dvec3 radial = glm::dvec3(centre.x, 0.0, centre.z) / rho;
        // The side is 1 for the outer wall, whose normal points away from the axis, and -1 for the
        // inner wall, whose normal points towards it.
        best.Offer(*t, radial * wallRadius + UP * std::clamp(centre.y, slab.bottom, slab.top), radial * side);
    };
    offerWall(EnterCylinder(start, motion, origin, UP, slab.outerRadius + radius), slab.outerRadius, 1.0);
    // A sphere as wide as the hole or wider cannot touch the inner wall flat on; it meets only the
    // wall's edges. A slab without a hole is skipped by the same test.
    if (slab.innerRadius - radius > 0.0)
    {
        offerWall(ExitCylinder(start, motion, origin, UP, slab.innerRadius - radius), slab.innerRadius, -1.0);
    }

    // Flat ends of a segment.
    if (!slab.IsFullRing())
    {
        const glm::dvec3 ends[2] = {slab.startDirection, slab.endDirection};
        const glm::dvec3 normals[2] = {StartFaceNormal(slab), EndFaceNormal(slab)};
        for (int e = 0; e < 2; ++e)
        {
            const glm::dvec3& u = ends[e];
            const auto t = EnterPlane(start, motion, normals[e], radius);
            if (!t)
            {
                continue;
            }
            const glm::dvec3 foot = start + motion * *t - normals[e] * radius;
            // The length along u has a sign, so a touch on the opposite side of the axis falls
            // below the inner radius and does not count.
            if (InRange(glm::dot(foot, u), slab.innerRadius, slab.outerRadius) && InRange(foot.y, slab.bottom, slab.top))
            {
                best.Offer(*t, foot, normals[e]);
            }
        }
    }

    if (radius <= 0.0)
    {
        return best.Result();
    }

    // Rounded edges and corners of the swept sphere.
    const double heights[2] = {slab.bottom, slab.top};
    for (double y : heights)
    {
        // The horizontal arcs where the round walls meet the top and bottom; only an existing hole
        // has inner ones.
        OfferArcEdge(best, slab, start, motion, slab.outerRadius, y, radius);
        if (slab.innerRadius > 0.0)
        {
            OfferArcEdge(best, slab, start, motion, slab.innerRadius, y, radius);
        }
    }
    if (!slab.IsFullRing())
    {
        const glm::dvec3 ends[2] = {slab.startDirection, slab.endDirection};
        const double radii[2] = {slab.innerRadius, slab.outerRadius};
        const double length = slab.outerRadius - slab.innerRadius;
        for (const glm::dvec3& u : ends)
        {
            for (double y : heights)
            {
                // The straight edges where a flat end meets the top and bottom, from the inner
                // radius to the outer.
                OfferSegmentEdge(best, start, motion, u * slab.innerRadius + UP * y, u, length, radius);
            }
            for (double r : radii)
            {
                // The upright edges at the inner and outer end of each flat end. Without a hole,
                // the inner one is the tip of the wedge, on the axis itself.
                OfferSegmentEdge(best, start, motion, u * r + UP * slab.bottom, UP, slab.top - slab.bottom, radius);
                for (double y : heights)
                {
                    OfferCorner(best, start, motion, u * r + UP * y, radius);
                }
            }
        }
    }
    return best.Result();
}

PosedShape PosedShape::Make(const ColliderShape& shape, const Pose& pose)
{
    PosedShape posed;
    const glm::dvec3 scale(pose.scale);
    const glm::dvec3 magnitude = glm::abs(scale);
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SphereShape>)
            {
                posed.kind = Kind::Sphere;
                // A sphere stays a sphere under uneven scale: the greatest factor counts, so scale
                // (1, -3, 2) triples the radius.
                posed.radius = s.radius * std::max({magnitude.x, magnitude.y, magnitude.z});
                // Written as a negation so that a radius that is NaN also counts as empty.
                posed.empty = !(posed.radius > 0.0);
                posed.boundRadius = posed.radius;
            }
            else if constexpr (std::is_same_v<T, BoxShape>)
            {
                posed.kind = Kind::Box;
                posed.halfExtents = glm::dvec3(s.halfExtents) * magnitude;
                posed.empty = !(posed.halfExtents.x > 0.0 && posed.halfExtents.y > 0.0 && posed.halfExtents.z > 0.0);
                posed.boundRadius = glm::length(posed.halfExtents);
            }
            else
            {
                posed.kind = Kind::Slab;
                // The walls stay round under uneven scale too: the greater of the X and Z factors
                // applies to both radii.
                const double radial = std::max(magnitude.x, magnitude.z);
                double bottom = s.bottom * scale.y;
                double top = s.top * scale.y;
                // A negative Y scale turns the slab upside down; the later tests rely on bottom <=
                // top.
                if (bottom > top)
                {
                    std::swap(bottom, top);
                }
                double first = static_cast<double>(s.startAngle) * PI / 180.0;
                double last = static_cast<double>(s.endAngle) * PI / 180.0;
                if (scale.x < 0.0)
                {
                    // Mirroring X turns an angle v into 180 degrees - v, which also reverses the
                    // order of the ends: 0 to 90 becomes 90 to 180.
                    const double mirroredFirst = PI - last;
                    last = PI - first;
                    first = mirroredFirst;
                }
                if (scale.z < 0.0)
                {
                    // Mirroring Z turns v into -v and again swaps the ends: 0 to 90 becomes -90 to
                    // 0, which SectorSlab::Make wraps to a start of 270. With both scales negative
                    // the two steps add up to half a turn.
                    const double mirroredFirst = -last;
                    last = -first;
                    first = mirroredFirst;
                }
                posed.slab = SectorSlab::Make(s.innerRadius * radial, s.outerRadius * radial, first, last - first, bottom, top);
                const SectorSlab& slab = posed.slab;
                posed.empty = !(slab.outerRadius > 0.0 && slab.top > slab.bottom && slab.span > 0.0);

                // Bounding box of the footprint: the end points and the axis extremes inside the span.
                glm::dvec2 low(-slab.outerRadius);
                glm::dvec2 high(slab.outerRadius);
                if (!slab.IsFullRing())
                {
                    // Starts inside out, so that the first point included sets both bounds.
                    low = glm::dvec2(slab.outerRadius);
                    high = glm::dvec2(-slab.outerRadius);
                    const auto include = [&](const glm::dvec3& point) {
                        low = glm::min(low, glm::dvec2(point.x, point.z));
                        high = glm::max(high, glm::dvec2(point.x, point.z));
                    };
                    for (const glm::dvec3& end : {slab.startDirection, slab.endDirection})
                    {
                        include(end * slab.innerRadius);
                        include(end * slab.outerRadius);
                    }
                    // In order of angle: 0, 90, 180 and 270 degrees. Where an axis lies inside the
                    // span, the outer arc bulges beyond its end points: from 45 to 135 degrees the
                    // ends reach only about 0.71 of the outer radius towards -Z, the arc all of
                    // it.
                    const glm::dvec3 axes[4] = {{1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};
                    for (const glm::dvec3& axis : axes)
                    {
                        if (slab.ContainsDirection(axis))
                        {
                            include(axis * slab.outerRadius);
                        }
                    }
                }
                // The second component of low and high holds Z, so it moves to the third place
                // here.
                const glm::dvec3 boxLow(low.x, slab.bottom, low.y);
                const glm::dvec3 boxHigh(high.x, slab.top, high.y);
                posed.localBoundCenter = 0.5 * (boxLow + boxHigh);
                // Half the box's diagonal, so the bounding sphere around its centre holds all of
                // the slab.
                posed.boundRadius = 0.5 * glm::length(boxHigh - boxLow);
            }
        },
        shape);
    // Comes last because Place carries localBoundCenter, set above, into the world.
    posed.Place(pose.position, pose.rotation);
    return posed;
}

namespace
{

glm::dquat Normalised(const glm::quat& worldRotation)
{
    const glm::dquat q(worldRotation);
    const double norm = glm::length(q);
    // A quaternion of length zero has no direction to keep and becomes no rotation at all.
    return norm > 0.0 ? q / norm : glm::dquat(1.0, 0.0, 0.0, 0.0);
}

// The segments of a turning ring are placed one after another with the ring's rotation, every
// step: the last rotation normalised is kept, keyed by its exact bits, per thread.
const glm::dquat& NormalisedRecently(const glm::quat& worldRotation)
{
    thread_local glm::quat lastIn(1.0f, 0.0f, 0.0f, 0.0f);
    thread_local glm::dquat lastOut(1.0, 0.0, 0.0, 0.0);
    // Both values start as the identity, so they match from the first call on. Comparing bits can
    // only cause needless work, as for 0.0 against -0.0, never a wrong match.
    if (std::memcmp(&lastIn, &worldRotation, sizeof(glm::quat)) != 0)
    {
        lastIn = worldRotation;
        lastOut = Normalised(worldRotation);
    }
    // The next call on this thread with another rotation overwrites the value referred to, so
    // callers must copy it at once, as Place does.
    return lastOut;
}

} // namespace

void PosedShape::Place(const glm::vec3& worldPosition, const glm::quat& worldRotation)
{
    position = glm::dvec3(worldPosition);
    rotation = NormalisedRecently(worldRotation);
    // Must follow the two lines above, since ToWorld reads both position and rotation.
    boundCenter = ToWorld(localBoundCenter);
}

glm::dvec3 PosedShape::ToLocal(const glm::dvec3& worldPoint) const
{
    // The reverse of ToWorld: the position comes off first, then the turn is undone. The conjugate
    // undoes it only because the rotation has unit length.
    return glm::conjugate(rotation) * (worldPoint - position);
}

glm::dvec3 PosedShape::ToLocalDirection(const glm::dvec3& worldDirection) const
{
    // Directions and motions have no place, so the position stays out of it.
    return glm::conjugate(rotation) * worldDirection;
}

glm::dvec3 PosedShape::ToWorld(const glm::dvec3& localPoint) const
{
    return rotation * localPoint + position;
}

glm::dvec3 PosedShape::ToWorldDirection(const glm::dvec3& localDirection) const
{
    return rotation * localDirection;
}

SurfacePoint PosedShape::Nearest(const glm::dvec3& worldPoint) const
{
    const glm::dvec3 local = ToLocal(worldPoint);
    SurfacePoint result;
    switch (kind)
    {
    case Kind::Sphere:
        result = NearestOnSphere(radius, local);
        break;
    case Kind::Box:
        result = NearestOnBox(halfExtents, local);
        break;
    case Kind::Slab:
        result = NearestOnSlab(slab, local);
        break;
    }
    // Only the point and the normal change space. Turning and moving keep lengths, so the distance
    // holds as it is.
    result.point = ToWorld(result.point);
    result.normal = ToWorldDirection(result.normal);
    return result;
}

std::optional<SweepHit> PosedShape::Sweep(const glm::dvec3& start, const glm::dvec3& motion, double sphereRadius) const
{
    if (empty)
    {
        return std::nullopt;
    }
    // The start is a place and the motion a direction, so they need different conversions; adding
    // the position to the motion would bend the path.
    const glm::dvec3 localStart = ToLocal(start);
    const glm::dvec3 localMotion = ToLocalDirection(motion);
    std::optional<SweepHit> hit;
    switch (kind)
    {
    case Kind::Sphere:
        hit = SweepSphereVsSphere(radius, localStart, localMotion, sphereRadius);
        break;
    case Kind::Box:
        hit = SweepSphereVsBox(halfExtents, localStart, localMotion, sphereRadius);
        break;
    case Kind::Slab:
        hit = SweepSphereVsSlab(slab, localStart, localMotion, sphereRadius);
        break;
    }
    // The time needs no conversion: the local motion is the world motion turned, with the same
    // length, so a fraction of one is the same fraction of the other.
    if (hit)
    {
        hit->point = ToWorld(hit->point);
        hit->normal = ToWorldDirection(hit->normal);
    }
    return hit;
}

} // namespace Platform::Geometry
