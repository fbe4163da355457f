// Compiles the shared precompiled header of its target (cmake/Qrv.cmake, qrv_precompile_headers).
