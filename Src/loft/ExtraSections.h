// Extra sections for a loft of one section along one guide: the section is
// swept along the whole guide and the copies of it at the guide's two ends
// become further sections (but the one where the section already lies).
#pragma once

#include <mathcore/mathcore.h>

#include <vector>

// One extra section: its wire, the entity of the wire matching the loft's
// first vertex-map point (0 when none) and its distance from the given
// section (the largest double when not measured).
struct ExtraSectionRecord {
    int wire = 0;
    int vertex = 0;
    double distance = 1.7976931348623157e308;
};

// The plane of a profile section: origin, then unit normal.
struct ExtraSectionPlane {
    tagGPosition origin;
    tagGUnitVector normal;
};

// The order of extra sections: by distance, then by wire.
inline bool ExtraSectionBefore(const ExtraSectionRecord& a, const ExtraSectionRecord& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.wire < b.wire;
}

// Appends one or two extra sections to records (their wires become the
// caller's). A closed guide (guideClosed), a guide that does not touch the
// section (guideTouchesSection cleared) and a section without a plane
// (sectionRefused) give 0 with nothing appended. 0, 3 or a kernel status.
extern "C" int QXCreateExtraSectionsSmartlyFor1x1(int section, int guide, const ExtraSectionPlane* plane,
                                                  unsigned long version, const char* featureName,
                                                  unsigned char* guideClosed, unsigned char* guideTouchesSection,
                                                  unsigned char* sectionRefused, int mapVertex, int* sweptBody,
                                                  std::vector<ExtraSectionRecord>* records);
