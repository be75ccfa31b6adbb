/*
 * Carries out an orientation state from 0 to 7 through object-level copy, mirror and rotate calls,
 * the rotations passing their angle in a temporary parameter object.
 */
#include "GPorientation.h"

#include "GPobjectApi.h"

// Returns 1 on success and 0 on failure, the reverse of the status codes, so applyToImage reads
// *status instead.
int32_t GRrotateImage(GPobject* source, GPobject* destination, int32_t angle, int32_t* status) {
  int32_t r = GP_ERR_TEMP_OBJECT;
  if (GPobject* a = GPtempObject(GP_KIND_PARAMETERS, "AngleGP")) {
    r = GPallocate(a, 1, 0, 0, 1, 's', double(angle));
    if (r == 0) r = GProtateRA(a, source, destination);
    GPfreeObject(a);
  }
  if (status) *status = r;
  return r == 0 ? 1 : 0;
}

int32_t BAorientation::applyToImage(GPobject* source, GPobject* destination) const {
  if (!source || !destination) return GP_BAD_ARGUMENT;
  int32_t r = 0;
  switch (state_) {
    case 0: return source == destination ? 0 : GPcopy(source, destination, 0);
    case 1: return GPmirrorVer(source, destination);
    case 2: return GPmirrorHor(source, destination);
    case 3: GRrotateImage(source, destination, 270, &r); return r;
    case 4: GRrotateImage(source, destination, 180, &r); return r;
    case 5: GRrotateImage(source, destination, 90, &r); return r;
    // The mirror works in place on the turned destination, and runs only if the turn succeeded.
    case 6:
    case 7:
      GRrotateImage(source, destination, state_ == 6 ? 270 : 90, &r);
      return r ? r : GPmirrorHor(destination, destination);
    default: return GP_BAD_ARGUMENT;
  }
}
