// Nothing: the library built from this file only carries the stand-in
// LAPACK's file name as its soname, for praxo to link (see CMakeLists.txt).
