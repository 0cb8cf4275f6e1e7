// The spacing that every layout manager uses, in pixels.
#pragma once

constexpr int kLayoutLeftMargin = 22;
constexpr int kLayoutTop = 20;
constexpr int kLayoutGap = 8;
