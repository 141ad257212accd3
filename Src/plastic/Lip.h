// The lip body builder: one tool piece of a lip or groove along one path
// edge, assembled from a side face continuing the part's side face, a side
// offset face at the width, a cap face on the adjacent face, a cap offset
// face at the height and two end faces; and the path checks and links
// between the pieces of one chain.
#pragma once

#include <com/unknown.h>

#include "plastic/LipFace.h"

namespace plastic {

class JMLip;

// Lip debug flags: the kernel checks of the pieces, and the transmitted
// surfaces of the side offset face.
inline constexpr int kLipDebugChecks = 3;
inline constexpr int kLipDebugTransmit = 5;

class JMLipSideFace : public JMLipFace {
public:
    JMLipSideFace(int partSideFace, int pathEdge, double height, int pathCount, const int* pathEdges,
                  const int* pathSideFaces, int geometryFlag, double width);
    int SetBounds(JMLipFace* capFace, JMLipFace* startEndFace, JMLipFace* endEndFace, JMLipFace* capOffsetFace);
    int Bound(JMLip* previous, JMLipFace* startNeighbour, JMLip* next, JMLipFace* endNeighbour, int* endFlag);
    int ExtendSurface();
    int PartSideFace() const { return partSideFace_; }
    int PathEdge() const { return pathEdge_; }
    int Extended() const { return extended_; }

private:
    int partSideFace_ = 0;
    int pathEdge_ = 0;
    JMLipFace* capFace_ = nullptr;
    JMLipFace* startEndFace_ = nullptr;
    JMLipFace* endEndFace_ = nullptr;
    JMLipFace* capOffsetFace_ = nullptr;
    int extended_ = 0;
};

class JMLipSideFaceOff : public JMLipFace {
public:
    JMLipSideFaceOff(JMLipSideFace* base, double distance, int partSideFace, int partAdjacentFace);
    int SetBounds(JMLipFace* capFace, JMLipFace* startEndFace, JMLipFace* endEndFace, JMLipFace* capOffsetFace);
    int Bound(JMLip* previous, JMLipFace* unused1, JMLip* next, JMLipFace* unused2);
    JMLipSideFace* BaseFace() const { return baseFace_; }

private:
    JMLipSideFace* baseFace_ = nullptr;
    JMLipFace* capFace_ = nullptr;
    JMLipFace* startEndFace_ = nullptr;
    JMLipFace* endEndFace_ = nullptr;
    JMLipFace* capOffsetFace_ = nullptr;
};

class JMLipCapFace : public JMLipFace {
public:
    JMLipCapFace(int partAdjacentFace, int pathEdge, double width, int senseFlag, double height);
    int SetBounds(JMLipFace* sideFace, JMLipFace* sideOffsetFace, JMLipFace* startEndFace, JMLipFace* endEndFace);
    int Bound(JMLip* previous, JMLipFace* startNeighbour, JMLip* next, JMLipFace* endNeighbour, int* endFlag);
    int ExtendSurface();
    // The box no longer limits the face's intersections.
    void ClearHasBox() { ClearBox(); }
    int PartAdjacentFace() const { return partAdjacentFace_; }
    int Extended() const { return extended_; }

private:
    int partAdjacentFace_ = 0;
    int pathEdge_ = 0;
    JMLipFace* sideFace_ = nullptr;
    JMLipFace* sideOffsetFace_ = nullptr;
    JMLipFace* startEndFace_ = nullptr;
    JMLipFace* endEndFace_ = nullptr;
    int extended_ = 0;
};

class JMLipCapFaceOff : public JMLipFace {
public:
    JMLipCapFaceOff(JMLipCapFace* base, double distance, int partSideFace, int partAdjacentFace);
    int SetBounds(JMLipFace* sideFace, JMLipFace* sideOffsetFace, JMLipFace* startEndFace, JMLipFace* endEndFace);
    int Bound(JMLip* previous, JMLipFace* unused1, JMLip* next, JMLipFace* unused2);
    JMLipCapFace* BaseFace() const { return baseFace_; }
    double Distance() const { return distance_; }

private:
    JMLipCapFace* baseFace_ = nullptr;
    double distance_ = 0.0;
    JMLipFace* sideFace_ = nullptr;
    JMLipFace* sideOffsetFace_ = nullptr;
    JMLipFace* startEndFace_ = nullptr;
    JMLipFace* endEndFace_ = nullptr;
};

// An end face taken from the part face that closes the piece at a path
// vertex.
class JMLipEndFace : public JMLipFace {
public:
    JMLipEndFace(int modelEndFace, int sideFace, int adjacentFace, int endVertex, double width, double height,
                 int switched, int pathEdge, int atStart);
    int ModelEndFace() const { return modelEndFace_; }
    int AdjacentFace() const { return adjacentFace_; }
    int SideFace() const { return sideFace_; }

private:
    int modelEndFace_ = 0;
    int adjacentFace_ = 0;
    int sideFace_ = 0;
};

class JMLip {
public:
    JMLip(int edge, int sideFace, int adjacentFace, double width, double height, int pathCount, const int* pathEdges,
          const int* pathSideFaces, int geometryFlag);
    ~JMLip();
    JMLip(const JMLip&) = delete;
    JMLip& operator=(const JMLip&) = delete;

    // The piece as one solid (the caller's); 0, a kernel error or 3.
    int GetLipBody(int* volume, int* capCorner, int* sideCorner, int* endFlag);
    // The naming domain (a reference held), the feature's naming id and the
    // part body the sheets are named for.
    void SetNamingContext(IUnknown* domain, unsigned long namingId, int targetBody);
    // A piece that is one of the pieces a closed path edge was split into:
    // its number along the chain (from 1) tells its faces from the others'
    // in a way that no edit of the part's sizes moves; 0 for any other piece.
    void SetSplitPiece(int number) { splitPiece_ = number; }
    // The neighbour at the path edge's end (start) vertex, and whether the
    // two side faces meet smoothly there; the vertex enquiry's error.
    int SetNextLip(JMLip* next);
    int SetPreviousLip(JMLip* previous);
    // The pairs of sheet edges to join, in two new kernel lists.
    int CollectKnitEdgePairs(int* listA, int* listB);

    int Valid() const { return valid_; }
    int Error() const { return error_; }
    JMLipSideFace* SideFace() const { return sideFaceObject_; }
    JMLipCapFace* CapFace() const { return capFaceObject_; }

private:
    friend class JMLipSideFace;
    friend class JMLipCapFace;
    int MakeEndFace(bool atStart, int vertex, int* capCorner, int* sideCorner, int* endFlag, JMLipFace** endFace,
                    JMLipFace** neighbour, int* madeSurface);
    void Fail(int code) {
        valid_ = 0;
        error_ = code;
    }

    int edge_ = 0;
    int sideFace_ = 0;
    int adjacentFace_ = 0;
    double width_ = 0.0;
    double height_ = 0.0;
    JMLip* previousLip_ = nullptr;
    int startModelEndFace_ = 0;
    JMLip* nextLip_ = nullptr;
    int endModelEndFace_ = 0;
    IUnknown* domain_ = nullptr;
    unsigned long namingId_ = 0;
    int targetBody_ = 0;
    int splitPiece_ = 0;
    int endJunctionSmooth_ = 0;
    int startJunctionSmooth_ = 0;
    JMLipSideFace* sideFaceObject_ = nullptr;
    JMLipSideFaceOff* sideOffsetFaceObject_ = nullptr;
    JMLipCapFace* capFaceObject_ = nullptr;
    JMLipCapFaceOff* capOffsetFaceObject_ = nullptr;
    JMLipFace* startEndFace_ = nullptr;
    JMLipFace* endEndFace_ = nullptr;
    int valid_ = 1;
    int error_ = 0;
};

// A previous neighbour on a B-surface that stops an intersection curve
// short of the next neighbour: its surface widened across (by twice the
// offset distance on both sides of its second parameter), and the next
// neighbour made again as the offset of the widened surface, on the side
// the distance asks for (tried the other way when the offset lands on the
// wrong side), facing the other way. The distance is the next neighbour's
// own when it is the previous one's offset face, else minus the previous
// one's width. 3 when the previous surface is no B-surface.
int JMRepairBSurfaceNeighbour(JMLipFace* previous, JMLipFace* next);

// Among the candidates, the one reached first from the position walking
// along the curve in the direction; 3 when there are none.
int JMNearestPointAlongCurve(const tagGPosition& position, int curve, const tagGVector& direction,
                             const std::vector<tagGPosition>& candidates, tagGPosition* chosen);

// ---- sheet faces and their edges ----
// 1 when |b - a| <= tolerance.
int JMArePositionsWithin(const tagGPosition& a, const tagGPosition& b, double tolerance);
// 1 when the two edges have the same end points (either way round) within
// the tolerance; 0 for a null edge.
int JMDoEdgesShareEndPoints(int edgeP, int edgeQ, double tolerance);
// 1 when the face (of one loop) has a fin from the first to the second position.
int JMFaceHasEdgeBetween(int face, const tagGPosition& first, const tagGPosition& second);
// Marks each edge of face P that coincides with an edge of face Q with a lip
// attribute pointing at it; allMatched 1 when every edge found its match.
int JMMatchFaceEdges(int faceP, int faceQ, int* allMatched);
// The pairs of sheet edges the four faces of a lip share (each shared edge
// once), appended to two new kernel lists.
int JMCollectLipKnitPairs(JMLipFace* const faces[4], int* listA, int* listB);

// ---- path checks ----
// 1 when the lip engine handles the face's surface kind with the edge's
// curve kind; 0 otherwise and on enquiry failures.
int JMCheckLipFaceEdgeGeometry(int face, int edge);
// 1 when A and B are one face or meet smoothly at the vertex.
int JMAreFacesSmoothAtVertex(int faceA, int faceB, int vertex);
// 1 when the part face's surface and the lip face's surface meet in a curve.
int JMDoesFaceMeetLipFace(int partFace, JMLipFace* lipFace);

// The curve of the fin's edge and its end positions in fin order; along 1
// when the curve runs with the fin.
int JMGetFinCurveAndEnds(tagGPosition positions[2], int fin, int* curve, int* along);
// 1 for a line or an exact polynomial B-curve.
int JMIsEdgeLineOrPolynomial(int edge);

}  // namespace plastic
