#include "platform/components/plot/ChannelSamples.h"

#include <algorithm>
#include <cmath>

namespace platform::components {

void ChannelSamples::Add(double x, double y)
{
    if (!m_samples.empty() && x < X(Size() - 1))
        ++m_descents;
    if (m_capacity == 0 || m_samples.size() < m_capacity) {
        // Grow in steps, but never beyond the capacity.
        if (m_capacity > 0 && m_samples.size() == m_samples.capacity())
            m_samples.reserve(std::min(m_capacity, std::max<std::size_t>(16, 2 * m_samples.size())));
        m_samples.push_back({x, y});
        return;
    }
    // Full: the oldest goes, and with it its step to the one after it.
    if (m_samples.size() > 1 && X(1) < X(0))
        --m_descents;
    m_samples[m_start] = {x, y};
    m_start = m_start + 1 == m_samples.size() ? 0 : m_start + 1;
}

void ChannelSamples::SetCapacity(std::size_t capacity)
{
    Straighten();
    if (capacity > 0 && m_samples.size() > capacity) {
        m_samples.erase(m_samples.begin(),
                        m_samples.begin() + static_cast<std::ptrdiff_t>(m_samples.size() - capacity));
        CountDescents();
    }
    m_capacity = capacity;
}

void ChannelSamples::Clear()
{
    m_samples.clear();
    m_start = 0;
    m_descents = 0;
}

void ChannelSamples::Straighten()
{
    if (m_start == 0)
        return;
    std::rotate(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(m_start), m_samples.end());
    m_start = 0;
}

void ChannelSamples::CountDescents()
{
    m_descents = 0;
    for (std::size_t i = 1; i < Size(); ++i)
        m_descents += X(i) < X(i - 1) ? 1 : 0;
}

std::size_t ChannelSamples::FirstFrom(double value) const
{
    std::size_t low = 0;
    std::size_t high = Size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (X(middle) < value)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

namespace {

// The pixel column of a pixel position (far positions share the outermost columns).
long long Column(double pixel)
{
    return static_cast<long long>(std::floor(std::clamp(pixel, -1e15, 1e15)));
}

// One run of samples in one pixel column: up to four points as they are, beyond that the first,
// the lowest, the highest and the last with their places in the run.
class Run {
public:
    void Start(long long column, const LinePoint& p)
    {
        m_column = column;
        m_count = 0;
        Take(p);
    }
    long long Column() const { return m_column; }
    void Take(const LinePoint& p)
    {
        if (m_count < 4)
            m_few[m_count] = p;
        if (m_count == 0) {
            m_first = m_low = m_high = {p, 0};
        } else {
            if (p.y < m_low.point.y)
                m_low = {p, m_count};
            if (p.y > m_high.point.y)
                m_high = {p, m_count};
        }
        m_last = {p, m_count};
        ++m_count;
    }
    void Emit(std::vector<LinePoint>& points) const
    {
        if (m_count <= 4) {
            points.insert(points.end(), m_few, m_few + m_count);
            return;
        }
        Placed kept[] = {m_first, m_low, m_high, m_last};
        std::sort(std::begin(kept), std::end(kept), [](const Placed& a, const Placed& b) { return a.at < b.at; });
        for (std::size_t i = 0; i < std::size(kept); ++i)
            if (i == 0 || kept[i].at != kept[i - 1].at)
                points.push_back(kept[i].point);
    }

private:
    struct Placed {
        LinePoint point;
        std::size_t at;
    };
    long long m_column = 0;
    std::size_t m_count = 0;
    LinePoint m_few[4];
    Placed m_first{}, m_low{}, m_high{}, m_last{};
};

} // namespace

void ChannelSamples::LinePoints(const AxisMap& x, const AxisMap& y, double reach, std::vector<LinePoint>& points) const
{
    points.clear();
    const std::size_t n = Size();
    std::size_t from = 0;
    std::size_t to = n;
    if (Ascending() && n > 0 && x.extent > 0) {
        // The samples beyond the reach of the view lie before the one before the first that can
        // reach it and after the one after the last.
        const double margin = reach / x.extent * x.span;
        const std::size_t first = FirstFrom(x.min - margin);
        const std::size_t after = FirstFrom(std::nextafter(x.min + x.span + margin, HUGE_VAL));
        from = first > 0 ? first - 1 : 0;
        to = std::min(n, after + 1);
    }
    Run run;
    for (std::size_t i = from; i < to; ++i) {
        const LinePoint p{x.Pixel(X(i)), y.Pixel(Y(i))};
        const long long column = Column(p.x);
        if (i == from) {
            run.Start(column, p);
        } else if (column == run.Column()) {
            run.Take(p);
        } else {
            run.Emit(points);
            run.Start(column, p);
        }
    }
    if (to > from)
        run.Emit(points);
}

} // namespace platform::components
