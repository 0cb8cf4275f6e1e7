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

// One run of samples in one pixel column: up to two points as they are, beyond that the lowest
// and the highest value in the order they came. The y pixels are worked out for the points kept.
class Run {
public:
    explicit Run(const AxisMap& y) : m_y(y) {}

    void Start(long long column, double px, double value)
    {
        m_column = column;
        m_count = 0;
        Take(px, value);
    }
    long long Column() const { return m_column; }
    void Take(double px, double value)
    {
        if (m_count < 2)
            m_few[m_count] = {px, value, m_count};
        if (m_count == 0) {
            m_low = m_high = {px, value, 0};
        } else if (value < m_low.value) {
            m_low = {px, value, m_count};
        } else if (value > m_high.value) {
            m_high = {px, value, m_count};
        }
        ++m_count;
    }
    void Emit(std::vector<LinePoint>& points) const
    {
        if (m_count <= 2) {
            for (std::size_t i = 0; i < m_count; ++i)
                points.push_back({m_few[i].px, m_y.Pixel(m_few[i].value)});
            return;
        }
        const Sample& first = m_low.at < m_high.at ? m_low : m_high;
        const Sample& second = m_low.at < m_high.at ? m_high : m_low;
        points.push_back({first.px, m_y.Pixel(first.value)});
        if (second.at != first.at)
            points.push_back({second.px, m_y.Pixel(second.value)});
    }

private:
    struct Sample {
        double px;
        double value;
        std::size_t at;
    };
    const AxisMap& m_y;
    long long m_column = 0;
    std::size_t m_count = 0;
    Sample m_few[2]{};
    Sample m_low{}, m_high{};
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
    Run run(y);
    bool started = false;
    // The ring in its two pieces of memory, oldest first.
    const std::size_t split = m_samples.size() - m_start;
    const auto walk = [&](const Sample* sample, const Sample* end) {
        for (; sample < end; ++sample) {
            const double px = x.Pixel(sample->x);
            const long long column = Column(px);
            if (!started) {
                run.Start(column, px, sample->y);
                started = true;
            } else if (column == run.Column()) {
                run.Take(px, sample->y);
            } else {
                run.Emit(points);
                run.Start(column, px, sample->y);
            }
        }
    };
    const Sample* data = m_samples.data();
    if (from < split)
        walk(data + m_start + from, data + m_start + std::min(to, split));
    if (to > split)
        walk(data + std::max(from, split) - split, data + to - split);
    if (started)
        run.Emit(points);
}

} // namespace platform::components
