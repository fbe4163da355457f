// Preprocessed only by the layer probes: includes the header QRV_PROBE_HEADER names.
#include QRV_PROBE_HEADER
