// The label width that every control takes when it is constructed, in pixels: 120 unless the
// layout parser measured the labels of the view it is building. Each thread that builds views has
// its own, so controls built on one thread never see a width measured on another.
#pragma once

constexpr int kStandardLabelWidth = 120;

int& DefaultLabelWidth();

// Puts back the width found at construction however the scope ends.
class CDefaultLabelWidthScope {
public:
    CDefaultLabelWidthScope() : m_saved(DefaultLabelWidth()) {}
    ~CDefaultLabelWidthScope() { DefaultLabelWidth() = m_saved; }
    CDefaultLabelWidthScope(const CDefaultLabelWidthScope&) = delete;
    CDefaultLabelWidthScope& operator=(const CDefaultLabelWidthScope&) = delete;

private:
    int m_saved;
};
