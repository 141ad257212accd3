// SVG drawing of bodies, a diagnostic export for hosts and examples: OCCT's
// exact hidden-line removal from an isometric view, each visible or hidden
// edge written as one polyline.
#include "gmkernel/gm_entity.h"
#include "kcore.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box2d.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax2.hxx>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

using namespace gmk;

namespace {

using Polyline = std::vector<gp_Pnt2d>;

// The drawing's longest side and margin, in pixels.
constexpr double kDrawingSize = 560.0;
constexpr double kMargin = 20.0;

// The view: the eye above the front right corner (x right, y to the back,
// z up), looking at the origin, z drawn upwards.
gp_Ax2 isometricView() {
    return gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(1, -1, 1), gp_Dir(1, 1, 0));
}

// The edges of one result compound of the hidden-line removal, each as
// points in the view plane. A line needs its two ends; a curve is
// discretised within the deflection.
void addPolylines(const TopoDS_Shape& edges, double deflection, std::vector<Polyline>& out) {
    if (edges.IsNull()) return;
    for (TopExp_Explorer ex(edges, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
        if (BRep_Tool::Degenerated(edge)) continue;
        BRepAdaptor_Curve curve(edge);
        Polyline line;
        if (curve.GetType() == GeomAbs_Line) {
            gp_Pnt a = curve.Value(curve.FirstParameter()), b = curve.Value(curve.LastParameter());
            line = {gp_Pnt2d(a.X(), a.Y()), gp_Pnt2d(b.X(), b.Y())};
        } else {
            GCPnts_TangentialDeflection points(curve, 0.1, deflection, 2);
            for (int i = 1; i <= points.NbPoints(); ++i) {
                gp_Pnt p = points.Value(i);
                line.emplace_back(p.X(), p.Y());
            }
        }
        if (line.size() >= 2) out.push_back(std::move(line));
    }
}

// A number as SVG writes it: fixed, two decimals, '.' whatever the locale.
void appendNumber(std::string& s, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    s.append(buf, r.ptr);
}

}  // namespace

int GM_PART_export_svg(int n_parts, const GM_tag_t* parts, const char* path) {
    if (n_parts <= 0 || !parts || !path || !*path) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Compound all;
    BRep_Builder builder;
    builder.MakeCompound(all);
    for (int i = 0; i < n_parts; ++i) {
        const Entity* e = find(parts[i]);
        if (!e) return GM_ERR_bad_tag;
        if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
        builder.Add(all, e->shape);
    }

    Handle(HLRBRep_Algo) hlr = new HLRBRep_Algo();
    hlr->Add(all);
    hlr->Projector(HLRAlgo_Projector(isometricView()));
    hlr->Update();
    hlr->Hide();
    HLRBRep_HLRToShape result(hlr);

    // The drawing's extent first, to discretise curves finely enough for
    // its scale.
    Bnd_Box2d box;
    std::vector<Polyline> visible, hidden;
    TopoDS_Shape sharpV = result.VCompound(), outlineV = result.OutLineVCompound();
    TopoDS_Shape sharpH = result.HCompound(), outlineH = result.OutLineHCompound();
    for (const TopoDS_Shape* s : {&sharpV, &outlineV, &sharpH, &outlineH})
        addPolylines(*s, 1e300, visible);
    for (const Polyline& l : visible)
        for (const gp_Pnt2d& p : l) box.Add(p);
    visible.clear();
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    if (!box.IsVoid()) box.Get(x0, y0, x1, y1);
    const double extent = std::max({x1 - x0, y1 - y0, 1e-9});
    const double scale = kDrawingSize / extent;
    const double deflection = 0.25 / scale;  // a quarter of a pixel
    addPolylines(sharpV, deflection, visible);
    addPolylines(outlineV, deflection, visible);
    addPolylines(sharpH, deflection, hidden);
    addPolylines(outlineH, deflection, hidden);

    const double width = (x1 - x0) * scale + 2 * kMargin, height = (y1 - y0) * scale + 2 * kMargin;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    svg += " width=\"";
    appendNumber(svg, width);
    svg += "\" height=\"";
    appendNumber(svg, height);
    svg += "\" viewBox=\"0 0 ";
    appendNumber(svg, width);
    svg += ' ';
    appendNumber(svg, height);
    svg += "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    // Hidden edges first, so visible ones are drawn over them. The view's y
    // goes up, the drawing's down.
    auto group = [&](const char* id, const char* style, const std::vector<Polyline>& lines) {
        svg += "<g id=\"";
        svg += id;
        svg += "\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\" ";
        svg += style;
        svg += ">\n";
        for (const Polyline& l : lines) {
            svg += "<path d=\"";
            for (size_t i = 0; i < l.size(); ++i) {
                svg += i ? " L" : "M";
                appendNumber(svg, kMargin + (l[i].X() - x0) * scale);
                svg += ' ';
                appendNumber(svg, kMargin + (y1 - l[i].Y()) * scale);
            }
            svg += "\"/>\n";
        }
        svg += "</g>\n";
    };
    group("hidden", "stroke=\"#808080\" stroke-width=\"1\" stroke-dasharray=\"6 4\"", hidden);
    group("visible", "stroke=\"#000000\" stroke-width=\"1.6\"", visible);
    svg += "</svg>\n";

    // The file is created new, never through a link, and holds the whole
    // drawing or nothing.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return GM_ERR_bad_argument;
    size_t done = 0;
    while (done < svg.size()) {
        ssize_t n = ::write(fd, svg.data() + done, svg.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || done < svg.size()) {
        std::remove(path);
        return GM_ERR_general;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}
