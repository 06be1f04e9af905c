// The user's regional settings as the paper choices need them: whether the
// country uses Letter paper, and whether measures are metric. A value that
// cannot be read gives the negative answer.
#pragma once

namespace Kppf {

// True when the user's country (LOCALE_ICOUNTRY of LOCALE_USER_DEFAULT, read
// as a decimal number) uses Letter paper: the codes 1 and 2, 50 to 54, 56 to
// 59, 500 to 592 and 594 to 599. False for every other code and when the
// code cannot be read.
bool IsLetterRegion();

// True when the user's measurement system (LOCALE_IMEASURE) is "0", metric.
bool IsMetricMeasure();

}  // namespace Kppf
