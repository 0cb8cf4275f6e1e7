// The samples of a plot channel, oldest first, in a ring: at the channel's capacity a new sample
// takes the place of the oldest without moving the others. And the points that the channel's line
// goes through at the plot's scale, so that a paint costs the same for a long run as for a short
// one: only the samples that can reach the data view, and of every run of more than two samples
// in one pixel column its lowest and its highest sample, in the order they came, which draw what
// the whole run draws at that scale (a run of one or two samples stays as it is).
#pragma once

#include <cstddef>
#include <vector>

namespace platform::components {

// How an axis turns values into pixels: start + (value - min) / span * extent, or start minus that
// (down) for an axis whose values grow towards smaller pixels.
struct AxisMap {
    double min = 0;
    double span = 1;
    double start = 0;
    double extent = 1;
    bool down = false;

    double Pixel(double value) const
    {
        const double f = (value - min) / span;
        return down ? start - f * extent : start + f * extent;
    }
};

struct LinePoint {
    double x = 0;
    double y = 0;
};

class ChannelSamples {
public:
    std::size_t Size() const { return m_samples.size(); }
    bool Empty() const { return m_samples.empty(); }
    // Samples by age: 0 is the oldest.
    double X(std::size_t index) const { return At(index).x; }
    double Y(std::size_t index) const { return At(index).y; }

    // Appends a sample; at the capacity it takes the place of the oldest.
    void Add(double x, double y);
    // The most samples kept (0: no limit); a smaller limit drops the oldest at once.
    void SetCapacity(std::size_t capacity);
    void Clear();
    // Whether x never decreases from the oldest sample to the newest.
    bool Ascending() const { return m_descents == 0; }

    // The points of the channel's line in pixels, oldest first, for an x axis whose visible
    // values are x.min to x.min + x.span: the samples whose lines can reach that range or reach
    // pixels beyond its ends (the one before and the one after it included), each run of samples
    // in one pixel column reduced to its lowest and highest sample.
    void LinePoints(const AxisMap& x, const AxisMap& y, double reach, std::vector<LinePoint>& points) const;

private:
    struct Sample {
        double x;
        double y;
    };
    const Sample& At(std::size_t index) const
    {
        const std::size_t at = m_start + index;
        return m_samples[at < m_samples.size() ? at : at - m_samples.size()];
    }
    // The first index whose x is not below value (the samples ascend).
    std::size_t FirstFrom(double value) const;
    // Puts the oldest sample first in memory again.
    void Straighten();
    void CountDescents();

    std::vector<Sample> m_samples;
    std::size_t m_start = 0; // where the oldest sample is; 0 unless the ring is full
    std::size_t m_capacity = 0;
    std::size_t m_descents = 0; // neighbours whose x decreases from the older to the newer
};

} // namespace platform::components
