// Figures of single faces remembered between calls: a whole-body figure
// that is a sum (volume, area) or a union (box) of its faces' figures costs
// one look-up per face the body shares with the bodies asked about lately,
// and the work only for the faces that are new. Private to
// platform/gmkernel/src.
//
// Faces are keyed by their OCCT face, location and orientation. Shapes are
// never changed in place, so a face's figures hold as long as it lives (the
// memo keeps the faces it remembers alive). The memo keeps the faces of the
// recent asks: once it holds more than twice the faces of the largest
// recent ask, the older of its two generations is let go. Every memo can be
// told to let go of all it holds (forgetRememberedFaces).
#pragma once

#include <NCollection_DataMap.hxx>
#include <TopTools_OrientedShapeMapHasher.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>

namespace gmk {

// What every memo has, whatever it remembers: its place among the memos
// alive, so that all of them can be told to forget.
class FaceMemoBase {
public:
    virtual void forget() = 0;

protected:
    FaceMemoBase();
    FaceMemoBase(const FaceMemoBase&);
    FaceMemoBase& operator=(const FaceMemoBase&) = default;
    virtual ~FaceMemoBase();
};

// Every memo alive, in every thread, lets go of the faces it holds (their
// figures are made again when next asked). No other call of the kernel may
// run meanwhile.
void forgetRememberedFaces();

// How many faces this thread has asked the memos about (read) and how many
// of those had their figures made (made): a whole-body figure that walks
// every face reads as many faces as the body has, one carried from the
// body's version before reads the faces that changed.
struct FaceReads {
    long read = 0, made = 0;
};
inline thread_local FaceReads faceReads;

template <class V>
class FaceMemo : public FaceMemoBase {
public:
    // The figure of a face: remembered, or made by make(face) and kept.
    template <class Make>
    const V& of(const TopoDS_Shape& face, Make&& make) {
        ++faceReads.read;
        if (const V* v = current_.Seek(face)) return *v;
        if (const V* v = previous_.Seek(face)) return *current_.Bound(face, *v);
        ++faceReads.made;
        return *current_.Bound(face, make(face));
    }

    // The figure of a face when it is remembered; nullptr otherwise.
    const V* find(const TopoDS_Shape& face) {
        ++faceReads.read;
        if (const V* v = current_.Seek(face)) return v;
        if (const V* v = previous_.Seek(face)) return current_.Bound(face, *v);
        return nullptr;
    }

    // Ends an ask that went through `faces` faces: the older generation goes
    // once the current one holds well more than the largest ask of its time
    // needed (small asks between large ones keep the large ones' faces).
    void settle(int faces) {
        largest_ = std::max(largest_, faces);
        if (current_.Extent() <= kGenerationShare * largest_ + kGenerationMin) return;
        previous_.Exchange(current_);
        current_.Clear();
        largest_ = faces;
    }

    void forget() override {
        current_.Clear();
        previous_.Clear();
        largest_ = 0;
    }

private:
    static constexpr int kGenerationShare = 2;
    static constexpr int kGenerationMin = 64;
    NCollection_DataMap<TopoDS_Shape, V, TopTools_OrientedShapeMapHasher> current_, previous_;
    int largest_ = 0;
};

}  // namespace gmk
