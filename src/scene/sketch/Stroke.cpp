/*
 * Turns a run of points into segments and a table of cumulative lengths, then answers questions
 * asked by length along the chain. AddPoint feeds both, and once a first point is in, the table
 * holds one entry more than there are segments. Prepare derives a spline from them and curvature
 * samples from the spline, which SplinePointAt and GetHighCurvature read. Clear, Reverse,
 * Translate and Scale drop that derived data, so Prepare has to run again after them.
 */
#include "scene/sketch/Stroke.h"

#include "common/PrintMessage.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace velk::scene {

using maths::Real3;

Stroke::Stroke()
    : BaseNode("Stroke", NodeTypes::Stroke)
{
}

Stroke::~Stroke()
{
    // The keys are declared after the spline and so would be destroyed before it; releasing them
    // here detaches them from the spline first.
    ReleaseSplineKeys();
}

Stroke::Stroke(const Stroke& other)
    : BaseNode(other)
{
    *this = other;
}

Stroke& Stroke::operator=(const Stroke& other)
{
    // Without this test a self-assignment would free the very keys it is about to copy.
    if (this == &other)
        return *this;
    BaseNode::operator=(other);
    ReleaseSplineKeys();
    m_Started = other.m_Started;
    m_Prepared = other.m_Prepared;
    m_LastPoint = other.m_LastPoint;
    m_TotalLength = other.m_TotalLength;
    m_Segments = other.m_Segments;
    m_CumulativeLengths = other.m_CumulativeLengths;
    m_Curvature = other.m_Curvature;
    // Keys are rebuilt from value and time instead of sharing pointers, because the source frees
    // its own. The curvature samples are copied as they are, so the copied prepared flag stays
    // true to the data.
    const auto& sourceKeys = other.m_Spline.GetControlPoints();
    m_SplineKeys.reserve(sourceKeys.size());
    for (const spline::TCBControlPoint* source : sourceKeys) {
        auto key = std::make_unique<spline::TCBControlPoint>();
        key->SetValue(source->GetValue());
        key->SetTimeNoUpdate(source->GetTime());
        m_Spline.AppendControlPoint(key.get());
        m_SplineKeys.push_back(std::move(key));
    }
    // The keys went in without updates, so the spline is brought up to date once, after the last
    // one.
    m_Spline.Update();
    return *this;
}

bool Stroke::operator==(const Stroke& other) const
{
    // A stroke holding a single point has no segments and therefore equals an empty one.
    if (m_Segments.size() != other.m_Segments.size())
        return false;
    for (std::size_t i = 0; i < m_Segments.size(); ++i) {
        if (m_Segments[i] != other.m_Segments[i])
            return false;
    }
    return true;
}

// The first point only opens the length table at 0; each later distinct point adds a segment.
// Points (0,0,0), (3,0,0), (3,4,0) give lengths 0, 3, 7. An ignored point leaves the last point
// where it was, so a run of tiny moves still adds a segment once it has drifted far enough.
void Stroke::AddPoint(const Real3& point)
{
    if (!m_Started) {
        m_LastPoint = point;
        m_CumulativeLengths.push_back(0.0);
        m_Started = true;
        return;
    }
    if (point == m_LastPoint)
        return;
    m_Segments.emplace_back(m_LastPoint, point);
    m_TotalLength += m_Segments.back().GetLength();
    m_CumulativeLengths.push_back(m_TotalLength);
    m_LastPoint = point;
}

void Stroke::AddLine(const Line& line)
{
    // If the line starts away from the last point, this adds a segment joining the two.
    AddPoint(line.GetStart());
    AddPoint(line.GetEnd());
}

void Stroke::SetLines(const std::vector<Line>& lines)
{
    // Starting over keeps a reused stroke from joining its old last point to the new first one.
    Clear();
    if (lines.empty())
        return;
    // Only the first line's start is used. Lines A-B and C-D give the chain A, B, D.
    AddPoint(lines.front().GetStart());
    for (const Line& line : lines)
        AddPoint(line.GetEnd());
}

void Stroke::Clear()
{
    m_Started = false;
    m_TotalLength = 0.0;
    m_LastPoint = Real3(0.0, 0.0, 0.0);
    m_Segments.clear();
    m_CumulativeLengths.clear();
    Unprepare();
}

void Stroke::Unprepare()
{
    m_Prepared = false;
    // Old samples must go, since emplacing into a map keeps an existing entry and would preserve
    // stale curvature at equal lengths.
    m_Curvature.clear();
    ReleaseSplineKeys();
}

void Stroke::ReleaseSplineKeys()
{
    // Detach first, so that freeing each key does not make the spline re-sort what remains.
    m_Spline.Clear();
    m_SplineKeys.clear();
}

void Stroke::Prepare()
{
    if (m_Prepared)
        return;
    // The curvature is sampled from the spline, so the spline comes first. A stroke without
    // segments is marked prepared too, with no keys and no samples.
    BuildSpline();
    ComputeCurvature();
    m_Prepared = true;
}

void Stroke::BuildSpline()
{
    if (m_Segments.empty())
        return;
    ReleaseSplineKeys();
    m_SplineKeys.reserve(m_Segments.size() + 1);
    auto appendKey = [this](const Real3& value, double time) {
        auto key = std::make_unique<spline::TCBControlPoint>();
        key->SetValue(value);
        key->SetTimeNoUpdate(time);
        m_Spline.AppendControlPoint(key.get());
        m_SplineKeys.push_back(std::move(key));
    };
    // Each segment gives its start as a key at its cumulative length and the last one also gives
    // its end, so lengths 0, 3, 7 make three keys at those times.
    for (std::size_t i = 0; i < m_Segments.size(); ++i)
        appendKey(m_Segments[i].GetStart(), m_CumulativeLengths[i]);
    appendKey(m_Segments.back().GetEnd(), m_CumulativeLengths.back());
    m_Spline.Update();
}

void Stroke::ComputeCurvature()
{
    if (m_Segments.empty())
        return;
    const double first = m_CumulativeLengths.front();
    const double last = m_CumulativeLengths.back();
    if (!std::isfinite(last - first))
        return;
    // Unit steps up to the limit; a longer stroke spreads the same number of samples over its whole length, so
    // that one stroke never costs more than the limit's worth of samples.
    const double step = std::max(1.0, (last - first) / static_cast<double>(kMaxCurvatureSamples + 1));
    // With arc length as the parameter, the second difference divided by the squared step
    // approximates the curvature. A stroke of length 10 uses step 1 and samples at 1 to 9; one of
    // 65538 uses step 2 and takes exactly 32768 samples. Below a length of 2 there are none.
    const double squaredStep = step * step;
    // Each sample needs its neighbours one step away: slide a window of three spline values along.
    Real3 previous = m_Spline.Evaluate(first);
    Real3 current = m_Spline.Evaluate(first + step);
    for (std::size_t k = 1; k <= kMaxCurvatureSamples; ++k) {
        const double s = first + static_cast<double>(k) * step;
        if (!(s <= last - step))
            break;
        const Real3 next = m_Spline.Evaluate(s + step);
        m_Curvature.emplace_hint(m_Curvature.end(), s, (next - current * 2.0 + previous).Length() / squaredStep);
        previous = current;
        current = next;
    }
}

Line Stroke::GetLine(std::size_t index) const
{
    return index < m_Segments.size() ? m_Segments[index] : Line();
}

Line Stroke::GetFirstLine() const
{
    return m_Segments.empty() ? Line() : m_Segments.front();
}

Line Stroke::GetLastLine() const
{
    return m_Segments.empty() ? Line() : m_Segments.back();
}

double Stroke::GetStartLength() const
{
    return m_CumulativeLengths.empty() ? 0.0 : m_CumulativeLengths.front();
}

double Stroke::GetLength() const
{
    return m_CumulativeLengths.empty() ? 0.0 : m_CumulativeLengths.back();
}

Real3 Stroke::GetStartPoint() const
{
    return m_Segments.empty() ? Real3(0.0, 0.0, 0.0) : m_Segments.front().GetStart();
}

Real3 Stroke::GetEndPoint() const
{
    return m_Segments.empty() ? Real3(0.0, 0.0, 0.0) : m_Segments.back().GetEnd();
}

int Stroke::GetSegmentIndex(double length) const
{
    if (m_Segments.empty())
        return -1;
    // The total is tested first, with a tolerance, because rounding may leave a length at the very
    // end just outside the last segment.
    if (std::fabs(length - m_TotalLength) < 1e-7)
        return static_cast<int>(m_Segments.size()) - 1;
    double start = 0.0;
    for (std::size_t i = 0; i < m_Segments.size(); ++i) {
        const double end = start + m_Segments[i].GetLength();
        // Both bounds are inclusive, so a joint belongs to the earlier segment: with lengths 0, 3,
        // 7, a length of 3 gives 0, 5 gives 1 and 8 gives -2.
        if (start <= length && length <= end)
            return static_cast<int>(i);
        start = end;
    }
    return -2;
}

Real3 Stroke::PointAtLength(int index, double length) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Segments.size()
        || static_cast<std::size_t>(index) + 1 >= m_CumulativeLengths.size())
        return Real3(0.0, 0.0, 0.0);
    const double a = m_CumulativeLengths[index];
    const double b = m_CumulativeLengths[index + 1];
    // There is no tolerance here, unlike in GetSegmentIndex, so the callers of BuildPieces clamp
    // to the table first.
    if (!(a <= length && length <= b))
        return Real3(0.0, 0.0, 0.0);
    const Line& segment = m_Segments[index];
    if (b == a)
        return segment.GetStart();
    // On a segment from 3 to 7, a length of 4 gives 0.25, a quarter of the way along.
    const double f = (length - a) / (b - a);
    return segment.GetStart() * (1.0 - f) + segment.GetEnd() * f;
}

Real3 Stroke::LinearPointAt(double length) const
{
    const int index = GetSegmentIndex(length);
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= m_CumulativeLengths.size())
        return Real3(0.0, 0.0, 0.0);
    const double a = m_CumulativeLengths[index];
    const double b = m_CumulativeLengths[index + 1];
    return m_Segments[index].PointAt(b != a ? (length - a) / (b - a) : 0.0);
}

Real3 Stroke::SplinePointAt(double length) const
{
    return m_Spline.Evaluate(length);
}

// Cuts the first and last segments at the window and takes those between whole. With lengths 0, 3,
// 7, the window 1 to 5 gives 1 to 3 on segment 0 and 3 to 5 on segment 1. A window starting on a
// joint begins with a piece of zero length, as the joint belongs to the earlier segment.
std::vector<Stroke::Piece> Stroke::BuildPieces(double from, double to) const
{
    std::vector<Piece> pieces;
    const int first = GetSegmentIndex(from);
    const int last = GetSegmentIndex(to);
    if (first < 0 || last < 0 || first > last)
        return pieces;
    const Real3 a = PointAtLength(first, from);
    const Real3 b = PointAtLength(last, to);
    if (first == last) {
        pieces.push_back({ Line(a, b), first });
        return pieces;
    }
    pieces.reserve(static_cast<std::size_t>(last - first) + 1);
    pieces.push_back({ Line(a, m_Segments[first].GetEnd()), first });
    for (int i = first + 1; i < last; ++i)
        pieces.push_back({ m_Segments[i], i });
    pieces.push_back({ Line(m_Segments[last].GetStart(), b), last });
    return pieces;
}

double Stroke::DistanceToPoint(const Real3& p) const
{
    if (m_Segments.empty())
        return -1.0;
    Real3 closest;
    double length = 0.0;
    return DistanceToPoint(p, m_CumulativeLengths.front(), m_CumulativeLengths.back(), closest, length);
}

double Stroke::DistanceToPoint(const Real3& p, double from, double to, Real3& closest, double& length) const
{
    closest = Real3(0.0, 0.0, 0.0);
    length = -1.0;
    if (m_Segments.empty())
        return -1.0;
    // The bounds are ordered and then clamped, so a window wholly outside the stroke shrinks to
    // its nearer end.
    if (from > to)
        std::swap(from, to);
    const double first = m_CumulativeLengths.front();
    const double last = m_CumulativeLengths.back();
    from = std::clamp(from, first, last);
    to = std::clamp(to, first, last);

    const std::vector<Piece> pieces = BuildPieces(from, to);
    if (pieces.empty())
        return -1.0;
    double best = -1.0;
    int segment = -1;
    for (const Piece& piece : pieces) {
        Real3 onPiece;
        const double distance = piece.line.DistanceToPoint(p, onPiece);
        // Ties go to the later piece.
        if (segment < 0 || distance <= best) {
            best = distance;
            segment = piece.segment;
        }
    }

    double t = 0.0;
    // Projecting on the whole segment, not the cut piece, gives a t that fits the segment's
    // entries in the length table.
    closest = m_Segments[segment].Project(p, t);
    t = std::clamp(t, 0.0, 1.0);
    // t runs over the whole segment, so it maps onto the segment's own lengths; the window then bounds it.
    const double start = m_CumulativeLengths[segment];
    const double end = m_CumulativeLengths[segment + 1];
    // On a segment from 3 to 7, t = 0.25 gives 4, which a window of 5 to 7 raises to 5.
    length = std::clamp(start + t * (end - start), from, to);
    return best;
}

double Stroke::GetClosestLengthNear(const Real3& p, double length, double range) const
{
    Real3 closest;
    double closestLength = -1.0;
    // The window may reach past either end, as the callee clamps it; without segments the length
    // stays -1.
    DistanceToPoint(p, length - range, length + range, closest, closestLength);
    return closestLength;
}

Stroke Stroke::SubStroke(double from, double to) const
{
    Stroke result;
    if (from >= to || m_Segments.empty())
        return result;
    const double first = m_CumulativeLengths.front();
    const double last = m_CumulativeLengths.back();
    // AddPoint drops the points that neighbouring pieces share, and lengths restart at 0: the part
    // from 1 to 5 of lengths 0, 3, 7 gets 0, 2, 4.
    for (const Piece& piece : BuildPieces(std::clamp(from, first, last), std::clamp(to, first, last))) {
        result.AddPoint(piece.line.GetStart());
        result.AddPoint(piece.line.GetEnd());
    }
    return result;
}

// Searches the samples that Prepare made, so an unprepared stroke, or one too short to have
// samples, ends in the first message. Of equal curvatures the earliest wins.
double Stroke::GetHighCurvature(double T, double range) const
{
    if (m_Curvature.empty()) {
        common::PrintMessage(3, "GetHighCurvature: curvature empty\n");
        return -1.0;
    }
    if (range < 0.0) {
        common::PrintMessage(3, "GetHighCurvature: range must be > 0.\n");
        return -1.0;
    }
    if (T < 0.0) {
        common::PrintMessage(3, "GetHighCurvature: T must be > 0.\n");
        return -1.0;
    }
    if (range == 0.0)
        return T;
    const double total = GetLength();
    if (T - range >= total)
        return total;
    const double windowEnd = std::min(T + range, total);

    auto it = m_Curvature.lower_bound(T - range);
    // The map is known not to be empty here, so the end has a predecessor.
    if (it == m_Curvature.end())
        it = std::prev(it);
    auto best = it;
    for (; it != m_Curvature.end() && it->first <= windowEnd; ++it) {
        if (it->second > best->second)
            best = it;
    }
    // A narrow window can fall between samples: with samples at 1 to 9, T = 4.5 and range 0.2 find
    // 5, past the window's end, and 4.7 is returned.
    return best->first > windowEnd ? windowEnd : best->first;
}

void Stroke::Reverse()
{
    for (Line& segment : m_Segments)
        segment.SwapEnds();
    std::reverse(m_Segments.begin(), m_Segments.end());
    const double total = m_TotalLength;
    // Lengths are now measured from the other end: 0, 3, 7 becomes 7, 4, 0 and, once reversed, 0,
    // 4, 7.
    for (double& length : m_CumulativeLengths)
        length = total - length;
    std::reverse(m_CumulativeLengths.begin(), m_CumulativeLengths.end());
    // AddPoint must continue from the new end. Without segments GetEndPoint gives the origin,
    // which would replace a lone first point.
    if (!m_Segments.empty())
        m_LastPoint = GetEndPoint();
    Unprepare();
}

void Stroke::Translate(const Real3& offset)
{
    for (Line& segment : m_Segments)
        segment.Translate(offset);
    m_LastPoint += offset;
    // The lengths still hold after a move, but the spline keys store positions and do not.
    Unprepare();
}

void Stroke::Scale(double s)
{
    for (Line& segment : m_Segments)
        segment.Scale(s);
    for (double& length : m_CumulativeLengths)
        length *= s;
    m_LastPoint *= s;
    m_TotalLength *= s;
    Unprepare();
}

void Stroke::ScaleAboutStart(double s)
{
    const Real3 start = GetStartPoint();
    // Moving the start to the origin makes it the fixed point of Scale: with s = 2, a stroke from
    // x = 2 to x = 5 ends up from 2 to 8.
    Translate(-start);
    Scale(s);
    Translate(start);
}

std::istream& operator>>(std::istream& stream, Stroke& stroke)
{
    Line line;
    // Only a failed read ends the loop, so the stream comes back in a failed state even when every
    // record was complete.
    while (stream >> line) {
        stroke.AddPoint(line.GetStart());
        stroke.AddPoint(line.GetEnd());
    }
    return stream;
}

std::istream& operator>>(std::istream& stream, std::pair<std::string, Stroke>& namedStroke)
{
    if (stream >> namedStroke.first)
        stream >> namedStroke.second;
    return stream;
}

} // namespace velk::scene
