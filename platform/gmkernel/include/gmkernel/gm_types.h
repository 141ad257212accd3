// Public basics of the kernel layer: tags, class tokens, common statuses and
// the handful of records shared by several groups of GM_* functions.
//
// Every GM_* function returns the kernel error code (GM_ERR_OK on success)
// and writes its results through out-pointers. Arrays handed out by the
// kernel are allocated with GM_MEMORY_alloc and freed by the caller with
// GM_MEMORY_free. No OCCT type appears in any public header.
#pragma once

#include <cstddef>

extern "C" {

typedef int GM_tag_t;       // 0 is no entity
typedef int GM_logical_t;   // 0 false, 1 true

// Class tokens.
enum {
    GM_CLASS_vertex = 5001,
    GM_CLASS_edge = 5002,
    GM_CLASS_loop = 5003,
    GM_CLASS_face = 5004,
    GM_CLASS_shell = 5005,
    GM_CLASS_body = 5006,
    GM_CLASS_fin = 5010,
    GM_CLASS_region = 5011,

    GM_CLASS_plane = 4001,
    GM_CLASS_cyl = 4002,
    GM_CLASS_cone = 4003,
    GM_CLASS_sphere = 4004,
    GM_CLASS_torus = 4005,
    GM_CLASS_bsurf = 4006,
    GM_CLASS_blendsf = 4007,     // rolling-ball blend surface (never made here)
    GM_CLASS_offset = 4008,
    GM_CLASS_swept = 4009,
    GM_CLASS_spun = 4010,
    GM_CLASS_surf_other = 4011,  // foreign surface: any other surface OCCT may give

    GM_CLASS_line = 3001,
    GM_CLASS_circle = 3002,
    GM_CLASS_ellipse = 3003,
    GM_CLASS_icurve = 3004,      // intersection curve
    GM_CLASS_bcurve = 3005,
    GM_CLASS_fcurve = 3006,      // curve on a surface
    GM_CLASS_ocurve = 3007,      // offset curve
    GM_CLASS_trcurve = 3009,     // trimmed curve
    GM_CLASS_curve_other = 3010,

    GM_CLASS_point = 2501,
    GM_CLASS_transf = 2502,
    GM_CLASS_partition = 6001,
    GM_CLASS_pmark = 6002,
    GM_CLASS_attrib = 6003,
    GM_CLASS_attdef = 6004,
    GM_CLASS_group = 6005,
};

inline constexpr bool GM_CLASS_is_curve(int cls) { return cls >= GM_CLASS_line && cls <= GM_CLASS_curve_other; }
inline constexpr bool GM_CLASS_is_surface(int cls) { return cls >= GM_CLASS_plane && cls <= GM_CLASS_surf_other; }

// Body types.
enum {
    GM_BODY_type_solid = 5601,
    GM_BODY_type_sheet = 5602,
    GM_BODY_type_minimum = 5603,
    GM_BODY_type_wire = 5604,
    GM_BODY_type_general = 5605,
    GM_BODY_type_empty = 5606,
};

// Kernel error codes and result tokens the library compares against.
enum {
    GM_ERR_OK = 0,
    GM_ERR_general = 1,
    GM_ERR_bad_tag = 22,              // entity no longer exists / not an entity
    GM_ERR_not_on_curve = 67,         // point not on curve or edge
    GM_ERR_at_vertex = 957,           // point already at a vertex
    GM_ERR_bad_argument = 3,
    GM_ERR_wrong_class = 21,
    GM_ERR_not_connected = 547,       // faces not connected
    GM_ERR_no_solution = 18271,

    GM_RESULT_range_found = 18270,    // a minimum was found
    GM_RESULT_precision_reset = 17201,
    GM_CLASSIFY_inside = 5701,
    GM_CLASSIFY_outside = 5702,
    GM_CLASSIFY_on = 5703,
};

// The session precision the library assumes (metres). OCCT's own floor is
// Precision::Confusion() (1e-7): geometry is compared at the session
// precision where the layer computes itself, and topology built by OCCT
// carries OCCT's tolerances (never below 1e-7).
#define GM_SESSION_PRECISION 1e-8
#define GM_ANGULAR_PRECISION 1e-11

typedef struct GM_vector_s { double coord[3]; } GM_vector_t;
typedef struct GM_interval_s { double value[2]; } GM_interval_t;
typedef struct GM_uv_s { double param[2]; } GM_uv_t;
typedef struct GM_uvbox_s { double param[4]; } GM_uvbox_t;      // u0, v0, u1, v1
typedef struct GM_box_s { double coord[6]; } GM_box_t;          // x0, y0, z0, x1, y1, z1
typedef struct GM_axis1_s { GM_vector_t location, axis; } GM_axis1_t;
typedef struct GM_axis2_s { GM_vector_t location, axis, ref_direction; } GM_axis2_t;

// Memory handed across the kernel boundary.
int GM_MEMORY_alloc(size_t nbytes, void** pointer);
int GM_MEMORY_free(void* pointer);

}  // extern "C"
