// The offset LUT resize families built for the baseline instruction set.
#define GP_LUT_OFFSET_VARIANT GPlutOffsetBase
#include "GPresizeLutOffsetStore.inc"
#include "GPresizeLutOffsetNN.inc"
#include "GPresizeLutOffsetBL.inc"
#include "GPresizeLutOffsetBLI.inc"
#include "GPresizeLutOffsetBC.inc"
#include "GPresizeLutOffsetCS.inc"

// Instantiates the five offset LUT families from the kernels included under the GPlutOffsetBase
// name, each as an array of 16 kernels. Registration uses these arrays whenever it has no AVX2
// set, so an entry must stand for the same type combination in both builds.
const std::array<GPkernel, 16> GPresizeLutOffsetNNKernels = GPlutOffset::family<GPlutOffsetBase::NearestKernel>();
const std::array<GPkernel, 16> GPresizeLutOffsetBLKernels = GPlutOffset::family<GPlutOffsetBase::BilinearKernel>();
const std::array<GPkernel, 16> GPresizeLutOffsetBLIKernels = GPlutOffset::family<GPlutOffsetBase::QuantisedKernel>();
const std::array<GPkernel, 16> GPresizeLutOffsetBCKernels = GPlutOffset::family<GPlutOffsetBase::BicubicKernel>();
const std::array<GPkernel, 16> GPresizeLutOffsetCSKernels = GPlutOffset::family<GPlutOffsetBase::SplineKernel>();
