// Guide curves and clamp conditions of the lofted features: orienting guide
// wires along the loft and trimming them to the span between the first and
// the last section, the clamp maps that give a magnitude per section vertex,
// the guide clamp records of the kernel loft, and one spline per guide.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>
#include <tarnbrook/records.h>

#include <vector>

#include "loft/LoftCrossSection.h"

// The clamp map of one end: a magnitude per clamped section vertex.
using LoftClampMap = std::vector<LoftClampPoint>;

// Orients every guide to run from the first section to the last (open
// guides by their vertices on the first two sections, closed ones by the
// spine's tangent at section 0) and, with trim set and more than one
// section, deletes the edges of each guide outside its span between the
// first and the last section. Kernel status: the kernel's, or 3 for a guide
// that cannot be walked.
int OrientAndTrimGuideCurves(JMLoftCrossSections* sections, int guideCount, int* guideWires, int** guideVertexArrays,
                             bool trim);

// The edge of the wire that joins the first two listed vertices, found by a
// breadth-first search from the first; *reverse when that edge arrives at
// the vertex it was reached from. *edge 0 when none does. Kernel status.
int IsWireFlowingAlongVertexList(int wire, int end1, int end2, int count, int* vertexList, bool* reverse, int* edge);

// The sweep with one section and several paths: the paths are made to flow
// the same way from the section. Closed paths of a closed set wind as the
// first one; other closed paths and the paths of an open section leave the
// section at their nearer end; open paths otherwise flow along the reversed
// section normal (their end edge's tangent as drawn, at the end nearest the
// section). S_OK or E_FAIL.
HRESULT OrientGuidesFor1SectionCase(int featureType, int version, JMLoftCrossSections* sections, int guideCount,
                                    int* guideWires);

// The guide vertices of a sweep: per section and guide, the vertex where the
// guide touches the section (gap within the tolerance; found or imprinted
// on the guide within 1e-5), else the path-section common point (wire flag
// 1; *rangedFlag set when it had to range). Vertices newly imprinted on
// guide 0 (the path) join the list. Kernel status.
int JMGetSweepPathVertices(double tolerance, int guideCount, int* guideWires, JMLoftCrossSections* sections,
                           int** guideVertexArrays, TAG_LIST* imprintedPathVertices, bool* rangedFlag);

// The clamp map of one end from its entity and value lists (entity 0 and
// value 0 give the end's magnitude; every further entity, a topology proxy,
// adds its vertices with the value at its index). S_OK; E_INVALIDARG when
// the first entity is present; E_FAIL for lists of unequal length; a failed
// read otherwise.
HRESULT GenerateClampConditionMap(int valueCount, int entityCount, JIDREF* entities, JIDREF* values,
                                  double* magnitude, LoftClampMap* map);

// The magnitude of the map's last entry (value unchanged for an empty map).
void LoftClampMapLastValue(double* value, const LoftClampMap* map);
// The magnitude of the first entry within 1e-6 of the vertex (value
// unchanged when none is).
void LoftClampMapValueAtVertex(int vertex, double* value, const LoftClampMap* map);

// The index of the first guide that passes through every vertex of the
// list (within 1e-8, counted in order), -1 when none does (an empty list:
// guide 0). Kernel status.
int FindGuideThroughVertices(int guideCount, const int* guideWires, TAG_LIST* vertices, int* index);

// The guide clamp records of a loft and the storage they point into; the
// option record points at them while the object lives.
struct LoftGuideClamps {
    std::vector<GM_BODY_loft_guide_clamp_t> records;
    std::vector<int> guideIndex;
    std::vector<std::vector<int>> faces, edges;
    std::vector<std::vector<double>> magnitudes;
    // Puts the records into the option record (nothing when there are none).
    void Store(GM_BODY_make_lofted_body_o_t* options);
};

// One guide input of the loft-based surface: a profile (kind 48) or an edge
// set (kind 49).
struct LoftGuideInput {
    int kind = 0;
    IUnknown* profile = nullptr;
    TAG_LIST edges;
};

// Builds the guide wires (guideWires out, one per input) and, with end
// vertex maps in use, the clamp records of edge guides that run through an
// end's vertex map under condition 50 or 171: per source edge bordering one
// face, that face, the wire edge and the end's magnitude. Every edge of
// every guide wire gets an integer tag attribute holding its own tag.
// Kernel status: 3 when a wire could not be made, 9999 when a guide gave
// none.
int GenerateGuideClampInformation(bool endMapsUsed, int guideCount, int* guideWires, const LoftGuideInput* guides,
                                  TAG_LIST* startVertices, TAG_LIST* endVertices, int startCode, int endCode,
                                  double startMagnitude, double endMagnitude, IUnknown* domain, int featureId,
                                  LoftGuideClamps* clamps);

// After guides were trimmed: a clamp record's guide edge that no longer
// exists becomes the edge of its guide whose tag attribute holds the lost
// edge's tag.
void ReplaceLostClampEdges(LoftGuideClamps* clamps, const int* guideWires);

// Turns every guide of more than one edge into one spline: one curve made
// from the chain, attached to all its edges ("_attach_Curves_<index>").
// Kernel status.
int ConvertGuideWireGeometriesToSplines(int guideCount, int* guideWires, const GUserText& name);
