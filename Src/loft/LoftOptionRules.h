// The kernel loft's option record as the lofted features and the lofted
// surface both fill it, by feature version.
#pragma once

namespace loft {

// The tolerance of the loft option record: 1e-5; 1e-6 from version 5; from
// version 10 the largest guide-to-section gap, or 1e-6 when it exceeds 1e-4.
double LoftOptionTolerance(unsigned version, double largestGap);
// The guide method token: 21521 for versions 3 and below with guides.
int LoftGuideMethod(unsigned version, int guideCount);

}  // namespace loft
