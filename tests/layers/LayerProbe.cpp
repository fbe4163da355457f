// Compiled only by the layer_probe test: includes the header QRV_PROBE_HEADER names.
#include QRV_PROBE_HEADER
