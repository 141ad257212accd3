/*
 * Names one face after another entity, or copies one entity's names to another, with namesOf
 * reading the source and addName writing the target. Both functions refuse an entity that has no
 * class.
 */
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_thin_wall.h>

#include "names.h"
#include "store.h"

#include <gmkernel/gm.h>

#include <vector>

using namespace nm;

namespace {
constexpr int kKeepQualifier = 1;
}

HRESULT NmNameThinWallFace(IUnknown*, int face, int source, int featureId, int flags, int) {
    if (classOf(face) != GM_CLASS_face || classOf(source) == 0) return E_INVALIDARG;
    const std::vector<Name> names = namesOf(source);
    Name n;
    n.kind = KindGenerated;
    n.featureId = featureId;
    n.role = NmRoleThinWallFace;
    n.key = names.empty() ? NmNoNameId : nameId(names.front());
    // The source's subkey is carried over only when the flag bit is set and its first name is
    // generated with a qualified role; otherwise it is 0.
    n.subkey = (flags & kKeepQualifier) && !names.empty() && names.front().kind == KindGenerated &&
                       qualifiedRole(names.front().role)
                   ? names.front().subkey
                   : 0;
    return addName(face, n) == GM_ERR_OK ? S_OK : E_FAIL;
}

HRESULT NmCopyFaceName(int source, int target) {
    if (classOf(source) == 0 || classOf(target) == 0) return E_INVALIDARG;
    for (const Name& n : namesOf(source))
        if (addName(target, n) != GM_ERR_OK) return E_FAIL;
    return S_OK;
}
