// The attributes of a feature volume's seed faces carried onto the volume.
#pragma once

namespace gmk::ops {

// Copies, as the definitions' copy rules allow for copies, the attributes
// of each seed face onto its image in the volume, and those of the seed's
// edges and vertices onto the image's edges and vertices lying where they
// lie (the volume is built in place, before any transform).
void carrySeedAttribs(int n, const int* seeds, const int* images);

}  // namespace gmk::ops
