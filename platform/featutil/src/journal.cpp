// The kernel-call journal.
#include <featutil/featutil.h>
#include <featutil/fu_journal.h>

#include <coreutil/diagnostics.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Turns the inputs and results of modelling calls into single lines of text and appends them to a
// diagnostics file. An entry function starts its line with head(), adds lists, doubles and option
// records through the small formatters, and passes the whole to write(). There the debug flag
// decides whether the line goes out: 17 by default, 5 for the sweep, helix, offset, intersection
// and pattern entries. The lock covers the file and its path, which stays empty until a first line
// has been written.
std::mutex g_lock;
// Doubles as the state of the journal: empty means that the file is still to be created, non-empty
// that it is to be appended to.
std::string g_path;

constexpr int kKernelCallFlag = 17;
// Also used by the helix, intersection and pattern entries, so a run with just flag 17 set shows
// none of those.
constexpr int kSweepAndOffsetFlag = 5;

// The flag is tested here, after the caller has built its line, so the text is put together even
// when the journal is off. The lock is held from the choice of create or append to the closing of
// the file, which keeps lines of different threads whole and lets one thread alone create the
// file.
void write(const std::string& line, int flag = kKernelCallFlag) {
    if (!FuAskDebugFlag(flag)) return;
    std::lock_guard<std::mutex> g(g_lock);
    // The journal is created new (exclusively) by the first entry of the
    // process; later entries append to it.
    std::FILE* f = g_path.empty() ? JCreateDiagnosticFile("kernel_calls.journal")
                                  : JOpenDiagnosticFileAppend("kernel_calls.journal");
    // The path is still empty after a failed creation, so the next entry tries to create the file
    // again.
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    // Set after the first line is written; from then on entries append.
    if (g_path.empty()) g_path = JDiagnosticsDirectory() + "/kernel_calls.journal";
}

// The label comes from the kernel call open at this moment, so an entry must be written inside the
// bracket it belongs to. A null name is written as name="".
std::string head(const char* entry, const char* name) {
    std::string s = entry;
    s += " label=\"";
    s += FuAskKernelCallLabel();
    s += "\" name=\"";
    s += name ? name : "";
    s += "\"";
    return s;
}

// {4, 7} becomes "[4,7]"; a null array, or a count of zero or less, becomes "[]".
std::string tags(int n, const int* t) {
    std::string s = "[";
    for (int i = 0; t && i < n; ++i) {
        if (i) s += ",";
        s += std::to_string(t[i]);
    }
    return s + "]";
}

// Reads the record as two leading ints, so it suits just those option types that begin with two of
// them: 3 and 1 give " options=v3/f1". For a type where only the first int is certain, version()
// is the one to use.
std::string record(const void* options) {
    if (!options) return " options=none";
    const int* o = static_cast<const int*>(options);
    return " options=v" + std::to_string(o[0]) + "/f" + std::to_string(o[1]);
}

std::string version(const void* options) {
    if (!options) return " options=none";
    return " options=v" + std::to_string(*static_cast<const int*>(options));
}

// A double written so that reading it back gives the same value.
std::string real(double v) {
    // The longest text has a sign, 17 digits, a point and an exponent such as e-308, 24 characters
    // in all, so the buffer has room to spare.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

extern "C" {

// Goes through the list form: tool 12 is written as "tools=[12]" and a null tool as "tools=[]".
void FuJournalBooleanInputs(const int* target, const int* tool, const void* options, const char* name) {
    FuJournalBooleanInputsN(target, tool ? 1 : 0, tool, options, name);
}

void FuJournalBooleanInputsN(const int* target, int toolCount, const int* tools, const void* options,
                             const char* name) {
    // A null target is written as 0.
    write(head("boolean", name) + " target=" + std::to_string(target ? *target : 0) +
          " tools=" + tags(toolCount, tools) + record(options));
}

void FuJournalBooleanResult(int status, const char* name) {
    write(head("boolean-result", name) + " status=" + std::to_string(status));
}

void FuJournalFaceBooleanInputs(int targetCount, const int* targets, int toolCount, const int* tools,
                                const void* options, const char* name) {
    write(head("face-boolean", name) + " targets=" + tags(targetCount, targets) + " tools=" +
          tags(toolCount, tools) + record(options));
}

void FuJournalFaceBooleanResult(int result, const char* name) {
    write(head("face-boolean-result", name) + " result=" + std::to_string(result));
}

void FuJournalImprintInputs(int target, int tool, const void* options) {
    write(head("imprint", nullptr) + " target=" + std::to_string(target) + " tool=" + std::to_string(tool) +
          record(options));
}

void FuJournalVentCurve(int body, int curveCount, const int* curves, const double direction[3], double tolerance,
                        const void* options, const char* name) {
    std::string along = "[";
    // A null direction leaves the list empty; otherwise (0, 0, 1) gives "[0,0,1]", with the
    // closing bracket added where the line is put together.
    for (int i = 0; direction && i < 3; ++i) along += (i ? "," : "") + real(direction[i]);
    write(head("vent-curve", name) + " body=" + std::to_string(body) +
          " curves=" + tags(curveCount < 0 ? 0 : curveCount, curves) + " direction=" + along + "]" +
          " tolerance=" + real(tolerance) + record(options));
}

void FuJournalImprintResult(int result, int target, int tool) {
    write(head("imprint-result", nullptr) + " result=" + std::to_string(result) + " target=" +
          std::to_string(target) + " tool=" + std::to_string(tool));
}

void FuJournalThickenInputs(int body, double front, double back, double tolerance, const void* options,
                            const char* name, const char* function, const void*) {
    write(head("thicken", name) + " function=\"" + (function ? function : "") + "\" body=" + std::to_string(body) +
          " front=" + real(front) + " back=" + real(back) + " tolerance=" + real(tolerance) + version(options));
}

void FuJournalThickenResult(int status, const char* name) {
    write(head("thicken-result", name) + " status=" + std::to_string(status));
}

// Writes the vertices as a list of lists, one inner list per section. Two sections with counts 2
// and 0 and first vertices 5 and 6 give "vertices=[[5,6],[]]".
void FuJournalLoftInputs(int count, const int* bodies, const int* startVertices, const void* options,
                         const char* name, const int* vertexCounts, const int* const* vertexArrays) {
    if (count < 0) count = 0;
    std::string vertices = "[";
    for (int i = 0; i < count; ++i) {
        if (i) vertices += ",";
        // Without counts or arrays a section still gets its "[]", so the position in the outer
        // list remains the section's index.
        const int n = vertexCounts ? vertexCounts[i] : 0;
        vertices += tags(n, vertexArrays ? vertexArrays[i] : nullptr);
    }
    vertices += "]";
    write(head("loft", name) + " sections=" + tags(count, bodies) + " starts=" + tags(count, startVertices) +
          version(options) + " vertices=" + vertices);
}

// The option record has a known type here, so its fields are written by name instead of through
// record() or version().
void FuJournalMakeWireInputs(int count, const int* edges, const GM_EDGE_make_wire_body_o_t* options,
                             const char* name) {
    std::string o = " options=none";
    if (options)
        o = " options=v" + std::to_string(options->o_t_version) + " disjoint=" +
            std::to_string(options->allow_disjoint) + " general=" + std::to_string(options->allow_general) +
            " option3=" + std::to_string(options->option3) + " tolerance=" + real(options->tolerance);
    write(head("make-wire", name) + " edges=" + tags(count, edges) + o);
}

void FuJournalWireInputs(int count, const int* entities, const char* name) {
    write(head("wire-inputs", name) + " entities=" + tags(count < 0 ? 0 : count, entities));
}

// Writes two statuses: "status" is what the call returned, "result" is the one inside the result
// record.
void FuJournalLoftResult(int status, const GM_BODY_make_lofted_body_r_t* result, const char* name) {
    std::string r = " result=none";
    if (result)
        r = " result=" + std::to_string(result->status) + " body=" + std::to_string(result->body) +
            " failure=" + std::to_string(result->failure_entity);
    write(head("loft-result", name) + " status=" + std::to_string(status) + r);
}

void FuJournalSweepInputs(int profile, int path, int startVertex, int edge, const void* options, const char* name) {
    write(head("sweep", name) + " profile=" + std::to_string(profile) + " path=" + std::to_string(path) +
              " start=" + std::to_string(startVertex) + " edge=" + std::to_string(edge) + version(options),
          kSweepAndOffsetFlag);
}

void FuJournalSweepResult(int status, const GM_swept_body_r_t* result, const char* name) {
    std::string r = " result=none";
    if (result)
        r = " result=" + std::to_string(result->status) + " body=" + std::to_string(result->body) +
            " tracks=" + std::to_string(result->tracking.n_entries);
    write(head("sweep-result", name) + " status=" + std::to_string(status) + r, kSweepAndOffsetFlag);
}

// The axis is written as location, semicolon, direction, for example "axis=(0,0,0;0,0,1)", and the
// turns as the two ends of their interval. A null profile is written as 0, a null axis or null
// turns as "none".
void FuJournalHelixInputs(const int* profile, int edgeCount, const int* edges, const GM_axis1_t* axis, int hand,
                          const GM_interval_t* turns, double pitch, double spiral, double tolerance,
                          const char* name) {
    std::string a = " axis=none";
    if (axis)
        a = " axis=(" + real(axis->location.coord[0]) + "," + real(axis->location.coord[1]) + "," +
            real(axis->location.coord[2]) + ";" + real(axis->axis.coord[0]) + "," + real(axis->axis.coord[1]) + "," +
            real(axis->axis.coord[2]) + ")";
    std::string t = " turns=none";
    if (turns) t = " turns=[" + real(turns->value[0]) + "," + real(turns->value[1]) + "]";
    write(head("helix", name) + " profile=" + std::to_string(profile ? *profile : 0) + " edges=" +
              tags(edgeCount < 0 ? 0 : edgeCount, edges) + a + " hand=" + std::to_string(hand) + t +
              " pitch=" + real(pitch) + " spiral=" + real(spiral) + " tolerance=" + real(tolerance),
          kSweepAndOffsetFlag);
}

// The line is headed "helix-sew" and holds the bodies to be sewn; its counterpart is
// FuJournalHelixSew, which writes "helix-sew-result".
void FuJournalHelixCurve(int count, const int* bodies, double tolerance, const void* options, const char* name) {
    write(head("helix-sew", name) + " bodies=" + tags(count < 0 ? 0 : count, bodies) +
              " tolerance=" + real(tolerance) + version(options),
          kSweepAndOffsetFlag);
}

void FuJournalHelixSew(int status, const char* name) {
    write(head("helix-sew-result", name) + " status=" + std::to_string(status), kSweepAndOffsetFlag);
}

// The label argument lands in the name field of the line; the label field still comes from the
// open kernel call.
void FuJournalBodyOffsetInputs(int sheet, double distance, double tolerance, int check, int reserved,
                               const char* label, const void* options) {
    (void)reserved;
    write(head("offset", label) + " sheet=" + std::to_string(sheet) + " distance=" + real(distance) +
              " tolerance=" + real(tolerance) + " check=" + std::to_string(check) + version(options),
          kSweepAndOffsetFlag);
}

void FuJournalBodyOffsetResult(int error, int reserved) {
    (void)reserved;
    write(head("offset-result", nullptr) + " error=" + std::to_string(error), kSweepAndOffsetFlag);
}

void FuJournalIntersectionInputs(int face1, int face2, const void* options, const char* name) {
    write(head("intersect", name) + " face1=" + std::to_string(face1) + " face2=" + std::to_string(face2) +
              version(options),
          kSweepAndOffsetFlag);
}

void FuJournalIntersectionResult(int result, const char* name) {
    write(head("intersect-result", name) + " result=" + std::to_string(result), kSweepAndOffsetFlag);
}

// A given options array must hold FuPatternOptionCount ints, because that many are read whatever
// its version says.
void FuJournalPatternInputs(int featureId, int nSeeds, const int* seeds, int nTransforms, const int* transforms,
                            const int* options, const char* name) {
    write(head("pattern", name) + " feature=" + std::to_string(featureId) +
              " seeds=" + tags(nSeeds < 0 ? 0 : nSeeds, seeds) +
              " transforms=" + tags(nTransforms < 0 ? 0 : nTransforms, transforms) +
              " options=" + (options ? tags(FuPatternOptionCount, options) : std::string("none")),
          kSweepAndOffsetFlag);
}

// Each entry is written as its status, a colon and its copies: one entry of status 1 with faces 40
// and 41, then one of status 3 without copies, give "entries=[1:[40,41],3:[]]".
void FuJournalPatternResult(int error, const FuPatternResult* result, const char* name) {
    std::string r = " result=none";
    if (result) {
        r = " overall=" + std::to_string(result->overall) + " entries=[";
        for (int k = 0; result->entries && k < result->n_entries; ++k) {
            if (k) r += ",";
            r += std::to_string(result->entries[k].status) + ":" +
                 tags(result->entries[k].n_copies, result->entries[k].copies);
        }
        r += "]";
    }
    write(head("pattern-result", name) + " error=" + std::to_string(error) + r, kSweepAndOffsetFlag);
}

// Gives an empty string until an entry has been written. The pointer leads into g_path itself, so
// the caller must not free it.
const char* FuJournalPath() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_path.c_str();
}

}  // extern "C"
