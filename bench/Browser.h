// Figures of the browser build (make web) in headless Chromium, measured by web_bench.py:
// the first visit and the offline second visit to the first menu frame, the bytes fetched
// from the server on each, and Chromium's share of a core in the menu and in play against a
// bare page that puts a rectangle into a canvas as large. Prints what it measures; nothing
// when there is no web build.
#pragma once
#include "Figures.h"

namespace bench {

TFigures MeasureInBrowser();

}  // namespace bench
